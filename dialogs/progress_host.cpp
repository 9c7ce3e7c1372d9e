#include "dialogs/progress_host.h"

#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <algorithm>
#include <cstring>
#include <utility>

#include "dialogs/msg_dlg.h"

namespace {

// Fusion draws a horizontal bar without text as a groove and a filled part whose look depends
// on where it ends alone: between two positions only the columns around the two ends change.
// Any other style (or a style sheet over one) gets the bar painted whole.
bool PaintedByItsEnds(const QProgressBar& bar) {
    return !bar.isTextVisible() && bar.orientation() == Qt::Horizontal &&
           bar.minimum() < bar.maximum() &&
           std::strcmp(bar.style()->metaObject()->className(), "QFusionStyle") == 0;
}

// What the style paints around the end of the filled part beside it (its rounded end, the
// shadow after it, their antialiasing), in pixels either side.
constexpr int kEndRoom = 6;

// The part of `bar` a move from `from` to `to` changes.
QRect ChangedPart(const QProgressBar& bar, int from, int to) {
    if (!PaintedByItsEnds(bar))
        return bar.rect();
    QStyleOptionProgressBar option;
    option.initFrom(&bar);
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.progress = to;
    option.state |= QStyle::State_Horizontal;
    const QRect contents =
        bar.style()->subElementRect(QStyle::SE_ProgressBarContents, &option, &bar);
    const qint64 span = qint64(bar.maximum()) - bar.minimum();
    const auto end = [&](int value) {
        const qint64 done = std::clamp<qint64>(qint64(value) - bar.minimum(), 0, span);
        return contents.left() + static_cast<int>(done * contents.width() / span);
    };
    QRect part(QPoint(std::min(end(from), end(to)) - kEndRoom, 0),
               QPoint(std::max(end(from), end(to)) + kEndRoom, bar.height() - 1));
    if ((bar.layoutDirection() == Qt::RightToLeft) != bar.invertedAppearance())
        part.moveLeft(bar.width() - part.left() - part.width());
    return part & bar.rect();
}

}  // namespace

ProgressWindowOwner::ProgressWindowOwner(QWidget* owner) : owner_(owner) {
    frame_.setSingleShot(true);
    frame_.setInterval(kFrameMs);
    frame_.callOnTimeout([this] { PaintFrame(); });
}

ProgressWindowOwner::~ProgressWindowOwner() {
    delete m_progressDlg.data();
    delete kept_.data();
}

void ProgressWindowOwner::ShowProgress() {
    if (m_progressDlg.isNull()) {
        if (CMsgDlg* kept = kept_.data()) {
            kept_.clear();
            m_progressDlg = kept;
            kept->Reopen();
            return;
        }
        auto* dialog = new CMsgDlg(owner_);
        m_progressDlg = dialog;
        dialog->Create();
    }
}

void ProgressWindowOwner::ShowProgress(const QString& text) {
    ShowProgress();
    SetProgressText(text);
}

void ProgressWindowOwner::SetProgressText(const QString& text) {
    if (CMsgDlg* dialog = m_progressDlg.data()) {
        dialog->SetMessage(text);
    }
}

void ProgressWindowOwner::CloseProgress() {
    CMsgDlg* dialog = m_progressDlg.data();
    if (dialog == nullptr) {
        return;
    }
    dialog->SetMessage(QString());
    frame_.stop();
    changed_ = QRect();
    m_progressDlg.clear();
    dialog->hide();
    kept_ = dialog;
}

void ProgressWindowOwner::SetProgressRange(int lower, int upper) {
    if (CMsgDlg* dialog = m_progressDlg.data()) {
        dialog->m_progress.SetRange(lower, upper);
    }
}

void ProgressWindowOwner::SetProgressPos(int pos) {
    CMsgDlg* dialog = m_progressDlg.data();
    QProgressBar* bar = dialog != nullptr ? dialog->m_progress.bar() : nullptr;
    if (bar == nullptr) {
        return;
    }
    // QProgressBar repaints itself whole inside setValue. Held off, it only takes the value,
    // and the frame timer paints what the moves since the last paint changed. The flag is
    // cleared as it was set, directly: setUpdatesEnabled(true) would mark the whole bar for
    // a paint again.
    const int from = bar->value();
    if (bar->updatesEnabled()) {
        bar->setAttribute(Qt::WA_UpdatesDisabled, true);
        dialog->m_progress.SetPos(pos);
        bar->setAttribute(Qt::WA_UpdatesDisabled, false);
    } else {
        dialog->m_progress.SetPos(pos);
    }
    changed_ |= ChangedPart(*bar, from, bar->value());
    if (!frame_.isActive()) {
        // The first move after a quiet spell paints on the next turn; then once a frame.
        const qint64 since = lastPaint_.isValid() ? lastPaint_.elapsed() : kFrameMs;
        frame_.start(static_cast<int>(std::max<qint64>(0, kFrameMs - since)));
    }
}

void ProgressWindowOwner::PaintNow() {
    if (frame_.isActive()) {
        frame_.stop();
        PaintFrame();
    }
}

void ProgressWindowOwner::PaintFrame() {
    CMsgDlg* dialog = m_progressDlg.data();
    if (QProgressBar* bar = dialog != nullptr ? dialog->m_progress.bar() : nullptr) {
        bar->repaint(std::exchange(changed_, QRect()));
        lastPaint_.start();
    }
}
