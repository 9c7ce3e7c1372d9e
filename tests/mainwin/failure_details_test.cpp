// What the window shows of the exchange with a device: the Details of the no-response and
// open-failure messages (the log's tail and what it suggests, copied to the clipboard) against
// the simulator silent, in the other dialect and at no port at all, the real box driven as a
// screen reader drives it, and View > Device Log following the exchanges as they go.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "config/string_ids.h"
#include "dialogs/device_log_dlg.h"
#include "framework/message_box.h"
#include "platform/port_paths.h"
#include "sim_window.h"
#include "support/serial_tree.h"

namespace {

// Does what a screen reader does with a button: its press action, or toggle for one that
// stays down.
bool Act(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (a == nullptr || a->actionInterface() == nullptr)
        return false;
    const QStringList names = a->actionInterface()->actionNames();
    for (const QString& name :
         {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()}) {
        if (names.contains(name)) {
            a->actionInterface()->doAction(name);
            return true;
        }
    }
    return false;
}

// Presses the command of `menu` named `text` through the accessibility layer.
bool PressMenuItem(QMenu* menu, const QString& text) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(menu);
    if (a == nullptr)
        return false;
    for (int i = 0; i < a->childCount(); ++i) {
        QAccessibleInterface* item = a->child(i);
        if (item == nullptr || item->text(QAccessible::Name) != QString(text).remove('&'))
            continue;
        if (item->actionInterface() == nullptr)
            return false;
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        return true;
    }
    return false;
}

// The button's text is drawn whole.
bool Fits(const QPushButton* button) {
    return button->width() >= button->sizeHint().width();
}

// Runs `handler` once on the first box with details that comes up (inside its own loop); the
// box is closed afterwards whatever the handler did, so a failed check never hangs the test.
class DetailsBoxDriver {
public:
    explicit DetailsBoxDriver(std::function<void(QDialog&)> handler)
        : handler_(std::move(handler)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }
    bool ran() const { return ran_; }

private:
    void Look() {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (ran_ || box == nullptr || box->objectName() != QStringLiteral("detailsMessageBox"))
            return;
        ran_ = true;
        timer_.stop();
        handler_(*box);
        if (box->isVisible())
            box->reject();
    }

    std::function<void(QDialog&)> handler_;
    QTimer timer_;
    bool ran_ = false;
};

// COMn links to adapters that are not there, and no line of the machine's.
class MissingPorts {
public:
    explicit MissingPorts(int number) {
        const std::string link = "com" + std::to_string(number);
        tree_.Link(link, tree_.node("missing-" + link));
        UseSerialPortRoots(tree_.roots());
    }
    ~MissingPorts() { UseSerialPortRoots(std::nullopt); }
    MissingPorts(const MissingPorts&) = delete;
    MissingPorts& operator=(const MissingPorts&) = delete;

private:
    SerialTree tree_;
};

}  // namespace

class FailureDetailsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QGuiApplication::clipboard()->clear(); }

    void detailsOfADeviceThatFailsToAnswer_data();
    void detailsOfADeviceThatFailsToAnswer();
    void detailsOfAPortThatDoesNotOpen_data() { AddInterfaceLanguageRows(); }
    void detailsOfAPortThatDoesNotOpen();
    void detailsBoxShowsAndCopiesThroughAccessibility_data() { AddInterfaceLanguageRows(); }
    void detailsBoxShowsAndCopiesThroughAccessibility();
    void deviceLogWindowFollowsTheExchange_data() { AddInterfaceLanguageRows(); }
    void deviceLogWindowFollowsTheExchange();
};

void FailureDetailsTest::detailsOfADeviceThatFailsToAnswer_data() {
    QTest::addColumn<InterfaceLanguage>("language");
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<int>("suggestion");
    QTest::addColumn<QStringList>("shown");  // lines of the log the details hold
    const QStringList probes{QStringLiteral("> r\\r"), QStringLiteral("> \\rC1\\r"),
                             QStringLiteral("- line at 19200 baud")};
    for (InterfaceLanguage language : {InterfaceLanguage::kEnglish, InterfaceLanguage::kKorean}) {
        const char* tag = language == InterfaceLanguage::kKorean ? ", korean" : ", english";
        QTest::newRow(qPrintable(QStringLiteral("silent") + tag))
            << language << QStringList{"--silent"} << ids::kLogSuggestsNoAnswer << probes;
        // A shell console at the monitor's rate: the monitor's probe gets the shell's prompt.
        QTest::newRow(qPrintable(QStringLiteral("other dialect") + tag))
            << language << QStringList{"--dialect", "shell", "--baud", "115200"}
            << ids::kLogSuggestsOtherDialect
            << QStringList{QStringLiteral("> r\\r"), QStringLiteral("msh>")};
    }
}

void FailureDetailsTest::detailsOfADeviceThatFailsToAnswer() {
    QFETCH(InterfaceLanguage, language);
    QFETCH(QStringList, simArgs);
    QFETCH(int, suggestion);
    QFETCH(QStringList, shown);
    ScriptedMessageBoxes boxes;
    std::vector<std::string> args;
    for (const QString& a : simArgs)
        args.push_back(a.toStdString());
    SimWindow w(language, args);
    QVERIFY2(w.started(), w.sim().error().c_str());
    QVERIFY(w.Open());
    QVERIFY(!w.Read());
    QCOMPARE(boxes.count(), 1);
    const MessageBoxRequest& box = boxes.last();
    // The message itself is as it always was; the exchange is behind Details.
    QCOMPARE(box.text, Str(ids::kNoResponse));
    QCOMPARE(box.icon(), MessageBoxRequest::Icon::Error);
    QVERIFY2(box.details.startsWith(Str(suggestion) + "\n\n" + Str(ids::kLogHeading) + "\n"),
             qPrintable(box.details));
    QVERIFY2(box.details.contains(QStringLiteral("- read\n")), qPrintable(box.details));
    for (const QString& line : shown)
        QVERIFY2(box.details.contains(line), qPrintable(line + " in:\n" + box.details));
}

void FailureDetailsTest::detailsOfAPortThatDoesNotOpen() {
    QFETCH(InterfaceLanguage, language);
    LanguageScope scope(language);
    MissingPorts ports(7);
    ScriptedMessageBoxes boxes;
    CRallycfgDlg dlg;
    dlg.Create();
    QTest::mouseClick(dlg.GetDlgItem(ctl::kOpen), Qt::LeftButton);
    QTRY_COMPARE(boxes.count(), 1);
    const MessageBoxRequest& box = boxes.last();
    QVERIFY2(box.text.startsWith(QStringLiteral("Cannot open COM7\n")), qPrintable(box.text));
    QCOMPARE(box.caption, QStringLiteral("Error"));
    // Nothing was sent, so no silence to explain: the log alone, the open last.
    QVERIFY2(box.details.startsWith(Str(ids::kLogHeading) + "\n"), qPrintable(box.details));
    QVERIFY2(box.details.endsWith(QStringLiteral(" ms - open COM7 at 115200 baud")),
             qPrintable(box.details));
    QTRY_VERIFY(dlg.IsControlEnabled(ctl::kOpen));
    dlg.DestroyWindow();
}

void FailureDetailsTest::detailsBoxShowsAndCopiesThroughAccessibility() {
    QFETCH(InterfaceLanguage, language);
    SimWindow w(language, {"--silent"});
    QVERIFY2(w.started(), w.sim().error().c_str());
    QVERIFY(w.Open());

    struct Seen {
        QString message;
        bool hiddenFirst = false;
        bool shownOnDetails = false;
        QString summary;
        QString details;
        QString clipboard;
        bool buttonsFit = false;
        bool onScreen = false;
        bool closedByOk = false;
    } seen;
    DetailsBoxDriver driver([&seen](QDialog& box) {
        auto* details = box.findChild<QPushButton*>(QStringLiteral("detailsButton"));
        auto* copy = box.findChild<QPushButton*>(QStringLiteral("copyButton"));
        auto* text = box.findChild<QPlainTextEdit*>(QStringLiteral("detailsText"));
        auto* message = box.findChild<QLabel*>(QStringLiteral("messageText"));
        auto* ok = box.findChild<QPushButton*>(QStringLiteral("okButton"));
        if (details == nullptr || copy == nullptr || text == nullptr || message == nullptr ||
            ok == nullptr)
            return;
        seen.message = message->text();
        seen.hiddenFirst = !text->isVisible();
        seen.shownOnDetails = Act(details) && QTest::qWaitFor([&] { return text->isVisible(); });
        seen.details = text->toPlainText();
        if (auto* summary = box.findChild<QLabel*>(QStringLiteral("detailsSummary"));
            summary != nullptr && summary->isVisible())
            seen.summary = summary->text();
        seen.buttonsFit = Fits(details) && Fits(copy) && Fits(ok);
        const QRect screen = box.screen()->availableGeometry();
        seen.onScreen = box.frameGeometry().width() <= screen.width() &&
                        box.frameGeometry().height() <= screen.height();
        if (Act(copy))
            (void)QTest::qWaitFor([] { return !QGuiApplication::clipboard()->text().isEmpty(); });
        seen.clipboard = QGuiApplication::clipboard()->text();
        seen.closedByOk = Act(ok) && QTest::qWaitFor([&] { return !box.isVisible(); });
    });
    QVERIFY(!w.Read());
    QVERIFY(driver.ran());
    QCOMPARE(seen.message, Str(ids::kNoResponse));
    QVERIFY(seen.hiddenFirst);
    QVERIFY(seen.shownOnDetails);
    // What it suggests above the lines; the lines from the heading on.
    QCOMPARE(seen.summary, Str(ids::kLogSuggestsNoAnswer));
    QVERIFY2(seen.details.startsWith(Str(ids::kLogHeading) + "\n"), qPrintable(seen.details));
    QVERIFY2(seen.details.contains(QStringLiteral("> r\\r")), qPrintable(seen.details));
    QCOMPARE(seen.clipboard,
             Str(ids::kNoResponse) + "\n\n" + seen.summary + "\n\n" + seen.details + "\n");
    QVERIFY(seen.buttonsFit);
    QVERIFY(seen.onScreen);
    QVERIFY(seen.closedByOk);
}

void FailureDetailsTest::deviceLogWindowFollowsTheExchange() {
    QFETCH(InterfaceLanguage, language);
    ScriptedMessageBoxes boxes;
    SimWindow w(language, {});
    QVERIFY2(w.started(), w.sim().error().c_str());
    QVERIFY(PressMenuItem(w.dlg.findChild<QMenu*>(QStringLiteral("menuView")),
                          Str(ids::kMenuDeviceLog)));
    QTRY_VERIFY(w.dlg.deviceLogWindow() != nullptr && w.dlg.deviceLogWindow()->isVisible());
    CDeviceLogDlg* log = w.dlg.deviceLogWindow();
    QCOMPARE(log->windowTitle(), Str(ids::kDeviceLogTitle));
    QVERIFY(!log->isModal());
    QVERIFY(Fits(log->copyButton()) && Fits(log->closeButton()));
    QVERIFY(log->frameGeometry().width() <= log->screen()->availableGeometry().width());
    auto* heading = log->findChild<QLabel*>(QStringLiteral("deviceLogHeading"));
    QVERIFY(heading != nullptr && heading->width() >= heading->minimumSizeHint().width());

    const QString opened = QStringLiteral("- open COM%1 at 115200 baud").arg(w.sim().comNumber());
    QVERIFY(w.Open());
    QTRY_VERIFY2(log->Text().contains(opened), qPrintable(log->Text()));
    QVERIFY(w.Read());
    // Every entry of the Read arrived while the window showed: the monitor's read chunks and
    // their answers, up to the last.
    QTRY_VERIFY2(log->Text().contains(QStringLiteral("> r 20 80\\r")), qPrintable(log->Text()));
    QTRY_VERIFY2(log->Text().contains(QStringLiteral("> r a0 80\\r")), qPrintable(log->Text()));
    QStringList tail;
    for (const std::string& line : w.dlg.Session().Log().Tail(3))
        tail << QString::fromStdString(line);
    QVERIFY2(log->Text().endsWith(tail.join('\n') + "\n"),
             qPrintable(log->Text().right(400) + "\n---\n" + tail.join('\n')));

    QVERIFY(Act(log->copyButton()));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), log->Text());

    QVERIFY(Act(log->closeButton()));
    QTRY_VERIFY(!log->isVisible());
    const QString closedWith = log->Text();
    QVERIFY(w.Read());
    QCOMPARE(log->Text(), closedWith);  // closed, it is not fed
    // Shown again, it holds the whole log, the Read it missed too.
    QVERIFY(PressMenuItem(w.dlg.findChild<QMenu*>(QStringLiteral("menuView")),
                          Str(ids::kMenuDeviceLog)));
    QTRY_VERIFY(log->isVisible());
    QVERIFY(log->Text().size() > closedWith.size());
    QCOMPARE(log->Text().count(QStringLiteral(" ms - read\n")), 2);
    QCOMPARE(boxes.count(), 0);
}

QTEST_MAIN(FailureDetailsTest)
#include "failure_details_test.moc"
