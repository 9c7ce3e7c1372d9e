// The RTF reader: our own documents, decoding, formatting, lists, piece boundaries and
// malformed input.

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include "framework/richtext/rtf_reader.h"
#include "resources/rallyconf_resources.h"

namespace {

// The document's text with one '\n' between paragraphs and every other character as read
// (no-break spaces and line separators stay what they are).
QString Text(const QTextDocument& doc) {
    // toRawText is needed here: toPlainText would turn no-break spaces into plain ones and line
    // separators into '\n', and the decoding rows compare for exactly those characters.
    QString s = doc.toRawText();
    s.replace(QChar::ParagraphSeparator, u'\n');
    return s;
}

QString ReadText(const QByteArray& rtf) {
    QTextDocument doc;
    RtfReader::Read(rtf, &doc);
    return Text(doc);
}

// The format of the first character of `probe` in `doc`.
QTextCharFormat FormatOf(const QTextDocument& doc, const QString& probe) {
    // QTextDocument::find searches within single blocks, so a probe must lie inside one paragraph.
    const QTextCursor found = doc.find(probe, 0, QTextDocument::FindCaseSensitively);
    // A probe that is not found gives a default format, which looks like unformatted text. A test
    // that expects formatting to be absent therefore has to make sure by other means that the
    // probe exists.
    if (found.isNull())
        return {};
    QTextCursor c(const_cast<QTextDocument*>(&doc));
    // charFormat() describes the character before the cursor, so the cursor goes one past the
    // start of the match. Placed at the start itself, it would report the preceding character's
    // format when the probe is in mid-paragraph.
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

// Matches the whole paragraph text and returns the first hit. With no match the block is invalid
// and its textList() is null, so a check that a paragraph is in no list proves something only if
// the paragraph is known to exist.
QTextBlock BlockWith(const QTextDocument& doc, const QString& text) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.text() == text)
            return b;
    }
    return {};
}

// Gives an empty string when the file cannot be opened, for instance because RALLYCONF_SOURCE_DIR
// is not set; the caller must check for that, or it would walk over no lines and find nothing
// wrong.
QString SourceText(const QString& lang) {
    QFile f(qEnvironmentVariable("RALLYCONF_SOURCE_DIR") + "/scripts/disclaimer/" + lang + ".txt");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QString WithoutMarkup(QString s) {
    s.remove(QStringLiteral("**"));
    // The pattern is lazy, so two emphasised words on one line are unwrapped separately: "_a_ and
    // _b_" becomes "a and b". The double asterisks are already gone by then.
    s.replace(QRegularExpression(QStringLiteral("_(.+?)_")), QStringLiteral("\\1"));
    return s.trimmed();
}

// Lets a paragraph that holds no-break spaces match a source line typed with ordinary ones. The
// argument is a copy, so the caller's string is unchanged.
QString SpacesPlain(QString s) {
    return s.replace(QChar::Nbsp, u' ');
}

}  // namespace

// Qt Test pairs a slot with the slot of the same name plus "_data" and runs it once per row, so
// renaming one of a pair means renaming both. Tests without such a partner run once.
class RtfReaderTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test function, so it runs ahead of every
    // LoadDisclaimer call.
    void initTestCase() { InitRallyconfResources(); }

    void ownDocuments_data();
    void ownDocuments();
    void decoding_data();
    void decoding();
    void characterFormat_data();
    void characterFormat();
    void paragraphFormat_data();
    void paragraphFormat();
    void lists();
    void piecesGiveTheSameDocument_data();
    void piecesGiveTheSameDocument();
    void everySplitPoint();
    void malformed_data();
    void malformed();
};

// The index goes to LoadDisclaimer and the language picks the source text file, so both must mean
// the same document. The bold and italic phrases are looked up with FormatOf and must each stand
// within one paragraph.
void RtfReaderTest::ownDocuments_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("phrases");
    QTest::addColumn<QString>("bold");
    QTest::addColumn<QString>("italic");

    QTest::newRow("Korean") << 0 << "ko" << QStringLiteral("면책 조항")
                            << QStringList{QStringLiteral("면책"),
                                           QStringLiteral("군사용"),
                                           QStringLiteral("엘리베이터 및 승강기"),
                                           QStringLiteral("감사합니다"),
                                           "Quilmark Systems",
                                           "support@quilmark.example"}
                            << QStringLiteral("설계되거나 허가되지 않았습니다")
                            << QStringLiteral("상품성");
    QTest::newRow("English") << 1 << "en"
                             << "EXEMPTION FROM LIABILITY"
                             << QStringList{"lost profit", "military applications;",
                                            "refund of the purchase price",
                                            "Thank you for choosing Quilmark Systems products.",
                                            "+1 555 0142"}
                             << "neither designed nor authorised"
                             << "merchantability";
    // The accented letters have no code in code page 949, which the test requires in every
    // document's header, so these phrases cannot come out of bytes decoded with that code page
    // alone.
    QTest::newRow("French") << 2 << "fr"
                            << QStringLiteral("AVERTISSEMENT ET LIMITATION DE RESPONSABILITÉ")
                            << QStringList{QStringLiteral("de +10\u00A0°C à +40\u00A0°C"),
                                           QStringLiteral("qu’elle soit exempte d’erreurs"),
                                           QStringLiteral("Élimination des équipements usagés"),
                                           QStringLiteral("testé avant son expédition"),
                                           QStringLiteral("Merci d’avoir choisi"),
                                           QStringLiteral("Tél. +1 555 0142")}
                            << QStringLiteral("exclusivement à un usage en intérieur")
                            << QStringLiteral("poubelle barrée");
}

// Our three documents read completely: text, heading, emphasis and bullets come out, and no
// markup, no undecoded byte and nothing of the skipped tables shows.
void RtfReaderTest::ownDocuments() {
    QFETCH(int, index);
    QFETCH(QString, lang);
    QFETCH(QString, heading);
    QFETCH(QStringList, phrases);
    QFETCH(QString, bold);
    QFETCH(QString, italic);

    const QByteArray rtf = LoadDisclaimer(index);
    // These two checks keep the test meaningful: if a document no longer had this header or a font
    // table, the later search for leaked table text would pass without proving anything.
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg949"));
    QVERIFY(rtf.contains("\\fonttbl"));
    QTextDocument doc;
    RtfReader::Read(rtf, &doc);
    const QString text = Text(doc);

    for (const QString& phrase : phrases)
        QVERIFY2(text.contains(phrase), qPrintable(phrase));
    // The comparison is case-sensitive, so the info title is told apart from the English heading,
    // which has the same words in capitals. "Arial" would show if the text of a font table leaked
    // into the document.
    for (const char* markup : {"\\", "{", "}", "fonttbl", "ansicpg", "Arial", "generator",
                               "Exemption from liability" /* the info title */})
        QVERIFY2(!text.contains(QLatin1String(markup)), markup);
    for (QChar ch : text) {
        QVERIFY2(ch != QChar::ReplacementCharacter, "undecodable bytes");
        QVERIFY(ch.unicode() >= 0x20 || ch == u'\n' || ch == u'\t');
    }

    const QTextBlock first = doc.firstBlock();
    QCOMPARE(first.text(), heading);
    // The mask drops the vertical alignment bits, so that only the horizontal alignment is
    // compared.
    QCOMPARE(int(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask),
             int(Qt::AlignHCenter));
    const QTextCharFormat headingFormat = FormatOf(doc, heading);
    const QTextCharFormat boldFormat = FormatOf(doc, bold);
    QCOMPARE(headingFormat.fontWeight(), QFont::Bold);
    // The bold phrase stands in for body text here: the heading must be larger than it, whatever
    // the actual sizes are.
    QVERIFY(headingFormat.fontPointSize() > boldFormat.fontPointSize());
    QCOMPARE(boldFormat.fontWeight(), QFont::Bold);
    QVERIFY(FormatOf(doc, italic).fontItalic());
    // An italic phrase that is also bold would mean that an earlier bold run was not ended.
    QVERIFY(!FormatOf(doc, italic).font().bold());

    // Every heading and bullet item of the source text is a paragraph of its own, the items
    // in one bulleted list.
    const QString source = SourceText(lang);
    QVERIFY(!source.isEmpty());
    QTextList* list = nullptr;
    int items = 0;
    for (const QString& line : source.split(u'\n')) {
        // The blank after the asterisk matters: a line that opens with bold text starts with "**"
        // and is not taken for a bullet.
        if (line.startsWith(QLatin1String("* "))) {
            QTextBlock b;
            // The block is declared outside the loop so that it survives the break. When no
            // paragraph matches, the loop leaves it invalid, and the next check names the source
            // line that is missing.
            for (b = doc.begin(); b.isValid(); b = b.next()) {
                if (SpacesPlain(b.text()) == WithoutMarkup(line.mid(2)))
                    break;
            }
            QVERIFY2(b.isValid(), qPrintable(line));
            QVERIFY(b.textList());
            QCOMPARE(b.textList()->format().style(), QTextListFormat::ListDisc);
            // The first bullet fixes the list and each later one must return the same QTextList
            // object. Separate lists that merely look alike would fail.
            if (list)
                QCOMPARE(b.textList(), list);
            list = b.textList();
            ++items;
        } else if (line.startsWith(QLatin1String("## "))) {
            const QTextBlock b = BlockWith(doc, WithoutMarkup(line.mid(3)));
            QVERIFY2(b.isValid(), qPrintable(line));
            QVERIFY(!b.textList());
        }
    }
    // The first count says that nine source bullets were found, the second that the list holds no
    // further paragraphs. The order matters: with no bullets at all the list pointer is null, and
    // the failing first comparison returns before it is used.
    QCOMPARE(items, 9);
    QCOMPARE(list->count(), 9);
}

void RtfReaderTest::decoding_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    // Four escapes give two characters: b8 e9 is the first and c3 a5 the second. Decoding each
    // escape separately would break both pairs. The blank after 949 ends the control word and is
    // not text.
    QTest::newRow("949 bytes decode together")
        << QByteArray("{\\rtf1\\ansi\\ansicpg949 \\'b8\\'e9\\'c3\\'a5}") << QStringLiteral("면책");
    // The trail byte 0x63 is an ordinary letter c in the source, so a lead byte from an escape has
    // to be held until the following literal byte is seen.
    QTest::newRow("949 lead byte escaped, trail byte literal")
        << QByteArray("{\\rtf1\\ansi\\ansicpg949 \\'8cc}") << QStringLiteral("똠");
    // Bytes 93 and 94 are curly quotes in 1252 but control characters in Latin-1, so this row
    // tells the two apart.
    QTest::newRow("1252 without a code page")
        << QByteArray("{\\rtf1 caf\\'e9 \\'93q\\'94}") << QStringLiteral("café “q”");
    QTest::newRow("raw high bytes")
        << QByteArray("{\\rtf1\\ansi\\ansicpg949 \xb8\xe9}") << QStringLiteral("면");
    // Font 1 has character set 129 and is decoded as 949, font 0 has character set 0 and is
    // decoded as 1252. The table's definitions must take effect although its text, including the
    // escaped font name, stays hidden.
    QTest::newRow("font character set picks the code page")
        << QByteArray(
               "{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fcharset0 Arial;}"
               "{\\f1\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}}\\f1\\'b8\\'e9\\f0 caf\\'e9}")
        << QStringLiteral("면café");
    QTest::newRow("unknown code page keeps 1252")
        << QByteArray("{\\rtf1\\ansi\\ansicpg4242 caf\\'e9}") << QStringLiteral("café");
    QTest::newRow("unicode skips one fallback")
        << QByteArray("{\\rtf1\\ansi\\ansicpg949 \\u233\\'e9t\\u233 e}") << QStringLiteral("été");
    // A negative parameter has 65536 added: -3972 gives 61564, which is F07C, and -20 gives 65516,
    // which is FFEC. Each question mark is the skipped fallback.
    QTest::newRow("unicode negative is 16-bit")
        << QByteArray("{\\rtf1 \\u-3972?\\u-20?}") << QStringLiteral("\uF07C\uFFEC");
    // An escape counts as one fallback character, not four, so \'e9 and \'41 use up the two and x
    // is text.
    QTest::newRow("uc2 skips two")
        << QByteArray("{\\rtf1\\uc2\\u233\\'e9\\'41x}") << QStringLiteral("éx");
    QTest::newRow("uc0 skips none") << QByteArray("{\\rtf1\\uc0\\u233 x}") << QStringLiteral("éx");
    // Inside the group nothing is skipped and a stays. After the closing brace the count is one
    // again, so b is dropped and c stays.
    QTest::newRow("uc is scoped to its group")
        << QByteArray("{\\rtf1{\\uc0 \\u233 a}\\u233 bc}") << QStringLiteral("éaéc");
    // A count of four would swallow x and y as well; the opening brace cancels what is left of it.
    QTest::newRow("a brace ends the fallback")
        << QByteArray("{\\rtf1\\uc4\\u233{}xy}") << QStringLiteral("éxy");
    QTest::newRow("escaped braces and backslash")
        << QByteArray("{\\rtf1 a\\{b\\}c\\\\d}") << QStringLiteral("a{b}c\\d");
    QTest::newRow("special symbols") << QByteArray("{\\rtf1 a\\~b\\_c\\-d\\bullet\\emdash}")
                                     << QStringLiteral("a\u00A0b\u2011c\u00ADd\u2022\u2014");
    // \line gives U+2028 and stays inside the paragraph, while a backslash before a line end
    // starts a new paragraph as \par does.
    QTest::newRow("par, line, tab, backslash-newline")
        << QByteArray("{\\rtf1 a\\par b\\line c\\tab d\\\ne}")
        << QStringLiteral("a\nb\u2028c\td\ne");
    // The line end after \b also ends the control word; if it were dropped earlier, the word would
    // be read as "bef" and the text lost.
    QTest::newRow("line ends in the source are not text")
        << QByteArray("{\\rtf1 ab\r\ncd\\b\r\nef}") << QStringLiteral("abcdef");
    // In the last word the digits end the name and x ends the number, so x is text without any
    // blank before it.
    QTest::newRow("unknown words are skipped with their delimiter")
        << QByteArray("{\\rtf1 a\\foo b\\bar123 c\\zz-5 d\\qq99x}") << QStringLiteral("abcdx");
    QTest::newRow("destinations are skipped")
        << QByteArray(
               "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red1\\green2\\blue3;}"
               "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}"
               "{\\*\\unknowndest hidden{\\b nested}}{\\*\\generator G;}"
               "{\\header H}{\\pict\\pngblip 89504e47}shown}")
        << QStringLiteral("shown");
    // The three bytes after the delimiter are "}}{" and must not be counted as braces. Then abc is
    // still picture data, the next brace closes the picture, and "shown" is text.
    QTest::newRow("binary data may hold braces")
        << QByteArray("{\\rtf1 {\\pict\\bin3 }}{abc}shown}") << QStringLiteral("shown");
    // The length is given because the literal contains a NUL, where the constructor would
    // otherwise stop. It must be adjusted whenever this literal changes.
    QTest::newRow("NUL and control bytes are no text")
        << QByteArray("{\\rtf1 a\0\x01\x1f\\'00\\'07b}", 21) << QStringLiteral("ab");
    QTest::newRow("trailing paragraph mark adds no paragraph")
        << QByteArray("{\\rtf1 a\\par b\\par }") << QStringLiteral("a\nb");
}

void RtfReaderTest::decoding() {
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QCOMPARE(ReadText(rtf), text);
}

void RtfReaderTest::characterFormat_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<double>("points");

    // One input serves six rows. Each probe letter occurs once in the text: the capitals stand
    // inside a format, the small letters after it has been switched off.
    const QByteArray toggles("{\\rtf1 a\\b B\\b0 c\\i I\\i0 d\\ul U\\ulnone e\\ul V\\ul0 f}");
    QTest::newRow("b") << toggles << "B" << true << false << false << 12.0;
    QTest::newRow("b0") << toggles << "c" << false << false << false << 12.0;
    QTest::newRow("i") << toggles << "I" << false << true << false << 12.0;
    QTest::newRow("ul") << toggles << "U" << false << false << true << 12.0;
    QTest::newRow("ulnone") << toggles << "e" << false << false << false << 12.0;
    QTest::newRow("ul0") << toggles << "f" << false << false << false << 12.0;
    // Sizes are in half-points, so 36 gives 18 points within the group and 20 gives 10 points
    // after it.
    const QByteArray groups("{\\rtf1\\fs20 {\\b\\i\\fs36 G}n}");
    QTest::newRow("group sets") << groups << "G" << true << true << false << 18.0;
    QTest::newRow("group restores") << groups << "n" << false << false << false << 10.0;
    // The size returns to the default of 12 points as well, not to the 20 points set before.
    QTest::newRow("plain resets") << QByteArray("{\\rtf1\\b\\i\\ul\\fs40 x\\plain y}") << "y"
                                  << false << false << false << 12.0;
    // The number does not fit in 32 bits; it must end at the upper limit and not wrap to some
    // small or negative size.
    QTest::newRow("huge size is capped") << QByteArray("{\\rtf1\\fs99999999999999999 h}") << "h"
                                         << false << false << false << 1638.0;
    QTest::newRow("negative size is capped")
        << QByteArray("{\\rtf1\\fs-5 h}") << "h" << false << false << false << 1.0;
}

void RtfReaderTest::characterFormat() {
    QFETCH(QByteArray, rtf);
    QFETCH(QString, probe);
    QTextDocument doc;
    RtfReader::Read(rtf, &doc);
    // FormatOf returns a default format for a missing probe, so this check reports lost text as
    // such and not as wrong formatting.
    QVERIFY(!doc.find(probe, 0, QTextDocument::FindCaseSensitively).isNull());
    const QTextCharFormat f = FormatOf(doc, probe);
    QTEST(f.fontWeight() == QFont::Bold, "bold");
    QTEST(f.fontItalic(), "italic");
    QTEST(f.fontUnderline(), "underline");
    QTEST(f.fontPointSize(), "points");
}

void RtfReaderTest::paragraphFormat_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("align");
    QTest::addColumn<double>("leftMargin");
    QTest::addColumn<double>("textIndent");

    QTest::newRow("qc") << QByteArray("{\\rtf1\\qc x\\par}") << int(Qt::AlignHCenter) << 0.0 << 0.0;
    QTest::newRow("qr") << QByteArray("{\\rtf1\\qr x\\par}") << int(Qt::AlignRight) << 0.0 << 0.0;
    QTest::newRow("qj") << QByteArray("{\\rtf1\\qj x\\par}") << int(Qt::AlignJustify) << 0.0 << 0.0;
    // Both the alignment and the indent set before \pard must be gone, so the left margin is 0 and
    // not 48.
    QTest::newRow("pard resets") << QByteArray("{\\rtf1\\qc\\li720\\pard x\\par}")
                                 << int(Qt::AlignLeft) << 0.0 << 0.0;
    // The alignment comes after the text but before \par, so the state at the paragraph mark has
    // to apply to the whole paragraph.
    QTest::newRow("format at the paragraph mark counts")
        << QByteArray("{\\rtf1 x\\qr\\par}") << int(Qt::AlignRight) << 0.0 << 0.0;
    // Fifteen twips make one unit of margin: 720 gives 48 and -360 gives -24.
    QTest::newRow("indents in twips")
        << QByteArray("{\\rtf1\\li720\\fi-360 x\\par}") << int(Qt::AlignLeft) << 48.0 << -24.0;
    // The limit of 2112 corresponds to 31680 twips at 15 to the unit.
    QTest::newRow("huge indent is capped")
        << QByteArray("{\\rtf1\\li99999999999 x\\par}") << int(Qt::AlignLeft) << 2112.0 << 0.0;
}

void RtfReaderTest::paragraphFormat() {
    QFETCH(QByteArray, rtf);
    QTextDocument doc;
    RtfReader::Read(rtf, &doc);
    const QTextBlockFormat f = doc.firstBlock().blockFormat();
    QTEST(int(f.alignment() & Qt::AlignHorizontal_Mask), "align");
    QTEST(f.leftMargin(), "leftMargin");
    QTEST(f.textIndent(), "textIndent");
}

// Paragraphs with a list marker form lists: consecutive bullets share one; a paragraph without
// a marker ends it; a numbered marker makes a numbered list.
void RtfReaderTest::lists() {
    QTextDocument doc;
    RtfReader::Read(
        "{\\rtf1 before\\par"
        "\\pard{\\pntext\\bullet\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\bullet}}"
        "\\fi-360\\li720 one\\par"
        "\\pard{\\pntext\\bullet\\tab}\\fi-360\\li720 two\\par"
        "\\pard after\\par"
        "{\\listtext 1.\\tab}first\\par"
        "{\\listtext 2.\\tab}second\\par}",
        &doc);
    // This shows that the marker texts, bullet, numbers and tabs, are dropped. It also proves that
    // the paragraphs looked up below exist, without which the checks for no list could pass on an
    // invalid block.
    QCOMPARE(Text(doc), QStringLiteral("before\none\ntwo\nafter\nfirst\nsecond"));
    const QTextBlock one = BlockWith(doc, "one");
    const QTextBlock two = BlockWith(doc, "two");
    QVERIFY(!BlockWith(doc, "before").textList());
    QVERIFY(one.textList());
    QCOMPARE(one.textList()->format().style(), QTextListFormat::ListDisc);
    QCOMPARE(two.textList(), one.textList());
    // Exactly two members: the list has not taken in a neighbouring paragraph.
    QCOMPARE(one.textList()->count(), 2);
    QVERIFY(!BlockWith(doc, "after").textList());
    const QTextBlock first = BlockWith(doc, "first");
    QVERIFY(first.textList());
    QCOMPARE(first.textList()->format().style(), QTextListFormat::ListDecimal);
    QCOMPARE(BlockWith(doc, "second").textList(), first.textList());
}

void RtfReaderTest::piecesGiveTheSameDocument_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("pieceSize");
    for (int index = 0; index < kDisclaimerCount; ++index) {
        // Single bytes separate everything that can be separated, and three-byte pieces are
        // shorter than one \'hh escape, so no escape arrives whole.
        for (int size : {1, 3, 344, 4096}) {
            QTest::addRow("%s in %d-byte pieces",
                          index == 0   ? "Korean"
                          : index == 1 ? "English"
                                       : "French",
                          size)
                << index << size;
        }
    }
}

// The reader keeps its state between pieces: the same document comes out, with the same
// formatting, however the input is cut.
void RtfReaderTest::piecesGiveTheSameDocument() {
    QFETCH(int, index);
    QFETCH(int, pieceSize);
    const QByteArray rtf = LoadDisclaimer(index);
    QTextDocument whole;
    RtfReader::Read(rtf, &whole);

    QTextDocument pieces;
    {
        // The inner scope destroys the reader before the documents are compared. Finish is not
        // called here, so whatever the reader still holds must have reached the document by the
        // end of its destruction.
        RtfReader reader(&pieces);
        for (qsizetype at = 0; at < rtf.size(); at += pieceSize)
            reader.Feed(rtf.mid(at, pieceSize));
    }
    // The text is compared first because a difference there is easier to read; the HTML then
    // covers the formatting too.
    QCOMPARE(Text(pieces), Text(whole));
    QCOMPARE(pieces.toHtml(), whole.toHtml());
}

// Two pieces, cut at every position: inside control words, parameters, \'hh escapes, between
// the two bytes of a Korean character and inside \uN.
void RtfReaderTest::everySplitPoint() {
    // The first character comes from escapes and the second from raw bytes. Of the two blanks
    // after \b0 the first is the delimiter and the second is text, which gives the blank before
    // "café".
    const QByteArray rtf(
        "{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fcharset129 \\'b1\\'bc;}}"
        "\\fs28\\b\\'b8\\'e9\xc3\xa5\\b0  caf\\u233 e\\par{\\*\\x y}z}");
    const QString expected = QStringLiteral("면책 café\nz");
    QTextDocument whole;
    RtfReader::Read(rtf, &whole);
    // The uncut result is checked against a fixed text first; otherwise the loop could find every
    // cut equal to the same wrong document.
    QCOMPARE(Text(whole), expected);
    // Both ends are included, so the first or the second piece is empty once, and Feed must accept
    // that.
    for (qsizetype cut = 0; cut <= rtf.size(); ++cut) {
        QTextDocument doc;
        RtfReader reader(&doc);
        reader.Feed(rtf.left(cut));
        reader.Feed(rtf.mid(cut));
        // The reader is still alive when the document is compared, so the end of input has to be
        // announced explicitly.
        reader.Finish();
        QVERIFY2(Text(doc) == expected,
                 qPrintable(QString("cut at %1: %2").arg(cut).arg(Text(doc))));
        QVERIFY2(doc.toHtml() == whole.toHtml(), qPrintable(QString("cut at %1").arg(cut)));
    }
}

// An empty "contains" means that no particular text is expected; such a row checks only that
// reading ends and that the size limits hold.
void RtfReaderTest::malformed_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("contains");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("truncated in a word") << QByteArray("{\\rtf1 ab\\b") << "ab";
    QTest::newRow("truncated in a parameter") << QByteArray("{\\rtf1 ab\\fs2") << "ab";
    QTest::newRow("truncated in \\'hh") << QByteArray("{\\rtf1\\ansicpg949 ab\\'b") << "ab";
    QTest::newRow("truncated after a lead byte")
        << QByteArray("{\\rtf1\\ansicpg949 ab\\'b8") << "ab";
    QTest::newRow("truncated after a backslash") << QByteArray("{\\rtf1 ab\\") << "ab";
    // The letters after the broken escape are not hexadecimal digits and must come out as text.
    // The second escape has one digit before the brace.
    QTest::newRow("broken \\'hh") << QByteArray("{\\rtf1 \\'zzab\\'4}") << "zzab";
    QTest::newRow("invalid 949 sequence")
        << QByteArray("{\\rtf1\\ansicpg949 \\'ff\\'ffab}") << "ab";
    // Surplus closing braces must neither underflow the group stack nor end the document: b stands
    // after them and is still expected.
    QTest::newRow("more closing braces") << QByteArray("}}}}{\\rtf1 a}}}}b}") << "ab";
    QTest::newRow("more opening braces") << QByteArray("{{{{{{{\\rtf1 ab") << "ab";
    QTest::newRow("huge numbers")
        << QByteArray(
               "{\\rtf1\\fs99999999999999999999\\li-99999999999999999{\\uc99999999"
               "\\u99999999999 x}\\ansicpg99999999999\\f99999999999 ab\\sa-1\\sb99999999}")
        << "ab";
    // The announced length goes far beyond the input, so the rest is consumed as binary data while
    // the text before it stays.
    QTest::newRow("huge \\bin") << QByteArray("{\\rtf1 ab{\\pict\\bin99999999999999 xx}}") << "ab";
    // Only "after" is required. The row shows that the reader finds its way back from deep
    // nesting; whether "deep" appears is left open.
    QTest::newRow("deep nesting, then text")
        << QByteArray(20000, '{') + "deep" + QByteArray(20000, '}') + "{\\rtf1 after}"
        << "after";
    QTest::newRow("deep nesting, never closed") << QByteArray(200000, '{') << QString();
    QTest::newRow("endless control word") << "\\" + QByteArray(100000, 'a') + " ab"
                                          << "ab";
    QTest::newRow("endless parameter") << "\\fs" + QByteArray(100000, '9') + " ab"
                                       << "ab";
    // An odd count leaves one backslash with nothing behind it after the others have paired up.
    QTest::newRow("only backslashes") << QByteArray(10001, '\\') << QString();
    QTest::newRow("NUL bytes") << QByteArray(1000, '\0') + "ab"
                               << "ab";
    QTest::newRow("ignorable at the outermost level") << QByteArray("{\\*\\rtf1 ab}") << "ab";
    QTest::newRow("many fonts") << [] {
        QByteArray r("{\\rtf1{\\fonttbl");
        for (int i = 0; i < 5000; ++i)
            r += "{\\f" + QByteArray::number(i) + " F;}";
        return r + "}\\f4999 ab}";
    }() << "ab";
    QTest::newRow("random bytes") << [] {
        // The fixed seed gives the same bytes on every run, so a failure can be repeated.
        QRandomGenerator gen(4711);
        QByteArray r(65536, '\0');
        for (char& c : r)
            c = static_cast<char>(gen.bounded(256));
        return r;
    }() << QString();
    QTest::newRow("random RTF-ish bytes") << [] {
        QRandomGenerator gen(815);
        // Built mainly from characters that have a meaning in RTF, this input gets much deeper
        // into the parser than evenly spread bytes do.
        const char alphabet[] = "{}\\'*0123456789-abfsuclpr\xb8\xe9 ";
        QByteArray r(65536, '\0');
        for (char& c : r)
            c = alphabet[gen.bounded(int(sizeof alphabet - 1))];
        return r;
    }() << QString();
}

// Nothing crashes or hangs, and the document stays within the size of the input.
void RtfReaderTest::malformed() {
    QFETCH(QByteArray, rtf);
    QFETCH(QString, contains);
    QTextDocument doc;
    RtfReader::Read(rtf, &doc);
    const QString text = Text(doc);
    if (!contains.isEmpty())
        QVERIFY2(text.contains(contains), qPrintable(text.left(200)));
    // No input byte may yield more than one character. The block limit has one extra because a
    // QTextDocument has a block even when nothing was read.
    QVERIFY(text.size() <= rtf.size());
    QVERIFY(doc.blockCount() <= rtf.size() + 1);
}

QTEST_MAIN(RtfReaderTest)
#include "rtf_reader_test.moc"
