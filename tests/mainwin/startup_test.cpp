// Start-up: the acceptance kept per user decides between the agreement dialog, the main window
// and nothing at all.
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/rallycfg_app.h"
#include "dialogs/agreement_dlg.h"
#include "framework/message_box.h"
#include "modal_driver.h"

namespace {

// One user's settings store, in a folder of its own.
class UserHome {
public:
    // Each new home becomes the current one at once, since dir_ already exists when the body runs.
    // The path is process-wide, so the last home built or switched to with Use() wins.
    UserHome() { Use(); }
    // setPath affects only QSettings objects created afterwards, so call this before Start()
    // builds the application.
    void Use() const {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    }
    // Follows the layout the native format has on Unix, so a test can reach this home's file even
    // while another home is current.
    QString file() const {
        return dir_.path() + "/QuilmarkSystems/" + QCoreApplication::applicationName() + ".conf";
    }
    // Gives an invalid QVariant when the key is absent, which is how a test tells "nothing stored"
    // from a stored 0.
    QVariant stored() const {
        return QSettings(file(), QSettings::IniFormat).value("SETTINGS/AGREEMENT");
    }
    // The local QSettings writes its file when it is destroyed on return, so a following Start()
    // finds the value.
    void store(const QVariant& value) const {
        QSettings settings(file(), QSettings::IniFormat);
        settings.setValue("SETTINGS/AGREEMENT", value);
    }

private:
    QTemporaryDir dir_;
};

void Accept(CDialog& dialog) {
    ClickCheckBox(dialog.GetDlgItemAs<QCheckBox>(CAgreementDlg::kAcceptId));
    QTest::mouseClick(dialog.GetDlgItem(win::IDOK), Qt::LeftButton);
}

// Needs the scripted boxes from init() to answer the confirmation that Cancel raises.
void Decline(CDialog& dialog) {
    QTest::mouseClick(dialog.GetDlgItem(win::IDCANCEL), Qt::LeftButton);  // "Yes" to leaving
}

void CloseMainWindow(CDialog& dialog) {
    dialog.close();
}

// One start of the program: what it showed.
std::vector<std::string> Start(const std::function<void(CDialog&)>& agreement) {
    ModalDriver driver;
    // Both handlers must be in place before Run(), which does not return until the dialogs it
    // shows are closed.
    driver.On("CAgreementDlg", agreement);
    driver.On("CRallycfgDlg", CloseMainWindow);
    CRallycfgApp app;
    const int code = app.Run();
    // A nonzero code only warns; the tests judge a start by the windows shown, in order.
    if (code != 0)
        qWarning("exit code %d", code);
    return driver.shown();
}

using Shown = std::vector<std::string>;
const Shown kAgreementThenMain{"CAgreementDlg", "CRallycfgDlg"};
const Shown kMainOnly{"CRallycfgDlg"};
const Shown kAgreementOnly{"CAgreementDlg"};

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row, so the box count starts afresh each time.
    void init() { boxes_ = std::make_unique<ScriptedMessageBoxes>(); }
    void cleanup() { boxes_.reset(); }

    void firstStartAcceptsOnceThenGoesStraightToTheMainWindow() {
        UserHome home;
        QCOMPARE(Start(Accept), kAgreementThenMain);
        QCOMPARE(home.stored().toString(), QString("1"));
        QCOMPARE(Start(Accept), kMainOnly);
    }

    void cancelStoresNothingAndAsksAgainNextTime() {
        UserHome home;
        QCOMPARE(Start(Decline), kAgreementOnly);
        QCOMPARE(boxes_->count(), 1);  // the confirmation, answered Yes
        QVERIFY(!home.stored().isValid());
        QCOMPARE(Start(Decline), kAgreementOnly);
    }

    // The text decides, not its numeric value: "01" and "+1" would parse as 1, yet they show
    // nothing.
    void storedValue_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<Shown>("shown");
        QTest::newRow("1: main window at once") << QVariant(1) << kMainOnly;
        QTest::newRow("0: agreement") << QVariant(0) << kAgreementThenMain;
        QTest::newRow("not a number: agreement") << QVariant("yes") << kAgreementThenMain;
        QTest::newRow("2: nothing") << QVariant(2) << Shown{};
        QTest::newRow("-1: nothing") << QVariant(-1) << Shown{};
        // 2^32 + 1 and 2^32 are 1 and 0 to a 32-bit conversion; neither was ever written.
        QTest::newRow("4294967297: nothing") << QVariant("4294967297") << Shown{};
        QTest::newRow("4294967296: nothing") << QVariant("4294967296") << Shown{};
        QTest::newRow("01: nothing") << QVariant("01") << Shown{};
        QTest::newRow("+1: nothing") << QVariant("+1") << Shown{};
    }
    void storedValue() {
        QFETCH(QVariant, stored);
        QFETCH(Shown, shown);
        UserHome home;
        home.store(stored);
        QCOMPARE(Start(Accept), shown);
        // An INI file gives values back as strings, so a stored 2 is compared as "2".
        if (shown.empty())
            QCOMPARE(home.stored(), QVariant(stored.toString()));  // left as it was
    }

    void acceptanceIsPerUser() {
        UserHome first;
        QCOMPARE(Start(Accept), kAgreementThenMain);
        UserHome second;  // another user of the same machine
        QCOMPARE(Start(Decline), kAgreementOnly);
        first.Use();
        // Decline would leave kAgreementOnly if the agreement came up, so kMainOnly proves the
        // first user's acceptance was found.
        QCOMPARE(Start(Decline), kMainOnly);
    }

    void systemWideValuesDoNotAcceptForTheUser() {
        UserHome home;
        QTemporaryDir system;
        // QSettings falls back to the system scope for keys the user lacks, so this value is
        // within the program's reach.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, system.path());
        // The temporary is destroyed at the end of the statement, which puts the value on disk
        // before Start().
        QSettings(
            system.path() + "/QuilmarkSystems/" + QCoreApplication::applicationName() + ".conf",
            QSettings::IniFormat)
            .setValue("SETTINGS/AGREEMENT", 1);
        QCOMPARE(Start(Decline), kAgreementOnly);
    }

private:
    std::unique_ptr<ScriptedMessageBoxes> boxes_;
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
