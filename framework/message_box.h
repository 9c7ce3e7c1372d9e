#pragma once
// Message boxes owned by a window (MessageBoxA) or by the application (AfxMessageBox, caption
// = the application's name). Flags and answers are the win:: constants of host_window.h.
// A process-wide hook replaces the real box, so tests answer boxes without a person.
//
// A real box speaks the interface language (its buttons' texts come from the string tables),
// takes the dialog font of that language when one is known (SetMessageBoxFontSource), and is
// at least as wide as its caption needs on a title bar, so a window manager does not cut it.

#include <QFont>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "platform/host_window.h"

class QWidget;

struct MessageBoxRequest {
    enum class Icon { None, Error, Warning, Question, Information };

    QString text;
    QString caption;
    unsigned flags = win::MB_OK;
    QWidget* owner = nullptr;  // may be null (application-owned)

    // MB_YESNOCANCEL: the three buttons' own texts (mnemonics allowed), else Yes, No, Cancel.
    QStringList buttonTexts;
    // When not empty, the box has a Details button that shows this text below the message
    // (a first paragraph, ended by an empty line, above the rest, which scrolls) and a Copy
    // button that puts the message and this text on the clipboard (CopiedText).
    QString details;

    Icon icon() const;     // from flags & MB_ICONMASK
    bool isYesNo() const;  // MB_YESNO; anything else shows a single OK button
    bool isYesNoCancel() const;
};

// Returns the answer (win::IDOK, IDYES, IDNO). An empty hook restores the real box.
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;
// Installs `hook` for the whole process and returns the one it replaces. GUI thread only.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// Shows a box owned by `owner` (null: the active window). Returns IDOK, IDYES or IDNO, and
// for MB_YESNOCANCEL IDCANCEL too (also when the box is closed), with `buttonTexts` on its
// three buttons. With `details`, a single OK button beside Details and Copy.
int MessageBoxA(QWidget* owner, const QString& text, const QString& caption,
                unsigned flags = win::MB_OK, const QStringList& buttonTexts = {},
                const QString& details = {});
// What the Copy button of a box with details puts on the clipboard.
QString CopiedText(const MessageBoxRequest& request);
// The application's box: owned by the active window, with AppName() as caption.
int AfxMessageBox(const QString& text, unsigned flags = win::MB_OK);

// The application's name (platform/app_identity.h), the caption of AfxMessageBox.
QString AppName();

// Where real boxes take their font: the dialog font of the interface language, or null for
// the platform's. The application's DialogFonts sets it (framework/dialog_fonts.h). GUI thread
// only.
using MessageBoxFontSource = std::function<const QFont*()>;
void SetMessageBoxFontSource(MessageBoxFontSource source);

// The width a box needs for `caption` on a title bar: the caption in the title font (bold, as
// window managers often draw it) and room for the window icon and the title bar's buttons.
int MessageBoxCaptionWidth(const QString& caption);

// For tests: while alive, boxes are not shown but recorded and answered from a queue.
// With the queue empty the answer is the box's first button (IDOK or IDYES).
class ScriptedMessageBoxes {
public:
    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes();
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    void Answer(int answer) { answers_.push_back(answer); }
    const std::vector<MessageBoxRequest>& shown() const { return shown_; }
    const MessageBoxRequest& last() const { return shown_.back(); }
    int count() const { return static_cast<int>(shown_.size()); }
    void clear() { shown_.clear(); }

private:
    std::deque<int> answers_;
    std::vector<MessageBoxRequest> shown_;
    MessageBoxHook previous_;
};
