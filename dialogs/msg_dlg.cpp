#include "dialogs/msg_dlg.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "config/string_ids.h"
#include "dialogs/accessible_text_label.h"
#include "dialogs/window_frame.h"
#include "ui_progress.h"

bool CProgressCtrl::Attach(QWidget* widget) {
    if (qobject_cast<QProgressBar*>(widget) == nullptr) {
        widget_ = nullptr;
        return false;
    }
    return CWnd::Attach(widget);
}

QProgressBar* CProgressCtrl::bar() const {
    return qobject_cast<QProgressBar*>(widget_.data());
}

void CProgressCtrl::SetRange(int lower, int upper) {
    if (QProgressBar* b = bar()) {
        b->setRange(lower, upper);
    }
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    QProgressBar* b = bar();
    lower = b != nullptr ? b->minimum() : 0;
    upper = b != nullptr ? b->maximum() : 0;
}

int CProgressCtrl::SetPos(int pos) {
    QProgressBar* b = bar();
    if (b == nullptr) {
        return 0;
    }
    const int previous = GetPos();
    // QProgressBar ignores values outside its range; clamp instead, so a low position empties
    // the bar and a high one fills it.
    b->setValue(std::clamp(pos, b->minimum(), std::max(b->minimum(), b->maximum())));
    return previous;
}

int CProgressCtrl::GetPos() const {
    QProgressBar* b = bar();
    if (b == nullptr) {
        return 0;
    }
    // A fresh or reset bar holds minimum - 1: it reads as empty, at the minimum.
    return std::max(b->value(), b->minimum());
}

QPoint CentredTopLeft(const QRect& owner, const QRect& dialog) {
    // Window rectangles as left, top, right, bottom with right and bottom just outside.
    const int oLeft = owner.x();
    const int oTop = owner.y();
    const int oRight = owner.x() + owner.width();
    const int oBottom = owner.y() + owner.height();
    const int w = dialog.width();
    const int h = dialog.height();
    return {oLeft + (oRight - oLeft - w) / 2, oTop + (oBottom - oTop - h) / 2};
}

QPoint CentredFrameTopLeft(const QRect& ownerFrame, const QSize& clientSize,
                           const QMargins& frameMargins) {
    return CentredTopLeft(ownerFrame, QRect(QPoint(), clientSize.grownBy(frameMargins)));
}

QMargins FrameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

namespace {

// Room for exactly two lines, each as wide as the longest operation text of the interface
// language: a MAC address line over a writing text fits without wrapping; longer text is cut
// off.
QSize MeasureMessageRoom(const QLabel& label, int minimumWidth, const QStringList& texts,
                         const QString& macLine) {
    const QFontMetrics metrics(label.font());
    int width = minimumWidth;
    for (const QString& text : texts) {
        width = std::max(width, metrics.horizontalAdvance(text));
    }
    width = std::max(width, metrics.horizontalAdvance(macLine));
    width += 2 * metrics.averageCharWidth();
    // Height from the texts as laid out: Hangul comes from a fallback face whose lines can be
    // taller than the label font's own line spacing.
    int height = 2 * metrics.lineSpacing();
    for (const QString& text : texts) {
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, width, 1000), Qt::AlignCenter | Qt::TextWordWrap,
                                 text + QStringLiteral("\r\n") + macLine);
        height = std::max(height, needed.height());
    }
    return {width, height};
}

}  // namespace

// Every operation opens a progress window before its first command goes out: the text layout
// is measured once for each font and set of texts, not each time.
QSize CMsgDlg::MessageRoom(const QLabel& label, int minimumWidth) {
    static QHash<QString, QSize> measured;
    const QStringList texts{LoadString(ids::kSearching), LoadString(ids::kReading),
                            LoadString(ids::kWriting)};
    const QString macLine = QStringLiteral("MAC address 00:00:00:00:00:00");
    const QString key = label.font().key() + QChar(0) + QString::number(minimumWidth) +
                        QChar(0) + texts.join(QChar(0));
    auto found = measured.constFind(key);
    if (found == measured.constEnd()) {
        found = measured.insert(key, MeasureMessageRoom(label, minimumWidth, texts, macLine));
    }
    return *found;
}

CMsgDlg::CMsgDlg(QWidget* owner) : CDialogWithUi(IDD), m_owner(owner) {}

CMsgDlg::~CMsgDlg() = default;

bool CMsgDlg::Create() {
    // Owned by the main window on screen, so it stays above it; the object stays ours.
    return CDialog::Create(m_owner);
}

void CMsgDlg::Reopen() {
    if (QProgressBar* b = m_progress.bar()) {
        b->setRange(0, 100);
        b->reset();
    }
    UpdateData(false);
    SpeakTexts();
    // The room is measured again only for other texts or another font than it was made for.
    QLabel* label = ui()->message;
    const QSize room = MessageRoom(*label, m_templateWidth);
    if (label->size() != room) {
        label->setFixedSize(room);
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        adjustSize();
        FixDialogFrame(*this, CloseBox::None);
    }
    CentreOverOwner();
    show();
}

void CMsgDlg::SpeakTexts() {
    ui()->message->setAccessibleDescription(LoadString(ids::kSpokenProgressMessage));
    ui()->progress->setAccessibleName(LoadString(ids::kSpokenProgress));
    setAccessibleDescription(QString());
}

void CMsgDlg::CentreOverOwner() {
    if (m_owner != nullptr) {
        // The frames are what is centred. Before the window manager has framed this window,
        // its frame is taken to be like the owner's; event() corrects the place once the real
        // frame is known, should it differ.
        QMargins margins = FrameMargins(this);
        m_framePending = margins.isNull();
        if (m_framePending) {
            margins = FrameMargins(m_owner);
        }
        m_placedFrame = size().grownBy(margins);
        // For a window, move() places the frame's corner.
        move(CentredFrameTopLeft(m_owner->frameGeometry(), size(), margins));
    }
    update();
}

bool CMsgDlg::event(QEvent* event) {
    const bool handled = CDialog::event(event);
    // The window manager frames the window after it is shown and moves it by the frame's
    // corner as it does: the first move with a known frame tells the real frame size.
    if (event->type() == QEvent::Move && m_framePending && !FrameMargins(this).isNull()) {
        m_framePending = false;
        if (frameGeometry().size() != m_placedFrame) {
            CentreOverOwner();
        }
    }
    return handled;
}

void CMsgDlg::OnClose() {
    hide();
}

void CMsgDlg::SetMessage(const QString& text) {
    auto* label = GetDlgItemAs<AccessibleTextLabel>(kMessageId);
    const QString before = label != nullptr ? label->text() : QString();
    m_message = text;
    UpdateData(false);
    if (label != nullptr) {
        label->AnnounceTextChange(before);
        // The window's description is what a screen reader says when the window comes up.
        setAccessibleDescription(label->SpokenText());
    }
}

void CMsgDlg::DoDataExchange(CDataExchange& dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kProgressId, m_progress);
    DDX_Text(dx, kMessageId, m_message);
}

bool CMsgDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SpeakTexts();
    QLabel* label = ui()->message;
    m_templateWidth = label->minimumWidth();
    label->setFixedSize(MessageRoom(*label, m_templateWidth));
    adjustSize();
    // A caption without a close box: the window cannot be closed from under the operation.
    FixDialogFrame(*this, CloseBox::None);
    CentreOverOwner();
    return true;
}
