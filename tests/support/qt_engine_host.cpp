/*
 * Stands in for a window when the console engine runs headless. Calls from the engine change plain
 * records that a test reads back, while messages and timers pass through events_ and return to the
 * private handlers at the end. Those offer each event to the attached engine first and then to a
 * hook.
 */
#include "support/qt_engine_host.h"

#include "platform/app_identity.h"
#include "config/form_rules.h"
#include "config/string_ids.h"
#include "config/string_table.h"
#include "console/engine.h"

QtEngineHost::QtEngineHost() : events_(*this) {}

QtEngineHost::~QtEngineHost() = default;

void QtEngineHost::PostMessage(uint32_t message, intptr_t lParam) {
    events_.Post(message, lParam);
}

void QtEngineHost::SetTimer(int id, int ms) {
    events_.SetTimer(id, ms);
}

void QtEngineHost::KillTimer(int id) {
    events_.KillTimer(id);
}

// The message is recorded before the hook is asked, so the hook already finds it in messages().
int QtEngineHost::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    messages_.push_back({text, caption, flags});
    return onMessageBox ? onMessageBox(messages_.back()) : win::IDOK;
}

// Only a closed window starts afresh, with range 0 to 100 and no positions. Calling this while it
// is open changes just the text, and a null text leaves even that alone.
void QtEngineHost::ShowProgress(const std::string* text) {
    if (!progress_.open) {
        progress_ = Progress{};
        progress_.open = true;
    }
    if (text)
        progress_.text = *text;
}

void QtEngineHost::SetProgressText(const std::string& text) {
    if (progress_.open)
        progress_.text = text;
}

// Range and positions stay readable until the next opening. `open` is cleared before the hook
// runs, so a close from inside the hook returns at once and is not counted twice.
void QtEngineHost::CloseProgress() {
    if (!progress_.open)
        return;
    progress_.text.clear();
    progress_.open = false;
    ++progressCloses_;
    if (onProgressClosed)
        onProgressClosed();
}

void QtEngineHost::SetProgressRange(int minimum, int maximum) {
    if (!progress_.open)
        return;
    progress_.minimum = minimum;
    progress_.maximum = maximum;
}

// Repeats are kept: 10, 10, 20 leaves three entries and position 20.
void QtEngineHost::SetProgressPos(int position) {
    if (!progress_.open)
        return;
    progress_.position = position;
    progress_.positions.push_back(position);
}

void QtEngineHost::RepaintProgress() {
    if (progress_.open)
        ++progress_.repaints;
}

bool QtEngineHost::UpdateData(bool) {
    return true;  // no controls: the form is the record
}

void QtEngineHost::ApplyFormRules(bool imageValid, bool monitorDialect) {
    // The :: is needed because this method hides the free function of the same name.
    const FormRulesResult result =
        ::ApplyFormRules(MakeFormRulesInput(imageValid, monitorDialect, device_, form_));
    ApplyFormRulesResult(result, form_);
    for (const ControlEnable& e : result.enables)
        enabled_[e.id] = e.enabled;
}

void QtEngineHost::EnableControl(int id, bool enable) {
    enabled_[id] = enable;
}

void QtEngineHost::FocusControl(int id) {
    focused_ = id;
}

std::string QtEngineHost::Title() {
    return LoadString(ids::kTitle);
}

void QtEngineHost::ReportEncoderMessage(const std::string& message) {
    // The encoder's messages carry the application's name, not the window title.
    MessageBox(message, kAppName, win::MB_ICONERROR);
}

// An empty result means the control was never set, which differs from disabled.
std::optional<bool> QtEngineHost::Enabled(int id) const {
    auto it = enabled_.find(id);
    if (it == enabled_.end())
        return std::nullopt;
    return it->second;
}

void QtEngineHost::OnPostedMessage(uint32_t message, intptr_t lParam) {
    if (engine_ && engine_->OnMessage(message, lParam))
        return;
    if (onMessage)
        onMessage(message, lParam);
}

void QtEngineHost::OnTimer(int id) {
    if (engine_ && engine_->OnTimer(id))
        return;
    if (onTimer)
        onTimer(id);
}
