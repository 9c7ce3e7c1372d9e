#include "framework/richtext/rich_text_view.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/richtext/rtf_reader.h"

RichTextView::RichTextView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    // Nothing to type into: Tab moves on to the next control of the dialog.
    setTabChangesFocus(true);
    setFrameShape(QFrame::StyledPanel);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

long RichTextView::StreamIn(const ReadCallback& read, int* error) {
    int failure = 0;
    long total = 0;
    // The document is built apart and swapped in whole, so the view never lays out a half
    // read one; the old document, a child of the view, is deleted by setDocument.
    auto* doc = new QTextDocument(this);
    doc->setDefaultFont(font());
    {
        RtfReader reader(doc);
        std::vector<char> buffer(kStreamBufferSize);
        for (;;) {
            int got = 0;
            const int rc = read ? read(buffer.data(), kStreamBufferSize, &got) : 0;
            if (rc != 0) {
                failure = rc;
                break;
            }
            if (got < 0 || got > kStreamBufferSize) {
                failure = -1;
                break;
            }
            if (got == 0)
                break;
            if (total + got > kMaxStreamBytes) {
                failure = -1;
                break;
            }
            total += got;
            reader.Feed(buffer.data(), static_cast<size_t>(got));
        }
        reader.Finish();
    }
    setDocument(doc);
    moveCursor(QTextCursor::Start);
    verticalScrollBar()->setValue(0);
    if (error)
        *error = failure;
    return total;
}

std::vector<qreal> RichTextView::LineBottoms() const {
    // Large documents are laid out lazily; asking for the last block's place completes it.
    const QTextDocument* doc = document();
    doc->documentLayout()->blockBoundingRect(doc->lastBlock());
    std::vector<qreal> bottoms;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QTextLayout* layout = b.layout();
        if (!b.isVisible() || !layout)
            continue;
        const qreal y0 = layout->position().y();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            bottoms.push_back(y0 + line.y() + line.height());
        }
    }
    return bottoms;
}

int RichTextView::GetLineCount() const {
    return static_cast<int>(LineBottoms().size());
}

int RichTextView::GetFirstVisibleLine() const {
    const int top = verticalScrollBar()->value();
    const std::vector<qreal> bottoms = LineBottoms();
    for (std::size_t i = 0; i < bottoms.size(); ++i) {
        if (bottoms[i] > top)
            return static_cast<int>(i);
    }
    return bottoms.empty() ? 0 : static_cast<int>(bottoms.size()) - 1;
}

int RichTextView::ScrollValueForLine(int index) const {
    if (index <= 0)
        return 0;
    // The view's top goes to the bottom of the line before, so that line is wholly out of
    // view and any spacing above the wanted line stays visible.
    const std::vector<qreal> bottoms = LineBottoms();
    if (static_cast<std::size_t>(index) > bottoms.size())
        return -1;
    return static_cast<int>(std::ceil(bottoms[static_cast<std::size_t>(index) - 1]));
}

void RichTextView::LineScroll(int lines) {
    if (lines == 0)
        return;
    const int count = GetLineCount();
    if (count == 0)
        return;
    const long target =
        std::clamp<long>(static_cast<long>(GetFirstVisibleLine()) + lines, 0, count - 1);
    const int value = ScrollValueForLine(static_cast<int>(target));
    if (value < 0)
        return;
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(std::min(value, bar->maximum()));
}
