// The list sized to its items without a popup built for it: its size hints are those of a
// QComboBox under AdjustToContents at every step, and its popup is built only when needed.

#include <QAccessible>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QStyle>
#include <QTest>
#include <functional>
#include <memory>

#include "framework/contents_combo_box.h"

namespace {
using Step = std::function<void(QComboBox&)>;

// The two lists side by side in a shown window, as on a form.
struct Pair {
    // Declared before the lists because it is their parent and must exist when they are made. Its
    // destruction deletes both, so the plain pointers own nothing.
    QWidget window;
    QComboBox* qt = new QComboBox(&window);
    ContentsComboBox* ours = new ContentsComboBox(&window);

    // The window is shown before any step runs, so each step acts on visible lists that share one
    // row, and their sizes can be compared.
    Pair() {
        qt->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(qt);
        layout->addWidget(ours);
        window.show();
    }
    // Drives both lists through QComboBox&, so a step can use no more than the base class offers
    // and runs unchanged on each.
    void Both(const Step& step) {
        step(*qt);
        step(*ours);
    }
};

// Searches the child tree at any depth instead of asking view(), because QComboBox::view() builds
// the popup when there is none and would change what is being tested.
bool HasPopup(const QComboBox& list) {
    return list.findChild<QAbstractItemView*>() != nullptr;
}
}  // namespace

// Lets a std::function travel in a test data column. The macro specialises a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)

class ContentsComboBoxTest : public QObject {
    Q_OBJECT
private slots:
    void hintsAreThoseOfAdjustToContents_data();
    void hintsAreThoseOfAdjustToContents();
    void popupIsBuiltWhenFirstNeeded();
    void accessibilityReachingTheViewRunsWhatWaits();
};

// Several rows call sizeHint() midway and drop the result: a size remembered at that point must
// not survive the change that follows.
void ContentsComboBoxTest::hintsAreThoseOfAdjustToContents_data() {
    QTest::addColumn<Step>("step");
    // Captured by value in the steps, which run after this function has returned.
    const auto items = [](QComboBox& c) { c.addItems({"NONE", "EVEN", "ODD"}); };
    QTest::newRow("no items") << Step([](QComboBox&) {});
    QTest::newRow("items") << Step(items);
    QTest::newRow("a longer item added later") << Step([items](QComboBox& c) {
        items(c);
        c.sizeHint();
        c.addItem(QStringLiteral("XON/XOFF, and then some"));
    });
    QTest::newRow("the longest item removed") << Step([items](QComboBox& c) {
        items(c);
        c.addItem(QStringLiteral("XON/XOFF, and then some"));
        c.sizeHint();
        c.removeItem(c.count() - 1);
    });
    QTest::newRow("an item's text changed") << Step([items](QComboBox& c) {
        items(c);
        c.sizeHint();
        c.setItemText(1, QStringLiteral("COM12 (a long simulator name)"));
    });
    QTest::newRow("an item with an icon") << Step([items](QComboBox& c) {
        items(c);
        c.sizeHint();
        c.setItemIcon(0, c.style()->standardIcon(QStyle::SP_MessageBoxWarning));
    });
    QTest::newRow("all removed") << Step([items](QComboBox& c) {
        items(c);
        c.sizeHint();
        c.clear();
    });
    QTest::newRow("a placeholder text") << Step([](QComboBox& c) {
        c.setPlaceholderText(QStringLiteral("pick a port from this list"));
    });
    QTest::newRow("a minimum contents length") << Step([items](QComboBox& c) {
        items(c);
        c.setMinimumContentsLength(12);
    });
    QTest::newRow("a larger font") << Step([items](QComboBox& c) {
        items(c);
        c.sizeHint();
        QFont font = c.font();
        font.setPixelSize(31);
        font.setBold(true);
        c.setFont(font);
    });
}

void ContentsComboBoxTest::hintsAreThoseOfAdjustToContents() {
    QFETCH(Step, step);
    Pair pair;
    pair.Both(step);
    QCOMPARE(pair.ours->sizeHint(), pair.qt->sizeHint());
    QCOMPARE(pair.ours->minimumSizeHint(), pair.qt->minimumSizeHint());
    // The layout takes the change as it does Qt's.
    QTRY_COMPARE(pair.ours->size(), pair.qt->size());
}

void ContentsComboBoxTest::popupIsBuiltWhenFirstNeeded() {
    Pair pair;
    pair.Both([](QComboBox& c) {
        c.addItems({"COM1", "COM2"});
        c.setCurrentIndex(1);
    });
    QVERIFY(QTest::qWaitForWindowExposed(&pair.window));
    // Filling the list and selecting an item must leave the popup unbuilt. HasPopup() is asked
    // before view(), as view() would build it.
    QVERIFY(!HasPopup(*pair.ours));
    pair.ours->showPopup();
    QVERIFY(HasPopup(*pair.ours));
    QTRY_VERIFY(pair.ours->view()->isVisible());
    pair.ours->hidePopup();
    QCOMPARE(pair.ours->currentIndex(), 1);
}

void ContentsComboBoxTest::accessibilityReachingTheViewRunsWhatWaits() {
    Pair pair;
    pair.ours->addItems({"COM1", "COM2"});
    QAbstractItemView* reached = nullptr;
    int runs = 0;
    // On the heap so that the test can end the context's life with reset() while a callback is
    // still waiting.
    auto context = std::make_unique<QObject>();
    WhenListViewReached(pair.ours, context.get(), [&](QAbstractItemView* view) {
        reached = view;
        ++runs;
    });
    QCOMPARE(runs, 0);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(pair.ours);
    QVERIFY(list != nullptr);
    // Asking the list's accessible interface for its first child is what reaches the view, so runs
    // goes from 0 to 1 here without showPopup().
    QAccessibleInterface* items = list->child(0);
    QVERIFY(items != nullptr);
    QCOMPARE(runs, 1);
    QCOMPARE(reached, pair.ours->view());
    QCOMPARE(items->object(), pair.ours->view());

    // With the view there already, at once; with its context gone, never.
    WhenListViewReached(pair.ours, context.get(), [&](QAbstractItemView*) { ++runs; });
    QCOMPARE(runs, 2);
    ContentsComboBox other(&pair.window);
    // The view of this second list has not been reached yet, so the callback waits; reset() then
    // removes its context, and reaching the view leaves runs at 2.
    WhenListViewReached(&other, context.get(), [&](QAbstractItemView*) { ++runs; });
    context.reset();
    QVERIFY(QAccessible::queryAccessibleInterface(&other)->child(0) != nullptr);
    QCOMPARE(runs, 2);
}

QTEST_MAIN(ContentsComboBoxTest)
#include "contents_combo_box_test.moc"
