// The rich-text view (stream-in by pieces, first visible line, scrolling by lines) and the
// resources it shows: the disclaimer pieces and the application icon.

#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/richtext/rich_text_view.h"
#include "framework/richtext/rtf_reader.h"
#include "resources/app_icon.h"
#include "resources/rallyconf_resources.h"

namespace {

// A read callback over `data` in pieces of at most `piece` bytes, recording the buffer sizes
// it was offered.
struct Source {
    explicit Source(QByteArray bytes, int pieceSize = kDisclaimerPieceSize)
        : data(std::move(bytes)), piece(pieceSize) {}

    QByteArray data;
    int piece;
    qsizetype at = 0;
    int calls = 0;
    std::vector<int> offered;

    int operator()(char* buf, int size, int* got) {
        ++calls;
        offered.push_back(size);
        const int n = static_cast<int>(std::min<qsizetype>({data.size() - at, piece, size}));
        std::memcpy(buf, data.constData() + at, static_cast<size_t>(n));
        at += n;
        *got = n;
        return 0;
    }
};

QString Text(const QTextDocument& doc) {
    return doc.toRawText();
}

QString ExpectedText(const QByteArray& rtf) {
    QTextDocument doc;
    RtfReader::Read(rtf, &doc);
    return Text(doc);
}

long Stream(RichTextView& view, Source& source, int* error = nullptr) {
    return view.StreamIn([&source](char* b, int s, int* g) { return source(b, s, g); }, error);
}

}  // namespace

class RichTextViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InitRallyconfResources(); }

    void streamIn_data();
    void streamIn();
    void streamReplacesContent();
    void streamErrors_data();
    void streamErrors();
    void endlessStreamIsCutOff();
    void firstVisibleLineAndLineScroll();
    void disclaimerPieces();
    void appIcon();
};

void RichTextViewTest::streamIn_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("piece");
    QTest::newRow("Korean, 344-byte pieces") << 0 << kDisclaimerPieceSize;
    QTest::newRow("Korean, 1-byte pieces") << 0 << 1;
    QTest::newRow("English, whole buffers") << 1 << RichTextView::kStreamBufferSize;
    QTest::newRow("French, 344-byte pieces") << 2 << kDisclaimerPieceSize;
}

// The view asks for pieces into its buffer until a piece of 0 bytes and shows the document
// the reader makes of them.
void RichTextViewTest::streamIn() {
    QFETCH(int, index);
    QFETCH(int, piece);
    RichTextView view;
    Source source{LoadDisclaimer(index), piece};
    int error = 99;
    QCOMPARE(Stream(view, source, &error), long(source.data.size()));
    QCOMPARE(error, 0);
    QCOMPARE(source.at, source.data.size());
    QCOMPARE(source.calls, int((source.data.size() + piece - 1) / piece) + 1);
    for (int size : source.offered)
        QCOMPARE(size, RichTextView::kStreamBufferSize);
    QCOMPARE(Text(*view.document()), ExpectedText(source.data));
    QVERIFY(view.isReadOnly());
}

void RichTextViewTest::streamReplacesContent() {
    RichTextView view;
    Source french{LoadDisclaimer(2)};
    Stream(view, french);
    QVERIFY(Text(*view.document()).contains(QStringLiteral("poubelle barrée")));
    Source english{LoadDisclaimer(1)};
    Stream(view, english);
    QCOMPARE(Text(*view.document()), ExpectedText(english.data));
    Source empty{QByteArray()};
    Stream(view, empty);
    QVERIFY(view.document()->isEmpty());
}

void RichTextViewTest::streamErrors_data() {
    QTest::addColumn<int>("failAtCall");  // the call that fails
    QTest::addColumn<int>("result");      // what it returns
    QTest::addColumn<int>("claimed");     // bytes it claims (past the buffer when large)
    QTest::addColumn<int>("error");
    QTest::newRow("callback error") << 12 << 5 << 0 << 5;
    QTest::newRow("piece larger than the buffer")
        << 12 << 0 << RichTextView::kStreamBufferSize + 1 << -1;
    QTest::newRow("negative piece") << 12 << 0 << -7 << -1;
}

// A failing callback stops the stream; the view keeps what came before and reports the
// failure.
void RichTextViewTest::streamErrors() {
    QFETCH(int, failAtCall);
    QFETCH(int, result);
    QFETCH(int, claimed);
    QFETCH(int, error);
    const QByteArray doc("{\\rtf1 alpha\\par beta\\par gamma}");
    int calls = 0;
    RichTextView view;
    int got_error = 0;
    const long read = view.StreamIn(
        [&](char* buf, int, int* got) {
            if (++calls == failAtCall) {
                *got = claimed;
                return result;
            }
            buf[0] = doc[calls - 1];
            *got = 1;
            return 0;
        },
        &got_error);
    QCOMPARE(got_error, error);
    QCOMPARE(read, long(failAtCall - 1));
    QCOMPARE(Text(*view.document()), QStringLiteral("alph"));  // "{\\rtf1 alph" came before
}

// A callback that never ends its stream cannot make the view read for ever.
void RichTextViewTest::endlessStreamIsCutOff() {
    RichTextView view;
    bool started = false;
    int error = 0;
    const long read = view.StreamIn(
        [&](char* buf, int size, int* got) {
            const QByteArray head("{\\rtf1 shown{\\*\\skipped ");
            if (!started) {
                std::memcpy(buf, head.constData(), static_cast<size_t>(head.size()));
                *got = static_cast<int>(head.size());
                started = true;
            } else {
                std::memset(buf, 'x', static_cast<size_t>(size));
                *got = size;
            }
            return 0;
        },
        &error);
    QCOMPARE(error, -1);
    QVERIFY(read <= RichTextView::kMaxStreamBytes);
    QVERIFY(read > RichTextView::kMaxStreamBytes - RichTextView::kStreamBufferSize);
    QCOMPARE(Text(*view.document()), QStringLiteral("shown"));
}

// The first visible line moves with LineScroll, counted in laid-out lines, and comes back to
// 0; a new document shows from its top.
void RichTextViewTest::firstVisibleLineAndLineScroll() {
    RichTextView view;
    view.setFixedSize(320, 200);
    Source source{LoadDisclaimer(1)};
    Stream(view, source);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const int lines = view.GetLineCount();
    QVERIFY(lines > 40);  // wrapped at 320 pixels: more lines than paragraphs
    QVERIFY(lines > view.document()->blockCount());
    QCOMPARE(view.GetFirstVisibleLine(), 0);

    view.LineScroll(5);
    QCOMPARE(view.GetFirstVisibleLine(), 5);
    QVERIFY(view.verticalScrollBar()->value() > 0);
    view.LineScroll(7);
    QCOMPARE(view.GetFirstVisibleLine(), 12);
    view.LineScroll(-2);
    QCOMPARE(view.GetFirstVisibleLine(), 10);
    view.LineScroll(-view.GetFirstVisibleLine());
    QCOMPARE(view.GetFirstVisibleLine(), 0);
    QCOMPARE(view.verticalScrollBar()->value(), 0);
    view.LineScroll(-3);  // already at the top
    QCOMPARE(view.GetFirstVisibleLine(), 0);

    // Far down: it stops at the end of the document, at a line that is not the first.
    view.LineScroll(100000);
    const int bottom = view.GetFirstVisibleLine();
    QVERIFY(bottom > 12 && bottom < lines);
    QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());

    // A new document replaces the old and starts at its top.
    Source french{LoadDisclaimer(2)};
    Stream(view, french);
    QCOMPARE(view.GetFirstVisibleLine(), 0);
    view.LineScroll(4);
    QCOMPARE(view.GetFirstVisibleLine(), 4);
}

// The pieces are small enough for the view's buffer and join into the document.
void RichTextViewTest::disclaimerPieces() {
    static_assert(kDisclaimerPieceSize <= RichTextView::kStreamBufferSize);
    for (int index = 0; index < kDisclaimerCount; ++index) {
        const std::vector<QByteArray> pieces = DisclaimerPieces(index);
        QVERIFY(pieces.size() > 1);
        QByteArray joined;
        for (const QByteArray& p : pieces) {
            QVERIFY(!p.isEmpty() && p.size() <= kDisclaimerPieceSize);
            joined += p;
        }
        QCOMPARE(joined, LoadDisclaimer(index));
    }
    QVERIFY(LoadDisclaimer(3).isEmpty());
    QVERIFY(LoadDisclaimer(-1).isEmpty());
    QVERIFY(DisclaimerPieces(3).empty());
}

// The icon has its three drawn sizes, each a picture on a transparent ground.
void RichTextViewTest::appIcon() {
    const QIcon icon = RallyconfIcon();
    QVERIFY(!icon.isNull());
    for (int size : {16, 32, 64}) {
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        QCOMPARE(qAlpha(image.pixel(0, size - 1)), 0);               // a transparent corner
        QCOMPARE(qAlpha(image.pixel(size / 2, size * 3 / 4)), 255);  // the body
    }
}

QTEST_MAIN(RichTextViewTest)
#include "rich_text_view_test.moc"
