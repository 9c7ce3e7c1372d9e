/*
 * Stands in for a device session's window by recording what it is told: control states, message
 * boxes, progress and operation results go into members that a test reads back through the
 * accessors. Posted messages and timers are offered to the attached session first, and reach the
 * matching hook only when the session declines them or none is attached. Records are updated
 * before a hook runs, so the hook already sees the new state.
 */
#include "support/qt_session_host.h"

#include "config/string_ids.h"
#include "config/string_table.h"
#include "console/device_session.h"
#include "platform/app_identity.h"

QtSessionHost::QtSessionHost() = default;

QtSessionHost::~QtSessionHost() = default;

int QtSessionHost::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    // The hook gets a reference into messages_, which holds only until another message is added.
    messages_.push_back({text, caption, flags});
    return onMessageBox ? onMessageBox(messages_.back()) : win::IDOK;
}

void QtSessionHost::ShowProgress(const std::string* text) {
    // A second call while open keeps the range, position and counts and changes at most the text;
    // a null text leaves it alone.
    if (!progress_.open) {
        progress_ = Progress{};
        progress_.open = true;
    }
    if (text)
        progress_.text = *text;
}

void QtSessionHost::SetProgressText(const std::string& text) {
    if (progress_.open)
        progress_.text = text;
}

void QtSessionHost::CloseProgress() {
    // A repeated close is neither counted nor reported. Range and position history survive the
    // close until the next ShowProgress resets them.
    if (!progress_.open)
        return;
    progress_.text.clear();
    progress_.open = false;
    ++progressCloses_;
    if (onProgressClosed)
        onProgressClosed();
}

void QtSessionHost::SetProgressRange(int minimum, int maximum) {
    if (!progress_.open)
        return;
    progress_.minimum = minimum;
    progress_.maximum = maximum;
}

void QtSessionHost::SetProgressPos(int position) {
    if (!progress_.open)
        return;
    progress_.position = position;
    progress_.positions.push_back(position);
}

void QtSessionHost::RepaintProgress() {
    if (progress_.open)
        ++progress_.repaints;
}

void QtSessionHost::ApplyControls(const ControlDecisions& decisions) {
    // Decisions are merged: a control not named here keeps its earlier state.
    for (const ControlEnable& e : decisions.enables)
        enabled_[e.id] = e.enabled;
    for (const ControlLabel& l : decisions.labels)
        labels_[l.id] = l.stringId;
}

void QtSessionHost::FocusControl(int id) {
    focused_ = id;
}

std::string QtSessionHost::Title() {
    return LoadString(ids::kTitle);
}

void QtSessionHost::ReportEncoderMessage(const std::string& message) {
    // The encoder's messages carry the application's name, not the window title.
    MessageBox(message, kAppName, win::MB_ICONERROR);
}

void QtSessionHost::OperationEnded(bool complete) {
    ended_.push_back(complete);
    if (onOperationEnded)
        onOperationEnded(complete);
}

std::optional<bool> QtSessionHost::Enabled(int id) const {
    auto it = enabled_.find(id);
    if (it == enabled_.end())
        return std::nullopt;
    return it->second;
}

std::optional<int> QtSessionHost::Label(int id) const {
    auto it = labels_.find(id);
    if (it == labels_.end())
        return std::nullopt;
    return it->second;
}

void QtSessionHost::OnPostedMessage(uint32_t message, intptr_t lParam) {
    if (session_ && session_->OnMessage(message, lParam))
        return;
    if (onMessage)
        onMessage(message, lParam);
}

void QtSessionHost::OnTimer(int id) {
    if (session_ && session_->OnTimer(id))
        return;
    if (onTimer)
        onTimer(id);
}
