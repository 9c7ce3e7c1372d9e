#pragma once
// A window for the engine and the device session with a manual clock: timers fire only when
// the test advances time, posted messages when it lets the host run. Records what a window
// would have shown. Holds a form model and device state for tests that build an engine alone.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/control_decisions.h"
#include "config/form_model.h"
#include "config/string_ids.h"
#include "config/string_table.h"
#include "console/engine.h"
#include "console/session_view.h"
#include "platform/host_window.h"

class FakeHost : public HostWindow, public SessionView, public FormControls {
public:
    // Messages and timers go to `target` (a ConsoleEngine or a DeviceSession), or nowhere.
    template <class Target>
    void Attach(Target* target) {
        if (!target) {
            deliverMessage_ = nullptr;
            deliverTimer_ = nullptr;
            return;
        }
        deliverMessage_ = [target](uint32_t m, intptr_t l) { target->OnMessage(m, l); };
        deliverTimer_ = [target](int id) { target->OnTimer(id); };
    }

    // HostWindow
    void PostMessage(uint32_t message, intptr_t lParam) override {
        posted_.push_back({message, lParam});
    }
    void SetTimer(int id, int ms) override {
        timers_[id] = Timer{now_ + (ms < 0 ? 0 : ms), ms < 0 ? 0 : ms, ++timerSerial_};
    }
    void KillTimer(int id) override { timers_.erase(id); }
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
        messages.push_back({text, caption, flags, now_});
        return win::IDOK;
    }

    // SessionView
    void ShowProgress(const std::string* text) override {
        if (!progressOpen) {
            progressOpen = true;
            progressText.clear();
            positions.clear();
        }
        if (text)
            progressText = *text;
    }
    void SetProgressText(const std::string& text) override {
        if (progressOpen)
            progressText = text;
    }
    void CloseProgress() override {
        if (!progressOpen)
            return;
        progressOpen = false;
        progressText.clear();
        ++progressCloses;
    }
    void SetProgressRange(int minimum, int maximum) override {
        rangeMin = minimum;
        rangeMax = maximum;
    }
    void SetProgressPos(int position) override { positions.push_back(position); }
    void RepaintProgress() override { ++repaints; }
    bool UpdateData(bool saveAndValidate) override {
        updateData.push_back(saveAndValidate);
        return true;
    }
    void ApplyControls(const ControlDecisions& decisions) override {
        applied.push_back(decisions);
        for (const ControlEnable& e : decisions.enables)
            enabled[e.id] = e.enabled;
        for (const ControlLabel& l : decisions.labels)
            labels[l.id] = l.stringId;
    }
    void FocusControl(int id) override { focused = id; }
    std::string Title() override { return "Rallyconf"; }
    void ReportEncoderMessage(const std::string& message) override {
        MessageBox(message, Title(), win::MB_ICONERROR);
    }
    void OperationEnded(bool complete) override { ended.push_back(complete); }

    // The clock.
    int64_t Now() const { return now_; }
    bool TimerActive(int id) const { return timers_.count(id) != 0; }
    std::optional<int64_t> TimerDue(int id) const {
        auto it = timers_.find(id);
        if (it == timers_.end())
            return std::nullopt;
        return it->second.due;
    }
    std::vector<int> ActiveTimers() const {
        std::vector<int> ids;
        for (auto& [id, t] : timers_)
            ids.push_back(id);
        return ids;
    }

    // Delivers posted messages and every timer due by now + ms, in time order, then sets the
    // clock to now + ms. Returns false if the engine kept a 0 ms timer going (a spin).
    bool Advance(int64_t ms) {
        const int64_t target = now_ + ms;
        for (int guard = 0; guard < 1000000; ++guard) {
            if (!posted_.empty()) {
                auto [message, lParam] = posted_.front();
                posted_.pop_front();
                if (deliverMessage_)
                    deliverMessage_(message, lParam);
                continue;
            }
            int id = 0;
            const Timer* next = nullptr;
            for (auto& [tid, t] : timers_) {
                if (t.due > target)
                    continue;
                if (!next || t.due < next->due || (t.due == next->due && t.serial < next->serial)) {
                    next = &t;
                    id = tid;
                }
            }
            if (!next) {
                now_ = target;
                return true;
            }
            now_ = next->due;
            // Periodic until killed, as a window timer is.
            timers_[id].due = now_ + std::max(1, timers_[id].interval);
            ++fired[id];
            if (deliverTimer_)
                deliverTimer_(id);
        }
        return false;
    }
    bool RunPending() { return Advance(0); }

    struct Message {
        std::string text;
        std::string caption;
        unsigned flags;
        int64_t at;
    };

    MainForm form;
    DeviceState device;
    std::vector<Message> messages;
    bool progressOpen = false;
    std::string progressText;
    int progressCloses = 0;
    int rangeMin = 0;
    int rangeMax = 0;
    std::vector<int> positions;
    int repaints = 0;
    std::vector<bool> updateData;
    std::vector<ControlDecisions> applied;  // every ApplyControls, in order
    std::map<int, bool> enabled;            // the last state given to each control
    std::map<int, int> labels;              // the last string given to each label
    std::vector<bool> ended;                // OperationEnded, in order
    int focused = 0;
    std::map<int, int> fired;

private:
    struct Timer {
        int64_t due;
        int interval;
        uint64_t serial;
    };
    std::function<void(uint32_t, intptr_t)> deliverMessage_;
    std::function<void(int)> deliverTimer_;
    int64_t now_ = 0;
    uint64_t timerSerial_ = 0;
    std::map<int, Timer> timers_;
    std::deque<std::pair<uint32_t, intptr_t>> posted_;
};

// The no-response message as a write ends with it: the message as ever, then on a second line
// what the device holds (nothing stored, or offsets 32 to the end of a chunk new); no second
// line when that is not known (the commit went out, its answer did not come).
inline bool IsWriteNoResponse(const std::string& text) {
    if (text == LoadString(ids::kNoResponse))
        return true;
    const std::string first = LoadString(ids::kNoResponse) + "\r\n";
    if (text.rfind(first, 0) != 0)
        return false;
    const std::string second = text.substr(first.size());
    if (second == LoadString(ids::kWriteLeftNothing))
        return true;
    for (int last = 47; last < 479; last += 16) {
        if (second == WriteLeftText(WriteLeft{WriteLeft::Kind::kNewUpTo, last}))
            return true;
    }
    return false;
}
