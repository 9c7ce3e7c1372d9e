#pragma once
// CMsgDlg: the small modeless window that stands centred over the main window while an
// operation moves the configuration image. One or two centred lines of text and a progress
// bar; no buttons and no close box: the user cannot stop an operation from here, and only its
// owner releases it. Escape does nothing; a window manager that offers a close box all the same
// gets the window hidden, and the operation goes on.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "framework/dialog.h"

namespace Ui {
class ProgressDialog;
}

class QProgressBar;

// The progress bar of a running dialog. Positions outside the range are clamped to it, as the
// device tools' bar does (so "position 0" below a range starting at 32 shows an empty bar).
class CProgressCtrl : public CWnd {
public:
    bool Attach(QWidget* widget) override;
    QProgressBar* bar() const;

    void SetRange(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int pos);  // returns the previous position
    int GetPos() const;
};

// Top-left corner that centres a `dialog` rectangle over `owner` (both window rectangles in
// screen coordinates). Integer halves truncate toward zero, so a dialog larger than its owner
// sticks out by the same amount on both sides, give or take one pixel.
QPoint CentredTopLeft(const QRect& owner, const QRect& dialog);
// Top-left corner of a dialog's frame that centres the frame over `ownerFrame`: the frame is
// the dialog's client size grown by its frame margins (title bar and borders).
QPoint CentredFrameTopLeft(const QRect& ownerFrame, const QSize& clientSize,
                           const QMargins& frameMargins);
// What a window manager adds around `window` (null while it has not framed it, and offscreen).
QMargins FrameMargins(const QWidget* window);

class QLabel;

class CMsgDlg : public CDialogWithUi<Ui::ProgressDialog> {
    Q_OBJECT
public:
    static constexpr int IDD = 132;
    static constexpr int kMessageId = 1030;
    static constexpr int kProgressId = 1123;

    // `owner`: the window to centre over (not owned). No window exists yet.
    explicit CMsgDlg(QWidget* owner);
    ~CMsgDlg() override;

    // Creates the window modeless; it shows at once, centred over the owner. False when it
    // already exists.
    virtual bool Create();
    // Shows again, as Create shows a new one, a window its owner hid when an operation ended:
    // the text given since, an empty bar of the template's range, centred over the owner
    // where it is now.
    void Reopen();

    // Stores the text and shows it at once. A CR LF pair starts the second line.
    void SetMessage(const QString& text);
    const QString& Message() const { return m_message; }

    CProgressCtrl m_progress;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
    // Only the owner ends this window: Escape does nothing; a close request from a window
    // manager that offers one regardless of the hints hides it until the owner releases it.
    void OnCancel() override {}
    void OnClose() override;
    bool event(QEvent* event) override;

private:
    void CentreOverOwner();
    // What a screen reader says for the window and its two lines.
    void SpeakTexts();
    // The fixed size of the message line for the texts of the interface language.
    static QSize MessageRoom(const QLabel& label, int minimumWidth);

    QString m_message;
    QWidget* m_owner;
    // The frame size the window was centred with, while the window manager's real frame is
    // still to come (it frames a window only once it is shown).
    QSize m_placedFrame;
    bool m_framePending = false;
    int m_templateWidth = 0;  // the message line's least width, as the template gives it
};
