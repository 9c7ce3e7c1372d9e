#include "dialogs/progress_host.h"

#include "dialogs/msg_dlg.h"

ProgressWindowOwner::ProgressWindowOwner(QWidget* owner) : owner_(owner) {}

ProgressWindowOwner::~ProgressWindowOwner() {
    delete m_progressDlg.data();
}

void ProgressWindowOwner::ShowProgress() {
    if (m_progressDlg.isNull()) {
        m_progressDlg = new CMsgDlg(owner_);
        m_progressDlg->Create();
    }
}

void ProgressWindowOwner::ShowProgress(const QString& text) {
    ShowProgress();
    m_progressDlg->SetMessage(text);
}

void ProgressWindowOwner::SetProgressText(const QString& text) {
    if (!m_progressDlg.isNull()) {
        m_progressDlg->SetMessage(text);
    }
}

void ProgressWindowOwner::CloseProgress() {
    if (m_progressDlg.isNull()) {
        return;
    }
    m_progressDlg->SetMessage(QString());
    CMsgDlg* dialog = m_progressDlg.data();
    m_progressDlg.clear();
    dialog->DestroyWindow();
    delete dialog;
}

void ProgressWindowOwner::SetProgressRange(int lower, int upper) {
    if (!m_progressDlg.isNull()) {
        m_progressDlg->m_progress.SetRange(lower, upper);
    }
}

void ProgressWindowOwner::SetProgressPos(int pos) {
    if (!m_progressDlg.isNull()) {
        m_progressDlg->m_progress.SetPos(pos);
        m_progressDlg->repaint();
    }
}
