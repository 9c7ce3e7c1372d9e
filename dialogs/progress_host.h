#pragma once
// The main window's side of the progress window: it holds at most one CMsgDlg for its owner
// window, opens it, changes its text, moves its bar and closes it. The engine's steps call
// these on the window's thread. A closed window is kept hidden and opened again for the next
// operation: building one costs more than all else the window does for a Write.

#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

class CMsgDlg;
class QWidget;

class ProgressWindowOwner {
public:
    explicit ProgressWindowOwner(QWidget* owner);
    // Releases the progress window, open or kept.
    ~ProgressWindowOwner();
    ProgressWindowOwner(const ProgressWindowOwner&) = delete;
    ProgressWindowOwner& operator=(const ProgressWindowOwner&) = delete;

    // Opens the window when none is open (centred over the owner once, with an empty bar, as a
    // new one); then replaces its text when one is given. An open window is reused as it is:
    // same place, same bar.
    void ShowProgress();
    void ShowProgress(const QString& text);
    // The text of the open window; nothing when none is open.
    void SetProgressText(const QString& text);
    // Blanks the text, then hides the window, kept for the next ShowProgress; nothing when
    // none is open.
    void CloseProgress();

    // The bar of the open window (nothing when none is open). A position takes effect at once
    // (the bar and its accessible value say it); the bar is painted at most once a frame, on a
    // turn of the event loop of its own, so a transfer's step that moves it and sends the next
    // command does not wait for a paint, and only where the moves changed it.
    void SetProgressRange(int lower, int upper);
    void SetProgressPos(int pos);
    // Paints now a position the bar holds and has not painted: for work that keeps the thread
    // from its event loop longer than a frame.
    void PaintNow();

    static constexpr int kFrameMs = 16;

    // The open progress window, null when none.
    CMsgDlg* progressDlg() const { return m_progressDlg.data(); }

private:
    void PaintFrame();

    QWidget* owner_;
    QPointer<CMsgDlg> m_progressDlg;
    QPointer<CMsgDlg> kept_;  // the last operation's window, hidden
    QTimer frame_;            // armed while the bar holds a position not yet painted
    QRect changed_;           // of the bar, what its moves since it was last painted changed
    QElapsedTimer lastPaint_;  // since the bar was last painted
};
