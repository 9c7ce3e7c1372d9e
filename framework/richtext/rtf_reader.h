#pragma once
// A reader for the RTF 1 subset our own documents use: groups, skipped destinations, paragraphs,
// line breaks, tabs, bold/italic/underline, font sizes, alignment, indents, bullet lists, \'hh
// bytes in the document's (or font's) code page and \uN. It writes a formatted QTextDocument.
//
// Two parts: the lexer (rtf_lexer.h) turns the bytes into tokens, and the document builder
// here turns the tokens into the document. It takes its input in pieces of any size: the lexer
// keeps its state between pieces, so a control word or a \'hh escape split across two pieces
// reads the same as in one. Unknown control words are skipped. Malformed input (truncated,
// unbalanced braces, huge numbers, deep nesting, binary junk) never crashes it, and the
// document it writes stays proportional to the input: group depth, control-word length,
// parameters and buffered text are all capped.

#include <QByteArrayView>
#include <cstddef>
#include <memory>

class QTextDocument;

class RtfReader {
public:
    // Clears `doc` and writes into it; `doc` must outlive the reader (or Finish()).
    explicit RtfReader(QTextDocument* doc);
    ~RtfReader();
    RtfReader(const RtfReader&) = delete;
    RtfReader& operator=(const RtfReader&) = delete;

    void Feed(const char* data, size_t size);
    void Feed(QByteArrayView bytes) { Feed(bytes.data(), static_cast<size_t>(bytes.size())); }

    // Ends the input: writes out what is pending and closes open groups. Further Feed calls are
    // ignored.
    void Finish();

    // Convenience: the whole of `rtf` into `doc`.
    static void Read(QByteArrayView rtf, QTextDocument* doc);

    // Groups nested deeper than this are read for their braces only.
    static constexpr int kMaxGroupDepth = 128;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};
