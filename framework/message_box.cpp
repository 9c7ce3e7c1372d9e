#include "framework/message_box.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <utility>

#include "platform/app_identity.h"
#include "config/string_ids.h"
#include "framework/strings.h"

namespace {
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

MessageBoxFontSource& FontSource() {
    static MessageBoxFontSource source;
    return source;
}

// Makes the box at least `width` wide. QMessageBox fixes its own size from its layout when it
// shows (allowing its caption only 50 pixels beyond the text, too little for a title bar's
// buttons), so the room goes into the layout as a spacer across the whole grid.
void ReserveWidth(QMessageBox& box, int width) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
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

bool MessageBoxRequest::isYesNoCancel() const {
    return (flags & win::MB_TYPEMASK) == win::MB_YESNOCANCEL;
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    return std::exchange(Hook(), std::move(hook));
}

int MessageBoxA(QWidget* owner, const QString& text, const QString& caption, unsigned flags,
                const QStringList& buttonTexts) {
    MessageBoxRequest request{text, caption, flags, owner, buttonTexts};
    if (request.owner == nullptr)
        request.owner = QApplication::activeModalWidget();
    if (request.owner == nullptr)
        request.owner = QApplication::activeWindow();

    if (Hook()) {
        const MessageBoxHook hook = Hook();  // a copy: the hook may replace itself
        return hook(request);
    }

    if (request.isYesNoCancel()) {
        QMessageBox box(QtIcon(request.icon()), caption, text,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, request.owner);
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        const QMessageBox::StandardButton buttons[] = {QMessageBox::Yes, QMessageBox::No,
                                                        QMessageBox::Cancel};
        const int fallbacks[] = {ids::kYes, ids::kNo, ids::kCancel};
        for (int i = 0; i < 3; ++i)
            box.button(buttons[i])
                ->setText(i < buttonTexts.size() ? buttonTexts[i] : LoadQString(fallbacks[i]));
        if (FontSource()) {
            if (const QFont* font = FontSource()())
                box.setFont(*font);
        }
        ReserveWidth(box, MessageBoxCaptionWidth(caption));
        const int answer = box.exec();
        return answer == QMessageBox::Yes  ? win::IDYES
               : answer == QMessageBox::No ? win::IDNO
                                           : win::IDCANCEL;
    }
    const bool yesNo = request.isYesNo();
    QMessageBox box(QtIcon(request.icon()), caption, text,
                    yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, request.owner);
    box.setDefaultButton(yesNo ? QMessageBox::Yes : QMessageBox::Ok);
    if (yesNo) {
        box.button(QMessageBox::Yes)->setText(LoadQString(ids::kYes));
        box.button(QMessageBox::No)->setText(LoadQString(ids::kNo));
    } else {
        box.button(QMessageBox::Ok)->setText(LoadQString(ids::kOk));
    }
    if (FontSource()) {
        if (const QFont* font = FontSource()())
            box.setFont(*font);
    }
    ReserveWidth(box, MessageBoxCaptionWidth(caption));
    const int answer = box.exec();
    if (!yesNo)
        return win::IDOK;
    return answer == QMessageBox::Yes ? win::IDYES : win::IDNO;
}

int AfxMessageBox(const QString& text, unsigned flags) {
    return MessageBoxA(nullptr, text, AppName(), flags);
}

QString AppName() {
    return QString::fromUtf8(kAppName);
}

void SetMessageBoxFontSource(MessageBoxFontSource source) {
    FontSource() = std::move(source);
}

int MessageBoxCaptionWidth(const QString& caption) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    // A title bar holds the window icon and up to three buttons, each about twice the line
    // height wide, with padding around them.
    return metrics.horizontalAdvance(caption) + 9 * metrics.height();
}

ScriptedMessageBoxes::ScriptedMessageBoxes() {
    previous_ = SetMessageBoxHook([this](const MessageBoxRequest& request) {
        shown_.push_back(request);
        if (!answers_.empty()) {
            const int answer = answers_.front();
            answers_.pop_front();
            return answer;
        }
        return request.isYesNo() ? win::IDYES : request.isYesNoCancel() ? win::IDCANCEL : win::IDOK;
    });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() {
    SetMessageBoxHook(std::move(previous_));
}
