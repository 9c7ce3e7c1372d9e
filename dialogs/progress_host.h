#pragma once
// The main window's side of the progress window: it holds at most one CMsgDlg for its owner
// window, opens it, changes its text, moves its bar and closes it. The engine's steps call
// these on the window's thread.

#include <QPointer>
#include <QString>

class CMsgDlg;
class QWidget;

class ProgressWindowOwner {
public:
    explicit ProgressWindowOwner(QWidget* owner);
    // Releases a progress window that is still open.
    ~ProgressWindowOwner();
    ProgressWindowOwner(const ProgressWindowOwner&) = delete;
    ProgressWindowOwner& operator=(const ProgressWindowOwner&) = delete;

    // Opens the window when none is open (centred over the owner once); then replaces its text
    // when one is given. An open window is reused as it is: same place, same bar.
    void ShowProgress();
    void ShowProgress(const QString& text);
    // The text of the open window; nothing when none is open.
    void SetProgressText(const QString& text);
    // Blanks the text, then destroys and releases the window; nothing when none is open.
    void CloseProgress();

    // The bar of the open window (nothing when none is open). After each position change the
    // whole window is repainted at once, so the bar advances while the transfer keeps the
    // event loop busy.
    void SetProgressRange(int lower, int upper);
    void SetProgressPos(int pos);

    // The open progress window, null when none.
    CMsgDlg* progressDlg() const { return m_progressDlg.data(); }

private:
    QWidget* owner_;
    QPointer<CMsgDlg> m_progressDlg;
};
