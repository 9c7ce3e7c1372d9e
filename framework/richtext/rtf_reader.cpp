/*
 * Builds a QTextDocument from the tokens that RtfLexer reports. Text passes through two buffers:
 * raw bytes collect in bytes_, are decoded into run_ with the code page of the current font, and
 * are then inserted at cursor_ in the current character format. A stack of State values follows
 * the braces, and the top one decides both the format and whether text goes to the body, the font
 * table, a list marker or nowhere. Pending text therefore has to be flushed before that top state
 * changes, or it would take on the new format, code page or destination. Paragraph and list
 * formats are applied only when a paragraph ends.
 */
#include "framework/richtext/rtf_reader.h"

#include "framework/richtext/rtf_lexer.h"

#include <QStringDecoder>
#include <QStringList>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextListFormat>
#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Pending bytes and characters are written out in slices of this size, so a document that is
// one long run of text still reads with bounded buffers.
constexpr int kFlushBytes = 4096;
constexpr int kFlushChars = 4096;
// Counted in raw bytes as they stand in the font table, before decoding; bytes beyond this are
// dropped.
constexpr int kMaxFontName = 128;
// Caps the entries of fonts_, so that a file naming endless font numbers cannot grow the map
// without bound.
constexpr size_t kMaxFonts = 1024;
// Only a digit is looked for in a marker, so its first few characters are enough.
constexpr int kMaxMarker = 16;
constexpr int kMaxTwips = 31680;  // 22 inches: the widest page RTF writers produce
constexpr int kMaxUnicodeSkip = 8;
// For example \li720 is half an inch and becomes 720 / 15 = 48 pixels.
constexpr double kTwipsPerPixel = 15.0;  // 1440 twips an inch at 96 pixels an inch

// Where the text of a group goes: into the document, nowhere, into font names, or into the marker
// that decides the kind of list.
enum class Dest { Body, Skip, FontTable, ListMarker };

// What a group saves and restores: character, paragraph and destination state.
struct State {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int halfPoints = 24;  // RTF's default size is 12 pt
    int font = -1;        // -1: the document's default font
    Qt::Alignment align = Qt::AlignLeft;
    int leftIndent = 0;  // twips
    int firstIndent = 0;
    int rightIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int unicodeSkip = 1;
    Dest dest = Dest::Body;

    // Leaves the paragraph fields, unicodeSkip and dest alone: \plain must not turn a skipped
    // group back into body text.
    void ResetCharacter() {
        bold = italic = underline = strike = false;
        halfPoints = 24;
        font = -1;
    }
    void ResetParagraph() {
        align = Qt::AlignLeft;
        leftIndent = firstIndent = rightIndent = spaceBefore = spaceAfter = 0;
    }
};

// One font table entry. The charset is -1 until \fcharset gives one, and CodePageForCharset maps
// that to 0, so the document's code page applies.
struct Font {
    QString name;
    int charset = -1;
};

// What a control word does. Several words share one operation, such as \par, \sect and \page, so
// Word() needs a case for each operation and not for each spelling.
enum class Op {
    Ignore,
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCpg,
    DefaultFont,
    FontTable,
    SkipDest,
    ListMarker,
    Par,
    Line,
    Tab,
    Char,  // a fixed character, given in the table
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    FontSize,
    FontSelect,
    FontCharset,
    Plain,
    Pard,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    LeftIndent,
    FirstIndent,
    RightIndent,
    SpaceBefore,
    SpaceAfter,
    UnicodeSkip,
    Unicode,
};

// `ch` has a meaning for Op::Char only; the other entries leave it 0.
struct WordInfo {
    Op op;
    char16_t ch = 0;
};

// Maps control words to operations, matching case exactly. A word missing here is ignored, but the
// text of its group still reaches the document, so a destination whose content must not show needs
// a SkipDest entry unless it is written with \*. The keys view string literals, which live as long
// as the program, and a lookup with the lexer's view copies nothing.
const std::unordered_map<std::string_view, WordInfo>& Words() {
    static const std::unordered_map<std::string_view, WordInfo> words = {
        {"ansi", {Op::Ansi}},
        {"mac", {Op::Mac}},
        {"pc", {Op::Pc}},
        {"pca", {Op::Pca}},
        {"ansicpg", {Op::AnsiCpg}},
        {"deff", {Op::DefaultFont}},
        {"fonttbl", {Op::FontTable}},
        {"colortbl", {Op::SkipDest}},
        {"stylesheet", {Op::SkipDest}},
        {"info", {Op::SkipDest}},
        {"pict", {Op::SkipDest}},
        {"object", {Op::SkipDest}},
        {"nonshppict", {Op::SkipDest}},
        {"header", {Op::SkipDest}},
        {"headerl", {Op::SkipDest}},
        {"headerr", {Op::SkipDest}},
        {"headerf", {Op::SkipDest}},
        {"footer", {Op::SkipDest}},
        {"footerl", {Op::SkipDest}},
        {"footerr", {Op::SkipDest}},
        {"footerf", {Op::SkipDest}},
        {"footnote", {Op::SkipDest}},
        {"fldinst", {Op::SkipDest}},
        {"filetbl", {Op::SkipDest}},
        {"listtable", {Op::SkipDest}},
        {"listoverridetable", {Op::SkipDest}},
        {"revtbl", {Op::SkipDest}},
        {"rsidtbl", {Op::SkipDest}},
        {"generator", {Op::SkipDest}},
        {"xe", {Op::SkipDest}},
        {"tc", {Op::SkipDest}},
        {"pn", {Op::SkipDest}},
        {"pntxta", {Op::SkipDest}},
        {"pntxtb", {Op::SkipDest}},
        {"themedata", {Op::SkipDest}},
        {"colorschememapping", {Op::SkipDest}},
        {"latentstyles", {Op::SkipDest}},
        {"datastore", {Op::SkipDest}},
        {"pntext", {Op::ListMarker}},
        {"listtext", {Op::ListMarker}},
        {"par", {Op::Par}},
        {"sect", {Op::Par}},
        {"page", {Op::Par}},
        {"line", {Op::Line}},
        {"tab", {Op::Tab}},
        {"bullet", {Op::Char, u'\u2022'}},
        {"emdash", {Op::Char, u'\u2014'}},
        {"endash", {Op::Char, u'\u2013'}},
        {"lquote", {Op::Char, u'\u2018'}},
        {"rquote", {Op::Char, u'\u2019'}},
        {"ldblquote", {Op::Char, u'\u201C'}},
        {"rdblquote", {Op::Char, u'\u201D'}},
        {"emspace", {Op::Char, u'\u2003'}},
        {"enspace", {Op::Char, u'\u2002'}},
        {"b", {Op::Bold}},
        {"i", {Op::Italic}},
        {"ul", {Op::Underline}},
        {"uld", {Op::Underline}},
        {"uldb", {Op::Underline}},
        {"ulw", {Op::Underline}},
        {"ulnone", {Op::UnderlineNone}},
        {"strike", {Op::Strike}},
        {"fs", {Op::FontSize}},
        {"f", {Op::FontSelect}},
        {"fcharset", {Op::FontCharset}},
        {"plain", {Op::Plain}},
        {"pard", {Op::Pard}},
        {"ql", {Op::AlignLeft}},
        {"qc", {Op::AlignCenter}},
        {"qr", {Op::AlignRight}},
        {"qj", {Op::AlignJustify}},
        {"li", {Op::LeftIndent}},
        {"fi", {Op::FirstIndent}},
        {"ri", {Op::RightIndent}},
        {"sb", {Op::SpaceBefore}},
        {"sa", {Op::SpaceAfter}},
        {"uc", {Op::UnicodeSkip}},
        {"u", {Op::Unicode}},
    };
    return words;
}

// The code page a font's character set implies; 0 when it implies none (use the document's).
int CodePageForCharset(int charset) {
    switch (charset) {
        case 0:  // ANSI
        case 2:  // symbol fonts: their bytes read best as Latin
            return 1252;
        case 77:
            return 10000;
        case 128:
            return 932;
        case 129:
            return 949;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 255:
            return 437;
        default:
            return 0;
    }
}

QByteArray CodecName(int codePage) {
    switch (codePage) {
        case 65001:
            return "UTF-8";
        case 10000:
            return "macintosh";
        case 437:
            return "IBM437";
        case 850:
            return "IBM850";
        default:
            // Qt's "CP949" is IBM's code page of that number; "windows-949" is Microsoft's.
            return "windows-" + QByteArray::number(codePage);
    }
}

// Asks Qt by building a decoder for the page, so the answer depends on the codecs this Qt can
// reach.
bool CodePageKnown(int codePage) {
    return QStringDecoder(CodecName(codePage).constData()).isValid();
}

// Takes long long and clamps before narrowing, so the cast cannot change the value.
int ClampInt(long long v, int lo, int hi) {
    return static_cast<int>(std::clamp<long long>(v, lo, hi));
}

}  // namespace

// The document builder: the lexer's tokens into the document.
class RtfReader::Impl final : public RtfLexer::Sink {
public:
    // Giving *this to the lexer here is harmless, as its constructor only stores the reference.
    // The document is emptied before the cursor is made on it, and the state pushed last belongs
    // to no group: it stays at the bottom of the stack so that Cur() is valid even before the
    // first brace.
    explicit Impl(QTextDocument* doc) : doc_(doc), lexer_(*this) {
        doc_->clear();
        // The undo history of a read-only document would only cost memory.
        doc_->setUndoRedoEnabled(false);
        cursor_ = QTextCursor(doc_);
        stack_.reserve(16);
        stack_.emplace_back();
    }

    void Feed(const char* data, size_t size) {
        if (!finished_)
            lexer_.Feed(data, size);
    }

    // Runs once; later calls return at the top. The order matters: the lexer may still deliver a
    // last control word, which can change state or add text, so it finishes before the buffers are
    // flushed and the last paragraph is closed.
    void Finish() {
        if (finished_)
            return;
        lexer_.Finish();
        FlushRun();
        // The input broke off inside the font table: keep the name read so far.
        if (stack_.back().dest == Dest::FontTable)
            CommitFont();
        // A block of length 1 holds only its separator, so it is empty. For "a\par b\par" the
        // third, empty block is removed; for "a\par b" the block with "b" is formatted in the
        // other branch. The first block has nothing before it to merge with, and an empty list
        // item is kept as an item.
        if (cursor_.block().length() == 1 && cursor_.block() != doc_->firstBlock() &&
            !paraIsList_) {
            // The document ended with a paragraph mark: no empty paragraph after it.
            cursor_.deletePreviousChar();
        } else {
            // Text after the last paragraph mark is a paragraph of its own.
            FinishParagraph();
        }
        finished_ = true;
    }

private:
    State& Cur() { return stack_.back(); }

    // ---- the lexer's tokens

    void OnGroupOpen() override { OpenGroup(); }
    void OnGroupClose() override { CloseGroup(); }
    void OnSymbol(char symbol) override { Symbol(static_cast<unsigned char>(symbol)); }
    void OnByte(unsigned char byte) override {
        if (byte == '\t')
            TextChars(QStringView(u"\t"));
        else
            TextByte(byte);
    }
    // An unknown word still counts as one fallback character, because the skip is tested before
    // the lookup.
    void OnWord(std::string_view name, bool hasParam, int param) override {
        if (overflow_ > 0)
            return;
        FlushBytes();
        if (SkipsFallback())
            return;
        const auto it = Words().find(name);
        if (it != Words().end())
            Word(it->second, hasParam, param);
    }

    // Characters of a \uN fallback are dropped: one text byte, \'hh, symbol or word each.
    bool SkipsFallback() {
        if (skipFallback_ > 0) {
            --skipFallback_;
            return true;
        }
        return false;
    }

    // The stack starts with one state outside all groups, so with a cap of 128 the first 128
    // nested groups get a state of their own and the 129th only raises overflow_. While that is
    // above 0, words, symbols and text are ignored. A fallback count does not carry across a brace
    // in either direction.
    void OpenGroup() {
        FlushRun();
        skipFallback_ = 0;
        if (overflow_ > 0 || static_cast<int>(stack_.size()) > kMaxGroupDepth) {
            ++overflow_;  // too deep: the group is read for its braces only
            return;
        }
        // The group starts with a copy of the state around it; its changes vanish when the copy is
        // popped.
        stack_.push_back(stack_.back());
    }

    void CloseGroup() {
        // Must come before the pop: in "{\b x}" the "x" is still pending here and needs the bold
        // state of the closing group.
        FlushRun();
        skipFallback_ = 0;
        // Groups beyond the cap close first, as they are the innermost; only when none is left
        // does a brace pop a real state.
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        // The bottom state is never popped, so stack_.back() stays valid whatever the braces do.
        if (stack_.size() <= 1)
            return;  // an unbalanced brace
        // Read before the pop, which may bring back another destination. An entry written without
        // its closing ';' is committed at the brace instead, and once the table itself is left no
        // entry stays open.
        const bool fontTable = Cur().dest == Dest::FontTable;
        stack_.pop_back();
        if (fontTable) {
            CommitFont();
            if (Cur().dest != Dest::FontTable)
                fontEntry_ = -1;
        }
    }

    // By the time TextByte() is reached below, the fallback count is 0, so its own test does not
    // drop a second character.
    void Symbol(unsigned char c) {
        if (overflow_ > 0)
            return;
        FlushBytes();
        if (SkipsFallback())
            return;
        switch (c) {
            case '\\':
            case '{':
            case '}':
                TextByte(c);
                break;
            case '~':
                TextChars(QStringView(u"\u00A0"));
                break;
            case '-':
                TextChars(QStringView(u"\u00AD"));
                break;
            case '_':
                TextChars(QStringView(u"\u2011"));
                break;
            case '*':
                // Ignorable destination. Never the outermost group: that would drop everything.
                if (stack_.size() > 2) {
                    FlushRun();
                    Cur().dest = Dest::Skip;
                }
                break;
            case '\n':  // a backslash before a line end
                FlushRun();
                EndParagraph();
                break;
            default:
                break;
        }
    }

    // Works in two passes. The first switch handles operations that add text or belong to the font
    // table and returns without writing out the run, so "a\emdash b" stays one insertion. The rest
    // fall through to FlushRun() and the second switch. The reference `s` stays valid throughout,
    // since nothing called here pushes or pops a state.
    void Word(const WordInfo& info, bool has, int value) {
        State& s = Cur();
        // A toggle is on without a parameter and off only with 0: \b and \b1 switch bold on, \b0
        // switches it off.
        const bool on = !has || value != 0;
        switch (info.op) {
            case Op::Ignore:
                return;
            case Op::Line:
                TextChars(QStringView(u"\u2028"));
                return;
            case Op::Tab:
                TextChars(QStringView(u"\t"));
                return;
            case Op::Char:
                TextChars(QStringView(&info.ch, 1));
                return;
            case Op::Unicode: {
                long long code = has ? value : 0;
                if (code < 0)
                    code += 65536;  // written as a signed 16-bit number
                if (code >= 0x20 && code <= 0xFFFF) {
                    const auto ch = static_cast<char16_t>(code);
                    TextChars(QStringView(&ch, 1));
                }
                // Set even when the character was rejected or the destination takes no text, so
                // that the fallback is still dropped.
                skipFallback_ = s.unicodeSkip;
                return;
            }
            case Op::FontSelect:
                // Inside the font table \fN opens entry N instead of selecting a font. The
                // previous entry is committed first, in case its name had no ';'. Elsewhere the
                // word goes on to the second switch.
                if (s.dest == Dest::FontTable) {
                    CommitFont();
                    fontEntry_ = has ? std::max(0, value) : 0;
                    fontName_.clear();
                    return;
                }
                break;
            case Op::FontCharset:
                // Needs an open entry, so \fcharset counts only after its \fN.
                if (s.dest == Dest::FontTable && fontEntry_ >= 0 && HasRoomFor(fontEntry_))
                    fonts_[fontEntry_].charset = value;
                return;
            default:
                break;
        }

        // Everything below changes the state the pending text was read in.
        FlushRun();
        switch (info.op) {
            case Op::Ansi:
                docCodePage_ = 1252;
                break;
            case Op::Mac:
                docCodePage_ = 10000;
                break;
            case Op::Pc:
                docCodePage_ = 437;
                break;
            case Op::Pca:
                docCodePage_ = 850;
                break;
            case Op::AnsiCpg:
                // A page Qt cannot decode leaves the earlier choice in force, 1252 if there was
                // none.
                if (has && value > 0 && CodePageKnown(value))
                    docCodePage_ = value;
                break;
            case Op::DefaultFont:
                defaultFont_ = has ? std::max(0, value) : 0;
                break;
            case Op::FontTable:
                s.dest = Dest::FontTable;
                fontEntry_ = -1;
                fontName_.clear();
                break;
            case Op::SkipDest:
                s.dest = Dest::Skip;
                break;
            case Op::ListMarker:
                // Only from the body, so a marker inside a skipped group does not make the
                // paragraph a list item. The flag lives outside the group state because it must
                // outlast the marker's group; FinishParagraph() clears it.
                if (s.dest == Dest::Body) {
                    s.dest = Dest::ListMarker;
                    paraIsList_ = true;
                }
                break;
            case Op::Par:
                // A paragraph mark in a skipped group, the font table or a marker must not split
                // the body.
                if (s.dest == Dest::Body)
                    EndParagraph();
                break;
            case Op::Bold:
                s.bold = on;
                break;
            case Op::Italic:
                s.italic = on;
                break;
            case Op::Underline:
                s.underline = on;
                break;
            case Op::UnderlineNone:
                s.underline = false;
                break;
            case Op::Strike:
                s.strike = on;
                break;
            case Op::FontSize:
                // In half points, so the range is 1 to 1638 pt; \fs0 gives 1 pt, and \fs alone
                // gives 12 pt.
                s.halfPoints = has ? ClampInt(value, 2, 3276) : 24;
                break;
            case Op::FontSelect:
                s.font = has ? std::max(0, value) : 0;
                break;
            case Op::Plain:
                s.ResetCharacter();
                break;
            case Op::Pard:
                s.ResetParagraph();
                break;
            case Op::AlignLeft:
                s.align = Qt::AlignLeft;
                break;
            case Op::AlignCenter:
                s.align = Qt::AlignHCenter;
                break;
            case Op::AlignRight:
                s.align = Qt::AlignRight;
                break;
            case Op::AlignJustify:
                s.align = Qt::AlignJustify;
                break;
            case Op::LeftIndent:
                s.leftIndent = ClampInt(value, -kMaxTwips, kMaxTwips);
                break;
            case Op::FirstIndent:
                s.firstIndent = ClampInt(value, -kMaxTwips, kMaxTwips);
                break;
            case Op::RightIndent:
                s.rightIndent = ClampInt(value, -kMaxTwips, kMaxTwips);
                break;
            case Op::SpaceBefore:
                s.spaceBefore = ClampInt(value, 0, kMaxTwips);
                break;
            case Op::SpaceAfter:
                s.spaceAfter = ClampInt(value, 0, kMaxTwips);
                break;
            case Op::UnicodeSkip:
                s.unicodeSkip = has ? ClampInt(value, 0, kMaxUnicodeSkip) : 1;
                break;
            default:
                break;
        }
    }

    // A font already in the map can always be updated; the cap only stops new ones.
    bool HasRoomFor(int font) const { return fonts_.count(font) || fonts_.size() < kMaxFonts; }

    // A byte of text, literal or \'hh: collected, so that multi-byte characters decode whole.
    void TextByte(unsigned char c) {
        if (overflow_ > 0)
            return;
        if (SkipsFallback())
            return;
        const State& s = Cur();
        switch (s.dest) {
            case Dest::Skip:
                return;
            case Dest::FontTable:
                // Name bytes bypass bytes_ and stay raw in fontName_, as they are decoded with the
                // character set of the entry and not that of the current text font.
                if (c == ';') {
                    CommitFont();
                } else if (fontEntry_ >= 0 && fontName_.size() < kMaxFontName) {
                    fontName_.append(static_cast<char>(c));
                }
                return;
            case Dest::Body:
            case Dest::ListMarker:
                if (c < 0x20)
                    return;  // control bytes are never text
                bytes_.append(static_cast<char>(c));
                if (bytes_.size() >= kFlushBytes)
                    FlushBytes();
                return;
        }
    }

    // For characters that need no decoding. Collected bytes are decoded first to keep the order:
    // in "a", tab, "b" the "a" is still in bytes_ when the tab comes.
    void TextChars(QStringView chars) {
        if (overflow_ > 0)
            return;
        FlushBytes();
        const Dest d = Cur().dest;
        if (d != Dest::Body && d != Dest::ListMarker)
            return;
        run_.append(chars);
        if (run_.size() >= kFlushChars)
            FlushRun();
    }

    // The selected font decides, or the default font when none is selected. If its character set
    // implies no page, or the font is not in the table, the document's page is used.
    int EffectiveCodePage() const {
        const int font = stack_.back().font >= 0 ? stack_.back().font : defaultFont_;
        const auto it = fonts_.find(font);
        if (it != fonts_.end()) {
            const int cp = CodePageForCharset(it->second.charset);
            if (cp != 0)
                return cp;
        }
        return docCodePage_;
    }

    // One decoder is kept while the page stays the same, because it may hold half a character: if
    // a slice ends after 0xC7 in page 949, the 0xD1 that opens the next slice completes it.
    QStringDecoder& Decoder(int codePage) {
        if (!decoder_ || decoderCodePage_ != codePage) {
            decoder_.emplace(CodecName(codePage).constData());
            // Without a codec for the page, Latin-1 still turns each byte into a character. The
            // requested page is remembered all the same, so the failed lookup is not repeated at
            // each flush.
            if (!decoder_->isValid())
                decoder_.emplace(QStringConverter::Latin1);
            decoderCodePage_ = codePage;
        }
        return *decoder_;
    }

    // Decodes the collected bytes into the pending run. The decoder keeps an unfinished
    // multi-byte character for the next call.
    void FlushBytes() {
        if (bytes_.isEmpty())
            return;
        QString text = Decoder(EffectiveCodePage()).decode(bytes_);
        bytes_.clear();
        text.removeIf([](QChar ch) { return ch.unicode() < 0x20 && ch != u'\t'; });
        run_.append(text);
        // FlushRun() calls back into FlushBytes(), but bytes_ is already empty by then, so the
        // recursion ends at once.
        if (run_.size() >= kFlushChars)
            FlushRun();
    }

    // Sends the run to the destination of the current state and empties it in every case, so text
    // can never leak into a later destination.
    void FlushRun() {
        FlushBytes();
        if (run_.isEmpty())
            return;
        switch (Cur().dest) {
            case Dest::Body:
                cursor_.insertText(run_, CharFormat(Cur()));
                break;
            case Dest::ListMarker:
                // marker_ never grows past kMaxMarker, so the count passed to left() is at least
                // 0.
                marker_.append(run_.left(kMaxMarker - marker_.size()));
                break;
            default:
                break;
        }
        run_.clear();
    }

    QTextCharFormat CharFormat(const State& s) const {
        QTextCharFormat f;
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        f.setFontStrikeOut(s.strike);
        // Half points keep odd sizes exact: \fs25 is 12.5 pt.
        f.setFontPointSize(s.halfPoints / 2.0);
        // With no font selected and no \deff the key is -1, which is never in the map, so no
        // family is set and the document's default font applies.
        const auto it = fonts_.find(s.font >= 0 ? s.font : defaultFont_);
        if (it != fonts_.end() && !it->second.name.isEmpty()) {
            QStringList families{it->second.name};
            // Hangul faces named by Korean documents are rarely installed here; this one is.
            if (it->second.charset == 129)
                families << QStringLiteral("NanumGothic");
            f.setFontFamilies(families);
        }
        return f;
    }

    // Does nothing but clear the name when no entry is open or the name is empty, so it can run at
    // ';', at the next \fN and at the closing brace without harm. Decoding waits until here so
    // that a \fcharset read before the name is known.
    void CommitFont() {
        if (fontEntry_ < 0 || fontName_.isEmpty()) {
            fontName_.clear();
            return;
        }
        if (HasRoomFor(fontEntry_)) {
            Font& font = fonts_[fontEntry_];
            int cp = CodePageForCharset(font.charset);
            if (cp == 0)
                cp = docCodePage_;
            // A decoder of its own leaves decoder_, and any half character of body text it holds,
            // untouched.
            QStringDecoder decoder(CodecName(cp).constData());
            QString name =
                decoder.isValid() ? decoder.decode(fontName_) : QString::fromLatin1(fontName_);
            font.name = name.trimmed();
        }
        fontName_.clear();
    }

    // The paragraph's format is the one in force at its paragraph mark.
    void FinishParagraph() {
        FlushRun();
        const State& s = Cur();
        QTextBlockFormat bf;
        bf.setAlignment(s.align);
        bf.setTopMargin(s.spaceBefore / kTwipsPerPixel);
        bf.setBottomMargin(s.spaceAfter / kTwipsPerPixel);
        bf.setRightMargin(std::max(0, s.rightIndent) / kTwipsPerPixel);
        // Margins are kept from going negative, but the first-line indent may be: \li720\fi-360
        // gives a left margin of 48 and an indent of -24, a hanging first line. List items skip
        // both, as the indent of the list places them.
        if (!paraIsList_) {
            bf.setLeftMargin(std::max(0, s.leftIndent) / kTwipsPerPixel);
            bf.setTextIndent(s.firstIndent / kTwipsPerPixel);
        }
        // Comes before the list step because it replaces the whole block format, and list
        // membership is part of that format.
        cursor_.setBlockFormat(bf);
        if (paraIsList_) {
            // A digit anywhere in the marker means a numbered list: "1." gives decimal, a bullet
            // character gives a disc. The marker text itself is not inserted, as the QTextList
            // draws its own.
            const QTextListFormat::Style style =
                std::any_of(marker_.begin(), marker_.end(), [](QChar ch) { return ch.isDigit(); })
                    ? QTextListFormat::ListDecimal
                    : QTextListFormat::ListDisc;
            // Neighbouring items of the same kind join one list, so their numbers run on. A change
            // of kind starts a new list, and so does a plain paragraph in between, which resets
            // list_.
            if (list_ && list_->format().style() == style) {
                list_->add(cursor_.block());
            } else {
                QTextListFormat lf;
                lf.setStyle(style);
                lf.setIndent(1);
                list_ = cursor_.createList(lf);
            }
        } else {
            list_ = nullptr;
        }
        paraIsList_ = false;
        marker_.clear();
    }

    void EndParagraph() {
        FinishParagraph();
        // The empty format keeps the new block from inheriting alignment, margins or list
        // membership; it gets its own format when it ends.
        cursor_.insertBlock(QTextBlockFormat());
    }

    QTextDocument* doc_;
    QTextCursor cursor_;
    std::vector<State> stack_;
    int overflow_ = 0;  // open groups beyond the depth cap
    bool finished_ = false;

    RtfLexer lexer_;
    int skipFallback_ = 0;

    int docCodePage_ = 1252;
    int defaultFont_ = -1;
    std::map<int, Font> fonts_;
    // The font number being defined, or -1 when no entry is open.
    int fontEntry_ = -1;
    QByteArray fontName_;

    QByteArray bytes_;
    std::optional<QStringDecoder> decoder_;
    int decoderCodePage_ = -1;
    QString run_;

    bool paraIsList_ = false;
    QString marker_;
    // Owned by the document; null when the last finished paragraph was not a list item.
    QTextList* list_ = nullptr;
};

RtfReader::RtfReader(QTextDocument* doc) : impl_(std::make_unique<Impl>(doc)) {}

// Finishes a reader that was dropped without Finish(), so the document has to be alive here even
// then. After an explicit Finish() the call returns at once.
RtfReader::~RtfReader() {
    impl_->Finish();
}

void RtfReader::Feed(const char* data, size_t size) {
    impl_->Feed(data, size);
}

void RtfReader::Finish() {
    impl_->Finish();
}

void RtfReader::Read(QByteArrayView rtf, QTextDocument* doc) {
    RtfReader reader(doc);
    reader.Feed(rtf);
    reader.Finish();
}
