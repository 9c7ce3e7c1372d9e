#pragma once
// The rich-text view of the dialogs: read-only, multi-line, bordered, wrapping at the widget's
// width (never a horizontal scroll bar; a vertical one appears when the text is longer than the
// view, as a Linux user expects). Its content arrives as RTF through a read callback, and it
// reports and scrolls by laid-out lines.
//
// Usable in a .ui template as a widget promoted from QTextEdit to RichTextView with the header
// "framework/richtext/rich_text_view.h".

#include <QTextEdit>
#include <functional>
#include <vector>

class RichTextView : public QTextEdit {
    Q_OBJECT
public:
    // Fills at most `size` bytes of `buf` and stores how many in `*got`. Returns 0 to go on;
    // a piece of 0 bytes ends the stream. Any other return value stops the stream as an error.
    using ReadCallback = std::function<int(char* buf, int size, int* got)>;

    // The size of the buffer the view offers the callback for each piece.
    static constexpr int kStreamBufferSize = 4096;
    // A stream longer than this is cut off: a callback that never ends cannot exhaust memory.
    static constexpr long kMaxStreamBytes = 16L * 1024 * 1024;

    explicit RichTextView(QWidget* parent = nullptr);

    // Replaces the content with the RTF document the callback hands over, piece by piece, and
    // shows it from its top. Returns the number of bytes read. `*error` (when given) receives 0,
    // the callback's own nonzero result, or -1 when a piece was larger than the buffer or the
    // stream exceeded kMaxStreamBytes; what was read up to then is shown. document() is a new
    // object afterwards (the old one is deleted).
    long StreamIn(const ReadCallback& read, int* error = nullptr);

    // The index, counted in laid-out lines from 0, of the line at the top of the view (a line
    // partly scrolled out at the top still counts as the first visible one).
    int GetFirstVisibleLine() const;
    // Scrolls by `lines` laid-out lines, down when positive, up when negative; stops at either
    // end.
    void LineScroll(int lines);
    // The number of laid-out lines of the whole document.
    int GetLineCount() const;

private:
    // Top of line `index` in scroll-bar units, or -1 when there is no such line.
    int ScrollValueForLine(int index) const;
    // Bottom edge of every laid-out line, in document coordinates, top to bottom.
    std::vector<qreal> LineBottoms() const;
};
