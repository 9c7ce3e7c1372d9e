#include "dialogs/msg_dlg.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "config/string_ids.h"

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

CMsgDlg::CMsgDlg(QWidget* owner) : CDialogWithUi(IDD), m_owner(owner) {}

CMsgDlg::~CMsgDlg() = default;

bool CMsgDlg::Create() {
    // Owned by the main window on screen, so it stays above it; the object stays ours.
    if (!CDialog::Create(m_owner)) {
        return false;
    }
    // Now shown, the window knows its frame: centre the whole frame, not just the inside.
    CentreOverOwner();
    return true;
}

void CMsgDlg::CentreOverOwner() {
    if (m_owner != nullptr) {
        move(CentredTopLeft(m_owner->frameGeometry(), frameGeometry()));
    }
    update();
}

void CMsgDlg::SetMessage(const QString& text) {
    m_message = text;
    UpdateData(false);
}

void CMsgDlg::DoDataExchange(CDataExchange& dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kProgressId, m_progress);
    DDX_Text(dx, kMessageId, m_message);
}

bool CMsgDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // A caption without a close box: the window cannot be closed from under the operation.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Room for exactly two lines, each as wide as the longest operation text of the interface
    // language: a MAC address line over a writing text fits without wrapping; longer text is
    // cut off.
    QLabel* label = ui()->message;
    const QFontMetrics metrics(label->font());
    int width = label->minimumWidth();
    for (int id : {ids::kSearching, ids::kReading, ids::kWriting}) {
        width = std::max(width, metrics.horizontalAdvance(LoadString(id)));
    }
    const QString macLine = QStringLiteral("MAC address 00:00:00:00:00:00");
    width = std::max(width, metrics.horizontalAdvance(macLine));
    width += 2 * metrics.averageCharWidth();
    // Height from the texts as laid out: Hangul comes from a fallback face whose lines can be
    // taller than the label font's own line spacing.
    int height = 2 * metrics.lineSpacing();
    for (int id : {ids::kSearching, ids::kReading, ids::kWriting}) {
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, width, 1000), Qt::AlignCenter | Qt::TextWordWrap,
                                 LoadString(id) + QStringLiteral("\r\n") + macLine);
        height = std::max(height, needed.height());
    }
    label->setFixedSize(width, height);
    adjustSize();
    setFixedSize(size());
    CentreOverOwner();
    return true;
}
