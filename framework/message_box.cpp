/*
 * Shows modal message boxes and returns win:: answers, unless an installed hook answers in their
 * place. MessageBoxA packs its arguments into one MessageBoxRequest, fills in a missing owner and
 * offers the request to the hook; without a hook it picks the details dialog, the three-button box
 * or the plain box, in that order. The hook and the font source are process-wide state, read
 * afresh for each box, so both must be set before the box they are meant for. ScriptedMessageBoxes
 * swaps in a hook for its lifetime and then puts the previous one back.
 */
#include "framework/message_box.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>
#include <utility>

#include "platform/app_identity.h"
#include "config/string_ids.h"
#include "framework/strings.h"

namespace {
// The static is built on the first call, so it is ready however early a hook is set. The reference
// lets SetMessageBoxHook exchange it in place.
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
    // rowCount() is one past the last row, so the spacer gets a row of its own. Its height of 0
    // leaves it to act on the width; the layout takes ownership of it.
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
QStyle::StandardPixmap StandardIcon(MessageBoxRequest::Icon icon) {
    switch (icon) {
        case MessageBoxRequest::Icon::Error:
            return QStyle::SP_MessageBoxCritical;
        case MessageBoxRequest::Icon::Warning:
            return QStyle::SP_MessageBoxWarning;
        case MessageBoxRequest::Icon::Question:
            return QStyle::SP_MessageBoxQuestion;
        case MessageBoxRequest::Icon::Information:
        case MessageBoxRequest::Icon::None:
            break;
    }
    return QStyle::SP_MessageBoxInformation;
}

// A button's text as a name: without its mnemonic ("&Details", "자세히(&D)").
QString PlainName(QString text) {
    // The bracketed suffix has to go first: once the '&' is removed the pattern no longer matches,
    // and "(D)" would stay in the name.
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)$")));
    return text.remove(QLatin1Char('&'));
}

// The details, a line of the device's exchange each, are as wide as that many characters
// before they scroll.
constexpr int kDetailsColumns = 88;
constexpr int kDetailsRows = 14;

// A box with details: the message beside its icon, Details (showing the details below it),
// Copy and OK. QMessageBox's own details button cannot carry our texts in both languages, and
// any other button of its own ends it, so this box is a dialog of its own.
int ShowDetailsBox(const MessageBoxRequest& request) {
    QDialog box(request.owner);
    box.setObjectName(QStringLiteral("detailsMessageBox"));
    box.setWindowTitle(request.caption);
    box.setModal(true);
    // The first call tests whether a source is installed, the second asks it for a font. A null
    // font leaves the platform's in place.
    if (FontSource()) {
        if (const QFont* font = FontSource()())
            box.setFont(*font);
    }
    auto* layout = new QGridLayout(&box);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // follows the details shown or hidden
    if (request.icon() != MessageBoxRequest::Icon::None) {
        auto* icon = new QLabel(&box);
        const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
        icon->setPixmap(box.style()
                            ->standardIcon(StandardIcon(request.icon()), nullptr, &box)
                            .pixmap(size, size));
        icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        layout->addWidget(icon, 0, 0, Qt::AlignTop);
    }
    auto* message = new QLabel(request.text, &box);
    message->setObjectName(QStringLiteral("messageText"));
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setAccessibleName(request.text);
    layout->addWidget(message, 0, 1, Qt::AlignLeft | Qt::AlignTop);
    layout->setColumnStretch(1, 1);  // the room the details need goes beside the message

    // Details and Copy on the left, away from OK, which ends the box.
    auto* buttons = new QHBoxLayout;
    auto* details = new QPushButton(LoadQString(ids::kDetailsButton), &box);
    details->setObjectName(QStringLiteral("detailsButton"));
    details->setCheckable(true);
    // A dialog's push buttons are auto-default unless told otherwise; turning that off here and on
    // Copy keeps the default from leaving OK as the focus moves.
    details->setAutoDefault(false);
    auto* copy = new QPushButton(LoadQString(ids::kCopyButton), &box);
    copy->setObjectName(QStringLiteral("copyButton"));
    copy->setAutoDefault(false);
    auto* ok = new QPushButton(LoadQString(ids::kOk), &box);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addWidget(details);
    buttons->addWidget(copy);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    layout->addLayout(buttons, 1, 0, 1, 2);

    // A first paragraph (what the details suggest) shows above the lines, which scroll.
    QString lines = request.details;
    QString summary;
    // "Check cable\n\nTX 01" gives end = 11: the summary is the first 11 characters, and removing
    // 13 leaves "TX 01". With no empty line (-1), or one at the very start (0), there is no
    // summary and the lines stay whole.
    if (const qsizetype end = lines.indexOf(QStringLiteral("\n\n")); end > 0) {
        summary = lines.left(end);
        lines.remove(0, end + 2);
    }
    auto* text = new QPlainTextEdit(lines, &box);
    text->setObjectName(QStringLiteral("detailsText"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setAccessibleName(PlainName(LoadQString(ids::kDetailsButton)));
    const QFontMetrics metrics(text->font());
    // In a fixed-pitch font the width of '0' stands for each column: at 8 pixels, 88 columns take
    // 704. Frame and scroll bars are added on top, so the bars do not eat into that room.
    text->setFixedSize(metrics.horizontalAdvance(QLatin1Char('0')) * kDetailsColumns +
                           2 * text->frameWidth() + text->verticalScrollBar()->sizeHint().width(),
                       metrics.lineSpacing() * kDetailsRows + 2 * text->frameWidth() +
                           text->horizontalScrollBar()->sizeHint().height());
    text->hide();
    QLabel* suggestion = nullptr;
    if (!summary.isEmpty()) {
        suggestion = new QLabel(summary, &box);
        suggestion->setObjectName(QStringLiteral("detailsSummary"));
        suggestion->setWordWrap(true);
        // The fixed size given to the text box above already holds while it is hidden, so its
        // width can be used here to wrap the summary to the same edge.
        suggestion->setFixedWidth(text->width());
        suggestion->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setAccessibleDescription(summary);
        suggestion->hide();
        layout->addWidget(suggestion, 2, 0, 1, 2);
    }
    layout->addWidget(text, 3, 0, 1, 2);
    // Does the work of ReserveWidth, which takes a QMessageBox, in a row below the others.
    layout->addItem(new QSpacerItem(MessageBoxCaptionWidth(request.caption), 0,
                                    QSizePolicy::Minimum, QSizePolicy::Minimum),
                    4, 0, 1, 2);

    // Both pointers are captured by value because the locals' scope is not the widgets';
    // suggestion stays null when the details had no summary.
    QObject::connect(details, &QPushButton::toggled, text, [text, suggestion](bool on) {
        if (suggestion != nullptr)
            suggestion->setVisible(on);
        text->setVisible(on);
        if (on) {
            // The end is where it failed; each line from its start.
            text->moveCursor(QTextCursor::End);
            text->moveCursor(QTextCursor::StartOfLine);
            text->horizontalScrollBar()->setValue(0);
        }
    });
    // Capturing the request by reference is sound because exec() below blocks and the box is
    // destroyed before this function returns. The copy is made from the request, so it includes
    // the summary, even while the details are hidden.
    QObject::connect(copy, &QPushButton::clicked, &box,
                     [&request] { QGuiApplication::clipboard()->setText(CopiedText(request)); });
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    // The result is not needed: closing the box or pressing Escape counts as OK too.
    box.exec();
    return win::IDOK;
}
}  // namespace

QString CopiedText(const MessageBoxRequest& request) {
    return request.text + QStringLiteral("\n\n") + request.details + QLatin1Char('\n');
}

MessageBoxRequest::Icon MessageBoxRequest::icon() const {
    // The button type in the same flags is masked out. Icon bits that match no case count as None.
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
    // The type is a number within the masked bits, not a flag of its own, so it is compared whole.
    return (flags & win::MB_TYPEMASK) == win::MB_YESNO;
}

bool MessageBoxRequest::isYesNoCancel() const {
    return (flags & win::MB_TYPEMASK) == win::MB_YESNOCANCEL;
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    // Handing back the old hook lets a caller restore it later, as ScriptedMessageBoxes does.
    return std::exchange(Hook(), std::move(hook));
}

int MessageBoxA(QWidget* owner, const QString& text, const QString& caption, unsigned flags,
                const QStringList& buttonTexts, const QString& details) {
    // Filled by position, so this order must follow the field order of MessageBoxRequest.
    MessageBoxRequest request{text, caption, flags, owner, buttonTexts, details};
    // An open modal dialog comes first, since it is what blocks the other windows. This runs
    // before the hook, which therefore sees the owner found here; it can still be null.
    if (request.owner == nullptr)
        request.owner = QApplication::activeModalWidget();
    if (request.owner == nullptr)
        request.owner = QApplication::activeWindow();

    if (Hook()) {
        const MessageBoxHook hook = Hook();  // a copy: the hook may replace itself
        return hook(request);
    }

    // Details take precedence over the button type in flags: even an MB_YESNO request gets a
    // single OK here.
    if (!request.details.isEmpty())
        return ShowDetailsBox(request);
    if (request.isYesNoCancel()) {
        QMessageBox box(QtIcon(request.icon()), caption, text,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, request.owner);
        // Enter, unless the focus has moved to another button, and Escape both give Cancel, so
        // neither commits to Yes or No.
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        const QMessageBox::StandardButton buttons[] = {QMessageBox::Yes, QMessageBox::No,
                                                        QMessageBox::Cancel};
        // Runs parallel to buttons: the same index means the same button. With one entry in
        // buttonTexts, Yes shows that text while No and Cancel fall back to the string table.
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
    // An answer other than Yes counts as No.
    return answer == QMessageBox::Yes ? win::IDYES : win::IDNO;
}

int AfxMessageBox(const QString& text, unsigned flags) {
    return MessageBoxA(nullptr, text, AppName(), flags);
}

QString AppName() {
    return QString::fromUtf8(kAppName);
}

// The source is kept, not its font, so each new box asks again and can follow a change of
// language.
void SetMessageBoxFontSource(MessageBoxFontSource source) {
    FontSource() = std::move(source);
}

// A caption 200 pixels wide in a font 20 high needs 200 + 9 * 20 = 380. Of the nine heights, six
// are for the three buttons and three for the icon and padding.
int MessageBoxCaptionWidth(const QString& caption) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    // A title bar holds the window icon and up to three buttons, each about twice the line
    // height wide, with padding around them.
    return metrics.horizontalAdvance(caption) + 9 * metrics.height();
}

ScriptedMessageBoxes::ScriptedMessageBoxes() {
    // The hook captures this, so the object must stay at its address until the destructor takes
    // the hook out. Queued answers are used first in, first out, and are not checked against the
    // buttons of the request; with none left, a yes/no/cancel box gets IDCANCEL.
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
    // Nested objects must end in reverse order, because each puts back the hook it found.
    SetMessageBoxHook(std::move(previous_));
}
