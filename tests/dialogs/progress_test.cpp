// The progress window and its owner's three operations: reuse, text, bar, closing, centring,
// what it offers a window manager and what it tells an assistive tool.
#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QPaintEvent>
#include <QProgressBar>
#include <QScreen>
#include <QtTest>

#include "dialogs/accessible_text_label.h"
#include "dialogs/msg_dlg.h"
#include "dialogs/progress_host.h"
#include "window_test_support.h"

Q_DECLARE_METATYPE(QMargins)

namespace {

// Counts paint events of one widget, and keeps what the last one painted.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;
    QRect last;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
            last = static_cast<QPaintEvent*>(event)->rect();
        }
        return false;
    }
};

// What the screen shows of `widget`: its window's backing store, as last painted.
QImage Shown(QWidget* widget) {
    const QPoint at = widget->mapTo(widget->window(), QPoint());
    return widget->screen()
        ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage();
}

}  // namespace

class ProgressTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showReusesAnOpenWindow();
    void showWithoutTextGivesAnEmptyLine();
    void crLfMakesTwoCentredLines_data();
    void crLfMakesTwoCentredLines();
    void rangeAndPosition_data();
    void rangeAndPosition();
    void manyMovesInAFramePaintOnce();
    void movesPaintWhatTheyChange_data();
    void movesPaintWhatTheyChange();
    void closeReleasesAndIsIdempotent();
    void reopenedWindowIsFresh();
    void closeRequestOnlyHidesIt();
    void spokenTexts_data();
    void spokenTexts();
    void textInterfaceReadsTheLines();
    void ownerGoneFirst();
    void centredTopLeft_data();
    void centredTopLeft();
    void centredFrameTopLeft_data();
    void centredFrameTopLeft();
    void centredOverTheOwner_data();
    void centredOverTheOwner();

private:
    std::unique_ptr<QWidget> owner_;
    std::unique_ptr<ProgressWindowOwner> progress_;
};

void ProgressTest::init() {
    owner_ = std::make_unique<QWidget>();
    owner_->setGeometry(200, 150, 600, 400);
    owner_->show();
    QVERIFY(QTest::qWaitForWindowExposed(owner_.get()));
    progress_ = std::make_unique<ProgressWindowOwner>(owner_.get());
}

void ProgressTest::cleanup() {
    progress_.reset();
    owner_.reset();
}

void ProgressTest::showReusesAnOpenWindow() {
    progress_->ShowProgress("Searching for the Tavlink(s)...");
    CMsgDlg* dlg = progress_->progressDlg();
    QVERIFY(dlg != nullptr && dlg->isVisible());
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Rallyconf"));
    progress_->SetProgressRange(32, 512);
    progress_->SetProgressPos(200);
    const QRect place = dlg->frameGeometry();

    owner_->move(40, 30);  // it stays where it was put, even when the owner moves
    progress_->ShowProgress("Reading the environment variables of the Tavlink...");
    QCOMPARE(progress_->progressDlg(), dlg);
    QCOMPARE(dlg->GetDlgItemText(CMsgDlg::kMessageId),
             QStringLiteral("Reading the environment variables of the Tavlink..."));
    QCOMPARE(dlg->m_progress.GetPos(), 200);
    QCOMPARE(dlg->frameGeometry(), place);

    progress_->ShowProgress();  // no text: the open window keeps its own
    QCOMPARE(dlg->Message(), QStringLiteral("Reading the environment variables of the Tavlink..."));

    progress_->SetProgressText("third");
    QCOMPARE(dlg->Message(), QStringLiteral("third"));
    QCOMPARE(progress_->progressDlg(), dlg);
}

void ProgressTest::showWithoutTextGivesAnEmptyLine() {
    progress_->ShowProgress();
    CMsgDlg* dlg = progress_->progressDlg();
    QVERIFY(dlg != nullptr && dlg->isVisible());
    // The template's placeholder never shows.
    QCOMPARE(dlg->GetDlgItemText(CMsgDlg::kMessageId), QString());
}

void ProgressTest::crLfMakesTwoCentredLines_data() {
    QTest::addColumn<InterfaceLanguage>("language");
    QTest::addColumn<int>("textId");
    QTest::newRow("english") << InterfaceLanguage::kEnglish << 1111;
    QTest::newRow("korean") << InterfaceLanguage::kKorean << 1111;
}

void ProgressTest::crLfMakesTwoCentredLines() {
    QFETCH(InterfaceLanguage, language);
    QFETCH(int, textId);
    LanguageScope scope(language);
    const QString text = Str(textId) + "\r\nMAC address 00:0E:8C:12:34:56";
    progress_->ShowProgress(text);
    auto* label = progress_->progressDlg()->GetDlgItemAs<QLabel>(CMsgDlg::kMessageId);
    QCOMPARE(label->text(), text);
    QVERIFY(label->alignment() & Qt::AlignHCenter);
    // Both lines fit side to side and one above the other.
    const QFontMetrics metrics(label->font());
    const QRect needed =
        metrics.boundingRect(label->contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, text);
    QVERIFY2(needed.height() <= label->contentsRect().height(),
             qPrintable(QString("%1 > %2").arg(needed.height()).arg(label->height())));
    QVERIFY(needed.height() >= 2 * metrics.height());
    QVERIFY(needed.width() <= label->contentsRect().width());
}

void ProgressTest::rangeAndPosition_data() {
    QTest::addColumn<int>("lower");
    QTest::newRow("read") << 32;
    QTest::newRow("write and factory reset") << 64;
}

void ProgressTest::rangeAndPosition() {
    QFETCH(int, lower);
    progress_->ShowProgress("x");
    CMsgDlg* dlg = progress_->progressDlg();
    QProgressBar* bar = dlg->m_progress.bar();
    QVERIFY(bar != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dlg));

    progress_->SetProgressRange(lower, 512);
    PaintCounter paints(bar);
    struct Step {
        int pos, shown, percent;
    };
    const Step steps[] = {{0, lower, 0},
                          {(lower + 512) / 2, (lower + 512) / 2, 50},
                          {512, 512, 100},
                          {600, 512, 100},
                          {0, lower, 0}};
    for (const Step& step : steps) {
        const int before = paints.count;
        progress_->SetProgressPos(step.pos);
        QCOMPARE(dlg->m_progress.GetPos(), step.shown);
        QCOMPARE(bar->value(), step.shown);
        QCOMPARE((bar->value() - bar->minimum()) * 100 / (bar->maximum() - bar->minimum()),
                 step.percent);
        // Not painted inside the call (the step that moves it goes on at once); painted on a
        // turn of the event loop soon after.
        QCOMPARE(paints.count, before);
        QTRY_VERIFY(paints.count > before);
    }
}

// A transfer moves the bar far more often than a display shows frames: the moves of one frame
// are painted once, showing the last.
void ProgressTest::manyMovesInAFramePaintOnce() {
    progress_->ShowProgress("x");
    CMsgDlg* dlg = progress_->progressDlg();
    QProgressBar* bar = dlg->m_progress.bar();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    progress_->SetProgressRange(0, 100);
    PaintCounter paints(bar);
    for (int pos = 1; pos <= 40; ++pos) {
        progress_->SetProgressPos(pos);
    }
    QCOMPARE(paints.count, 0);
    QTRY_COMPARE(paints.count, 1);
    QCOMPARE(bar->value(), 40);
    // No second paint for what the first one showed.
    QTest::qWait(3 * ProgressWindowOwner::kFrameMs);
    QCOMPARE(paints.count, 1);
    // Moves right after a paint wait for the next frame.
    progress_->SetProgressPos(41);
    QTRY_COMPARE(paints.count, 2);
    QVERIFY(bar->updatesEnabled());
}

void ProgressTest::movesPaintWhatTheyChange_data() {
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<QList<int>>("positions");
    QTest::newRow("small steps") << Qt::LeftToRight << QList<int>{64, 70, 76, 83, 90, 97};
    QTest::newRow("a Write's steps") << Qt::LeftToRight
                                     << QList<int>{64, 160, 272, 384, 496, 512};
    QTest::newRow("filled, then back to empty") << Qt::LeftToRight << QList<int>{300, 512, 64, 0};
    QTest::newRow("right to left") << Qt::RightToLeft << QList<int>{64, 100, 250, 505, 512, 200};
}

// The bar paints only the part a move changes: what the screen shows after each move is what
// a paint of the whole bar shows.
void ProgressTest::movesPaintWhatTheyChange() {
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(QList<int>, positions);
    progress_->ShowProgress("x");
    CMsgDlg* dlg = progress_->progressDlg();
    QProgressBar* bar = dlg->m_progress.bar();
    bar->setLayoutDirection(direction);
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    progress_->SetProgressRange(64, 512);
    PaintCounter paints(bar);
    for (int pos : positions) {
        const int before = paints.count;
        progress_->SetProgressPos(pos);
        progress_->PaintNow();
        QTRY_VERIFY(paints.count > before);
        const QImage partial = Shown(bar);
        const QRect painted = paints.last;
        bar->repaint();
        QCOMPARE(Shown(bar), partial);
        if (pos == 70)
            QVERIFY2(painted.width() < bar->width() / 4,
                     qPrintable(QString("%1 of %2").arg(painted.width()).arg(bar->width())));
    }
}

void ProgressTest::closeReleasesAndIsIdempotent() {
    progress_->CloseProgress();  // none open: nothing happens
    progress_->SetProgressText("ignored");
    progress_->SetProgressPos(100);
    QVERIFY(progress_->progressDlg() == nullptr);

    progress_->ShowProgress("text");
    QPointer<CMsgDlg> dlg = progress_->progressDlg();
    progress_->CloseProgress();
    QVERIFY(progress_->progressDlg() == nullptr);
    QVERIFY(dlg.isNull() || !dlg->isVisible());
    progress_->CloseProgress();
    QVERIFY(progress_->progressDlg() == nullptr);

    // A new operation gets a fresh window with the given text.
    progress_->ShowProgress("again");
    QVERIFY(progress_->progressDlg() != nullptr);
    QCOMPARE(progress_->progressDlg()->Message(), QStringLiteral("again"));
}

void ProgressTest::closeRequestOnlyHidesIt() {
    progress_->ShowProgress("busy");
    QPointer<CMsgDlg> dlg = progress_->progressDlg();
    // A caption, nothing else: no close box, no resizing, no minimising or maximising.
    QVERIFY(OffersOnly(*dlg, false));
    QVERIFY(!(dlg->windowFlags() & Qt::WindowSystemMenuHint));
    progress_->SetProgressRange(32, 512);
    QTest::keyClick(dlg, Qt::Key_Escape);
    QVERIFY(dlg->isVisible());

    // A window manager that offers a close box all the same: closing hides the window, and the
    // operation goes on with it.
    dlg->close();
    QCoreApplication::processEvents();
    QCOMPARE(progress_->progressDlg(), dlg.data());
    QVERIFY(!dlg->isVisible());
    progress_->SetProgressText("still busy");
    progress_->SetProgressPos(300);
    QCOMPARE(dlg->m_progress.GetPos(), 300);
    QCOMPARE(dlg->Message(), QStringLiteral("still busy"));
    progress_->CloseProgress();
    QVERIFY(progress_->progressDlg() == nullptr);
    QVERIFY(dlg.isNull() || !dlg->isVisible());
}

// The window of the last operation is kept hidden for the next one: it comes up as a new one
// would, with the text given, an empty bar, no description of before, centred where the owner
// is now.
void ProgressTest::reopenedWindowIsFresh() {
    progress_->ShowProgress("first\r\nMAC address 00:0E:8C:12:34:56");
    CMsgDlg* first = progress_->progressDlg();
    QVERIFY(QTest::qWaitForWindowExposed(first));
    const QSize size = first->size();
    progress_->SetProgressRange(64, 512);
    progress_->SetProgressPos(400);
    progress_->PaintNow();
    progress_->CloseProgress();
    QVERIFY(!first->isVisible());

    owner_->move(60, 40);
    progress_->ShowProgress("second");
    CMsgDlg* again = progress_->progressDlg();
    QVERIFY(again != nullptr && again->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(again));
    QCOMPARE(again->Message(), QStringLiteral("second"));
    QCOMPARE(again->GetDlgItemText(CMsgDlg::kMessageId), QStringLiteral("second"));
    QCOMPARE(again->accessibleDescription(), QStringLiteral("second"));
    QCOMPARE(again->size(), size);
    QCOMPARE(again->frameGeometry().topLeft(),
             CentredTopLeft(owner_->frameGeometry(), again->frameGeometry()));
    QProgressBar* bar = again->m_progress.bar();
    QCOMPARE(again->m_progress.GetPos(), bar->minimum());
    QVERIFY(bar->value() < bar->minimum());  // empty, as a new bar is
    // What shows is an empty bar, not the last operation's.
    const QImage shown = Shown(bar);
    bar->repaint();
    QCOMPARE(Shown(bar), shown);

    // The kept window goes with its keeper.
    progress_->CloseProgress();
    QPointer<CMsgDlg> kept = again;
    progress_.reset();
    QVERIFY(kept.isNull());
}

void ProgressTest::spokenTexts_data() {
    AddInterfaceLanguageRows();
}

void ProgressTest::spokenTexts() {
    QFETCH(InterfaceLanguage, language);
    LanguageScope scope(language);
    progress_->ShowProgress(Str(1109));
    CMsgDlg* dlg = progress_->progressDlg();
    auto* label = dlg->GetDlgItemAs<AccessibleTextLabel>(CMsgDlg::kMessageId);
    QVERIFY(label != nullptr);
    QAccessibleInterface* text = Accessible(label);
    QCOMPARE(text->role(), QAccessible::StaticText);
    QCOMPARE(text->text(QAccessible::Name), Str(1109));
    QCOMPARE(text->text(QAccessible::Description), Str(2104));
    QCOMPARE(Accessible(dlg->m_progress.bar())->text(QAccessible::Name), Str(2105));
    // The window says what it is doing when it comes up.
    QCOMPARE(Accessible(dlg)->text(QAccessible::Description), Str(1109));

    // Each new text reaches a screen reader as the name, as text and as the window's
    // description (offscreen Qt sends no accessibility events, so what they announce is what is
    // checked here).
    const QString writing = Str(1111) + "\r\nMAC address 00:0E:8C:12:34:56";
    progress_->ShowProgress(writing);
    const QString spoken = Str(1111) + "\nMAC address 00:0E:8C:12:34:56";
    QCOMPARE(text->text(QAccessible::Name), spoken);
    QCOMPARE(text->textInterface()->text(0, -1), spoken);
    QCOMPARE(Accessible(dlg)->text(QAccessible::Description), spoken);

    // The bar tells its value.
    progress_->SetProgressRange(64, 512);
    progress_->SetProgressPos(300);
    QAccessibleValueInterface* value = Accessible(dlg->m_progress.bar())->valueInterface();
    QVERIFY(value != nullptr);
    QCOMPARE(value->currentValue().toInt(), 300);
    QCOMPARE(value->minimumValue().toInt(), 64);
    QCOMPARE(value->maximumValue().toInt(), 512);
}

void ProgressTest::textInterfaceReadsTheLines() {
    const QString first = "Writting the environment variables of the Tavlink...";
    const QString second = "MAC address 00:0E:8C:12:34:56";
    progress_->ShowProgress(first + "\r\n" + second);
    CMsgDlg* dlg = progress_->progressDlg();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    auto* label = dlg->GetDlgItemAs<AccessibleTextLabel>(CMsgDlg::kMessageId);
    QAccessibleTextInterface* text = Accessible(label)->textInterface();
    QVERIFY(text != nullptr);
    QCOMPARE(text->characterCount(), int(first.size() + 1 + second.size()));

    // Line by line, as a screen reader moves through it.
    int start = -1;
    int end = -1;
    QCOMPARE(text->textAtOffset(3, QAccessible::LineBoundary, &start, &end).trimmed(), first);
    QCOMPARE(start, 0);
    const int secondStart = int(first.size()) + 1;
    QCOMPARE(text->textAtOffset(secondStart + 2, QAccessible::LineBoundary, &start, &end), second);
    QCOMPARE(start, secondStart);
    QCOMPARE(text->textAtOffset(0, QAccessible::WordBoundary, &start, &end), QString("Writting"));

    // Characters sit where the label draws them: the second line under the first, both
    // centred, and a point on a character leads back to it.
    const QRect labelRect(label->mapToGlobal(QPoint()), label->size());
    const QRect a = text->characterRect(0);
    const QRect m = text->characterRect(secondStart);
    QVERIFY2(labelRect.contains(a) && labelRect.contains(m),
             qPrintable(QString("%1,%2 %3,%4").arg(a.x()).arg(a.y()).arg(m.x()).arg(m.y())));
    QVERIFY(m.top() >= a.bottom());
    const QFontMetrics metrics(label->font());
    QVERIFY(qAbs(a.left() - labelRect.left() -
                 (label->contentsRect().width() - metrics.horizontalAdvance(first)) / 2) <= 2);
    QVERIFY(m.left() > a.left());  // the shorter line starts further in
    for (int offset : {0, 5, secondStart, secondStart + 12}) {
        QCOMPARE(text->offsetAtPoint(text->characterRect(offset).center()), offset);
    }
    QCOMPARE(text->selectionCount(), 0);
    QCOMPARE(text->text(secondStart, secondStart + 3), QString("MAC"));
}

void ProgressTest::ownerGoneFirst() {
    progress_->ShowProgress("busy");
    QPointer<CMsgDlg> dlg = progress_->progressDlg();
    owner_.reset();  // the window goes with its owner on screen...
    QVERIFY(dlg.isNull());
    QVERIFY(progress_->progressDlg() == nullptr);
    progress_->CloseProgress();  // ...and nothing is released twice
    progress_.reset();
}

void ProgressTest::centredTopLeft_data() {
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QRect>("dialog");
    QTest::addColumn<QPoint>("topLeft");
    QTest::newRow("smaller") << QRect(100, 50, 600, 400) << QRect(0, 0, 300, 100)
                             << QPoint(250, 200);
    QTest::newRow("odd difference")
        << QRect(100, 50, 601, 401) << QRect(0, 0, 300, 100) << QPoint(250, 200);
    // Halves of a negative odd difference truncate toward zero, not downward.
    QTest::newRow("larger, odd") << QRect(100, 50, 200, 51) << QRect(7, 9, 301, 100)
                                 << QPoint(50, 26);
    QTest::newRow("owner at negative coordinates")
        << QRect(-500, -300, 100, 100) << QRect(0, 0, 40, 41) << QPoint(-470, -271);
}

void ProgressTest::centredTopLeft() {
    QFETCH(QRect, owner);
    QFETCH(QRect, dialog);
    QFETCH(QPoint, topLeft);
    QCOMPARE(CentredTopLeft(owner, dialog), topLeft);
}

void ProgressTest::centredFrameTopLeft_data() {
    QTest::addColumn<QRect>("ownerFrame");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<QPoint>("frameTopLeft");
    // As measured under openbox: a 20-pixel title and 1-pixel borders. Placing the client size
    // instead of the frame would put the frame at 307,301: half the title too low.
    QTest::newRow("title and borders")
        << QRect(199, 130, 602, 425) << QSize(386, 82) << QMargins(1, 20, 1, 1) << QPoint(306, 291);
    QTest::newRow("no frame (offscreen)")
        << QRect(200, 150, 600, 400) << QSize(300, 100) << QMargins() << QPoint(350, 300);
    QTest::newRow("frame larger than the owner")
        << QRect(100, 100, 200, 50) << QSize(300, 80) << QMargins(4, 24, 4, 4) << QPoint(46, 71);
}

void ProgressTest::centredFrameTopLeft() {
    QFETCH(QRect, ownerFrame);
    QFETCH(QSize, client);
    QFETCH(QMargins, margins);
    QFETCH(QPoint, frameTopLeft);
    const QPoint topLeft = CentredFrameTopLeft(ownerFrame, client, margins);
    QCOMPARE(topLeft, frameTopLeft);
    // Frame centre on frame centre, give or take a pixel.
    const QRect frame(topLeft, client.grownBy(margins));
    QVERIFY(qAbs((frame.left() - ownerFrame.left()) + (frame.right() - ownerFrame.right())) <= 1);
    QVERIFY(qAbs((frame.top() - ownerFrame.top()) + (frame.bottom() - ownerFrame.bottom())) <= 1);
}

void ProgressTest::centredOverTheOwner_data() {
    QTest::addColumn<QRect>("ownerGeometry");
    QTest::newRow("larger owner") << QRect(200, 150, 600, 400);
    QTest::newRow("owner smaller than the dialog") << QRect(300, 200, 121, 31);
}

void ProgressTest::centredOverTheOwner() {
    QFETCH(QRect, ownerGeometry);
    owner_->setGeometry(ownerGeometry);
    progress_->ShowProgress("x");
    CMsgDlg* dlg = progress_->progressDlg();
    const QRect o = owner_->frameGeometry();
    const QRect d = dlg->frameGeometry();
    QCOMPARE(d.topLeft(), CentredTopLeft(o, d));
    // Centre on centre, give or take a pixel, whichever is larger.
    QVERIFY(qAbs((d.left() - o.left()) + (d.right() - o.right())) <= 1);
    QVERIFY(qAbs((d.top() - o.top()) + (d.bottom() - o.bottom())) <= 1);
}

QTEST_MAIN(ProgressTest)
#include "progress_test.moc"
