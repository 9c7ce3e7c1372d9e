#include "framework/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace {
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

QString& Name() {
    static QString name = QStringLiteral("rallyconf");
    return name;
}

QMessageBox::Icon QtIcon(MessageBoxRequest::Icon icon) {
    switch (icon) {
        case MessageBoxRequest::Icon::Error:
            return QMessageBox::Critical;
        case MessageBoxRequest::Icon::Warning:
            return QMessageBox::Warning;
        case MessageBoxRequest::Icon::Question:
            return QMessageBox::Question;
        case MessageBoxRequest::Icon::Information:
            return QMessageBox::Information;
        case MessageBoxRequest::Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}
}  // namespace

MessageBoxRequest::Icon MessageBoxRequest::icon() const {
    switch (flags & win::MB_ICONMASK) {
        case win::MB_ICONERROR:
            return Icon::Error;
        case 0x20:
            return Icon::Question;
        case win::MB_ICONWARNING:
            return Icon::Warning;
        case 0x40:
            return Icon::Information;
        default:
            return Icon::None;
    }
}

bool MessageBoxRequest::isYesNo() const {
    return (flags & win::MB_TYPEMASK) == win::MB_YESNO;
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    return std::exchange(Hook(), std::move(hook));
}

int MessageBoxA(QWidget* owner, const QString& text, const QString& caption, unsigned flags) {
    MessageBoxRequest request{text, caption, flags, owner};
    if (request.owner == nullptr)
        request.owner = QApplication::activeModalWidget();
    if (request.owner == nullptr)
        request.owner = QApplication::activeWindow();

    if (Hook()) {
        const MessageBoxHook hook = Hook();  // a copy: the hook may replace itself
        return hook(request);
    }

    const bool yesNo = request.isYesNo();
    QMessageBox box(QtIcon(request.icon()), caption, text,
                    yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, request.owner);
    box.setDefaultButton(yesNo ? QMessageBox::Yes : QMessageBox::Ok);
    const int answer = box.exec();
    if (!yesNo)
        return win::IDOK;
    return answer == QMessageBox::Yes ? win::IDYES : win::IDNO;
}

int AfxMessageBox(const QString& text, unsigned flags) {
    return MessageBoxA(nullptr, text, AppName(), flags);
}

void SetAppName(const QString& name) {
    Name() = name;
}

QString AppName() {
    return Name();
}

ScriptedMessageBoxes::ScriptedMessageBoxes() {
    previous_ = SetMessageBoxHook([this](const MessageBoxRequest& request) {
        shown_.push_back(request);
        if (!answers_.empty()) {
            const int answer = answers_.front();
            answers_.pop_front();
            return answer;
        }
        return request.isYesNo() ? win::IDYES : win::IDOK;
    });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() {
    SetMessageBoxHook(std::move(previous_));
}
