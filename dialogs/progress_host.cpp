#include "dialogs/progress_host.h"

#include "dialogs/msg_dlg.h"

ProgressWindowOwner::ProgressWindowOwner(QWidget* owner) : owner_(owner) {}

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
    if (CMsgDlg* dialog = m_progressDlg.data()) {
        dialog->m_progress.SetPos(pos);
        dialog->repaint();
    }
}
