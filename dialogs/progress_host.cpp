#include "dialogs/progress_host.h"

#include <QProgressBar>
#include <algorithm>

#include "dialogs/msg_dlg.h"

ProgressWindowOwner::ProgressWindowOwner(QWidget* owner) : owner_(owner) {
    frame_.setSingleShot(true);
    frame_.setInterval(kFrameMs);
    frame_.callOnTimeout([this] { PaintFrame(); });
}

ProgressWindowOwner::~ProgressWindowOwner() {
    delete m_progressDlg.data();
}

void ProgressWindowOwner::ShowProgress() {
    if (m_progressDlg.isNull()) {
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
    m_progressDlg.clear();
    dialog->DestroyWindow();
    delete dialog;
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
    // QProgressBar repaints itself inside setValue; with updates off it only takes the value,
    // and the frame timer paints the last one.
    bar->setUpdatesEnabled(false);
    dialog->m_progress.SetPos(pos);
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
        bar->setUpdatesEnabled(true);
        bar->repaint();
        lastPaint_.start();
    }
}
