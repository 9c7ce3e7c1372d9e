// The main window as it opens (the start-up image, no device): texts, values, what may be
// touched, names for screen readers, tab order, fit, and the ways it ends or stays open.
#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

#include "app/rallycfg_dlg.h"
#include "config/control_ids.h"
#include "config/string_ids.h"
#include "dialogs/about_dlg.h"
#include "dialogs/msg_dlg.h"
#include "dialogs/progress_host.h"
#include "dialogs/window_test_support.h"
#include "framework/ip_address_edit.h"
#include "config/image_codec.h"
#include "config/image_diff.h"
#include "config/image_file.h"
#include "modal_driver.h"
#include "scripted_files.h"
#include "platform/port_paths.h"
#include "serial/port_list.h"
#include "support/serial_tree.h"

namespace {

// The tab order of the form, by control ID.
const std::vector<int> kTabOrder{1051, 1030, 1007, 1008, 1010, 1013, 1039, 1038, 1040, 1042, 1020,
                                 1023, 1021, 1022, 1024, 1037, 1041, 1019, 1014, 1015, 1016, 1034,
                                 1017, 1029, 1027, 1004, 1001, 1003, 1005, 1026, 1032, 1028, 1033,
                                 1035, 1031, 1036, 1006, 1047, 1048, 1049, 1009, 1052, 1074};

// Control -> string its text comes from at opening.
const std::map<int, int> kRunTimeTexts{
    {1075, 103},  {1076, 104},  {1077, 105},  {1078, 108},  {1079, 109},  {1082, 1047},
    {1083, 1055}, {1084, 1056}, {1085, 1057}, {1086, 1058}, {1087, 1059}, {1088, 1060},
    {1089, 1061}, {1090, 1064}, {1091, 1065}, {1092, 1066}, {1026, 1067}, {1093, 1068},
    {1032, 1074}, {1100, 1084}, {1101, 1095}, {1038, 1085}, {1039, 1086}, {1040, 1087},
    {1048, 1088}, {1029, 1089}, {1037, 1090}, {1041, 1091}, {1047, 1092}, {1042, 1094},
    {1051, 1096}, {1052, 1097}, {1030, 1098}, {1033, 1099}, {1036, 1103}, {1074, 1100},
    {1035, 1101}, {1031, 1102}, {1044, 106},  {1080, 1046}, {1081, 1045}};

// Combo box ID to the string IDs of its rows, top to bottom. Whole lists are compared, so a
// missing, extra or moved row fails as much as a wrong text does.
const std::map<int, std::vector<int>> kListItems{{1020, {1050, 1051, 1052, 1053}},
                                                 {1004, {1062, 1063}},
                                                 {1005, {1071, 1072, 1073}},
                                                 {1009, {1069, 1070}}};

// Takes the rows in index order. An empty combo gives an empty list, which compares equal to a
// plain QStringList{}.
QStringList Items(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// The control ID a widget belongs to (a field of an address control counts as the control).
int OwnerId(const CDialog& dlg, QWidget* w) {
    // Climbs from the widget towards the dialog and stops at the first ancestor with an ID, so the
    // innermost control wins. Reaching the dialog itself, or running out of parents, gives -1.
    for (; w != nullptr && w != &dlg; w = w->parentWidget()) {
        const int id = dlg.ControlId(w);
        if (id != -1)
            return id;
    }
    return -1;
}

// Port discovery looks at a tree of the test's own for as long as it lives: comN links in the
// user's folder, no line of the machine's.
class PortTree {
public:
    // Must be constructed before the dialog under test, because the tests expect the list to be
    // filled from these links as soon as the dialog is created. Each link gets a node name of its
    // own: com1 points to missing-com1.
    explicit PortTree(const QStringList& links) {
        for (const QString& link : links)
            tree_.Link(link.toStdString(), tree_.node("missing-" + link.toStdString()));
        // The roots are switched over after the links are made, so discovery does not see a
        // half-built tree.
        UseSerialPortRoots(tree_.roots());
    }
    // Drops the override. This body runs before tree_ is destroyed, so discovery does not keep
    // roots whose tree is already gone.
    ~PortTree() { UseSerialPortRoots(std::nullopt); }
    // The roots are one setting for the whole process. A copy going out of scope would reset them
    // while the other object still relied on them.
    PortTree(const PortTree&) = delete;
    PortTree& operator=(const PortTree&) = delete;

private:
    SerialTree tree_;
};

// A created dialog without a modal loop, for tests that look at controls or call handlers
// directly. Tests that need the way the dialog ends build it themselves and use RunModal.
class Fixture {
public:
    // dlg is declared before scope_, so it is constructed before the language is set. The language
    // is in force by the time this body calls Create(), which is what gives the controls their
    // texts in that language.
    explicit Fixture(InterfaceLanguage language) : scope_(language) { dlg.Create(); }
    // The window goes while the language scope still stands, since members are destroyed after
    // this body.
    ~Fixture() { dlg.DestroyWindow(); }
    CRallycfgDlg dlg;

    QString Text(int id) const { return dlg.GetDlgItemText(id); }
    bool Enabled(int id) const { return dlg.IsControlEnabled(id); }

private:
    LanguageScope scope_;
};

}  // namespace

namespace {

// Counts the events of one type a widget gets.
class EventCounter : public QObject {
public:
    // The counter is written through a reference, so the test can read its own variable at any
    // moment. That variable has to outlive this object. Qt drops the filter by itself when the
    // object is destroyed.
    EventCounter(QWidget* widget, QEvent::Type type, int& count) : type_(type), count_(count) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_)
            ++count_;
        // Returning false passes the event on to the widget, so counting paints does not stop the
        // painting.
        return false;
    }

private:
    QEvent::Type type_;
    int& count_;
};

// The commands of a menu, separators left out.
QList<QAction*> Commands(QMenu* menu) {
    // Positions in the result count commands alone. With the actions A, separator, B, the command
    // B has index 1, and the tables of expected commands can leave separators out.
    QList<QAction*> commands;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            commands << a;
    return commands;
}

// Presses a menu's command `index` through the accessibility layer, as a screen reader does.
bool PressThroughAccessibility(QMenu* menu, int index) {
    // Walks the accessible children and counts those that are not separators until `index` is
    // reached. With the children A, separator, B and index 1, A makes `seen` 0, the separator is
    // passed over, and B makes it 1 and is pressed. A menu without an interface, an index past the
    // end or an entry without a press action gives false.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(menu);
    // Starts at -1 so that the first command, counted before it is compared, gets index 0.
    int seen = -1;
    for (int i = 0; a != nullptr && i < a->childCount(); ++i) {
        QAccessibleInterface* item = a->child(i);
        if (item == nullptr || item->role() == QAccessible::Separator)
            continue;
        if (++seen != index)
            continue;
        QAccessibleActionInterface* actions = item->actionInterface();
        if (actions == nullptr ||
            !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
            return false;
        // The true that follows says that the press was asked for, not what it did. Callers
        // therefore wait for the effect with a QTRY macro.
        actions->doAction(QAccessibleActionInterface::pressAction());
        return true;
    }
    return false;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// test of the same name then runs once for each row. init and cleanup are run around each of those
// rows.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // A new recorder for each row, so the box count starts from zero and tests can compare it with
    // exact numbers.
    void init() { boxes_ = std::make_unique<ScriptedMessageBoxes>(); }
    // Runs after a failed row as well, so scripted boxes do not leak into the next one.
    void cleanup() { boxes_.reset(); }

    void opensOnTheStartupImage_data();
    void opensOnTheStartupImage();
    void onlyThePortCommandsAndExitCanBeUsed_data();
    void onlyThePortCommandsAndExitCanBeUsed();
    void comPortListFromWhatIsFound_data();
    void comPortListFromWhatIsFound();
    void openWithNoPortFound();
    void everyControlIsNamedForScreenReaders_data();
    void everyControlIsNamedForScreenReaders();
    void framesAndTheMacLineAreNamed_data();
    void framesAndTheMacLineAreNamed();
    void tabOrderAndFirstFocus();
    void everyTextFits_data();
    void everyTextFits();
    void enterAndEscapeLeaveItOpenTheCloseBoxEndsIt();
    void exitEndsTheProgram_data();
    void exitEndsTheProgram();
    void aboutFromF1AndTheContextMenu();
    void menuBarAboveTheForm_data();
    void menuBarAboveTheForm();
    void quitFromTheMenu_data();
    void quitFromTheMenu();
    void verifyAfterWriteIsKept();
    void comPortListFollowsPlugAndUnplug();
    void saveAndOpenAnImage_data();
    void saveAndOpenAnImage();
    void openRefusesWhatIsNoImage_data();
    void openRefusesWhatIsNoImage();
    void saveNeverReplacesWhatIsNoFile();
    void compareNamesTheFieldsAsTheFormDoes_data();
    void compareNamesTheFieldsAsTheFormDoes();
    void progressBarTakesTheLastPositionOnceAFrame();

private:
    std::unique_ptr<ScriptedMessageBoxes> boxes_;
};

// Supplies the "language" column. Other _data slots call this one directly, so a language added to
// the helper reaches those tests too.
void MainWindowTest::opensOnTheStartupImage_data() {
    AddInterfaceLanguageRows();
}

void MainWindowTest::opensOnTheStartupImage() {
    QFETCH(InterfaceLanguage, language);
    Fixture f(language);
    CRallycfgDlg& dlg = f.dlg;
    // Str is looked up while the fixture's language is in force, so the same string ID gives the
    // expected text in whichever language the row names.
    QCOMPARE(dlg.windowTitle(), Str(102));
    QVERIFY(!dlg.windowIcon().isNull());
    QVERIFY(OffersOnly(dlg, true));

    for (const auto& [control, string] : kRunTimeTexts)
        QCOMPARE(f.Text(control), Str(string));
    for (const auto& [control, strings] : kListItems) {
        QStringList expected;
        for (int s : strings)
            expected << Str(s);
        // QCOMPARE on the lists checks number, order and text in one step.
        QCOMPARE(Items(dlg.GetDlgItemAs<QComboBox>(control)), expected);
    }
    // Template texts no opening step replaces.
    QCOMPARE(f.Text(ctl::kEapol), QString("EAPoL"));
    QCOMPARE(f.Text(ctl::kPowerDown), QString("Power Down"));
    if (language == InterfaceLanguage::kKorean)
        QVERIFY(HasHangul(f.Text(ctl::kLabelLocalIp)));

    // The start-up image: mode ATC, 19200 8N1, RS-232, 10.1.0.1/255.0.0.0, ARP and Tavcfg,
    // Water Mark 1, Infrastructure, channel 0, WEP None, Open System; nothing of a device.
    QCOMPARE(dlg.m_modeCombo.GetCurSel(), 1);
    // Read as the text of the selected row, so the check does not depend on where 19200 stands in
    // the list.
    QCOMPARE(dlg.m_baudCombo.GetLBText(dlg.m_baudCombo.GetCurSel()), QString("19200"));
    QCOMPARE(f.Text(ctl::kParity), QString("NONE"));
    QCOMPARE(f.Text(ctl::kDataBits), QString("8"));
    QCOMPARE(f.Text(ctl::kStopBit), QString("1Bit"));
    QCOMPARE(f.Text(ctl::kSerialType), QString("RS-232"));
    QCOMPARE(f.Text(ctl::kFlowControl), QString("NONE"));
    QCOMPARE(f.Text(ctl::kLocalIp), QString("10.1.0.1"));
    QCOMPARE(f.Text(ctl::kSubnetMask), QString("255.0.0.0"));
    QCOMPARE(f.Text(ctl::kGatewayIp), QString("0.0.0.0"));
    QCOMPARE(dlg.IsDlgButtonChecked(ctl::kArp), 1);
    QCOMPARE(dlg.IsDlgButtonChecked(ctl::kTavcfg), 1);
    QCOMPARE(dlg.IsDlgButtonChecked(ctl::kDhcp), 0);
    QCOMPARE(f.Text(ctl::kWaterMark), QString("1"));
    QCOMPARE(f.Text(ctl::kTimeout), QString("0"));
    QCOMPARE(f.Text(ctl::kLocalPort), QString("0"));
    // Selections are compared by row, counted from 0: Infrastructure is the second row, and the
    // other three lists stand on their first.
    QCOMPARE(dlg.m_wlanModeCombo.GetCurSel(), 1);
    QCOMPARE(dlg.m_channelCombo.GetCurSel(), 0);
    QCOMPARE(dlg.m_wepCombo.GetCurSel(), 0);
    QCOMPARE(dlg.m_authCombo.GetCurSel(), 0);
    QCOMPARE(f.Text(ctl::kSsid), QString());
    QCOMPARE(f.Text(ctl::kComment), QString());
    QCOMPARE(f.Text(ctl::kMacText), QString());
    QCOMPARE(f.Text(ctl::kVersionText), QString());

    // The COM port list holds what was found, the first selected.
    auto* ports = dlg.GetDlgItemAs<QComboBox>(ctl::kComPort);
    // No PortTree is used here, so the number of ports is whatever the machine has. The list is
    // therefore checked against the form's own count, and both outcomes, some and none, are
    // covered below.
    QCOMPARE(ports->count(), dlg.Form().m_portCount);
    if (ports->count() > 0) {
        QCOMPARE(ports->currentIndex(), 0);
        for (const QString& item : Items(ports))
            QVERIFY2(item.startsWith("COM"), qPrintable(item));
    } else {
        QVERIFY(!ports->isEnabled());
    }

    // The dialog font of the language everywhere.
    const QFont* font = CurrentDialogFont();
    // Stops the test before the pointer is used in the loop. The comparison there is of the font
    // family; size and weight are left open.
    QVERIFY(font != nullptr);
    for (QWidget* child : dlg.findChildren<QWidget*>())
        QCOMPARE(child->font().family(), font->family());
}

void MainWindowTest::onlyThePortCommandsAndExitCanBeUsed_data() {
    opensOnTheStartupImage_data();
}

void MainWindowTest::onlyThePortCommandsAndExitCanBeUsed() {
    QFETCH(InterfaceLanguage, language);
    // Open stays usable with no port found: it then tries COM0 and says it cannot.
    for (const QStringList& links : {QStringList{}, QStringList{"com1"}}) {
        // Declared before the fixture, so the dialog is created with the roots in place and
        // destroyed before they are restored. Both are rebuilt for each set of links.
        PortTree tree(links);
        Fixture f(language);
        const bool ports = !links.empty();
        for (int id : kTabOrder) {
            // With no link, Exit and Open are the IDs expected to be enabled; with com1, the port
            // list joins them. The other IDs in kTabOrder must be disabled, so a control that is
            // enabled too early is caught as well.
            const bool expected = id == ctl::kExit || id == ctl::kOpen ||
                                  (ports && id == ctl::kComPort);
            // The message carries the control ID and the number of links, since the line alone
            // would not tell which pass of the two loops failed.
            QVERIFY2(f.Enabled(id) == expected,
                     qPrintable(QStringLiteral("%1 with %2 ports").arg(id).arg(links.size())));
        }
    }
}

void MainWindowTest::comPortListFromWhatIsFound_data() {
    // "links" is given in the order the links are made, "offered" in the order the list must show
    // the port numbers.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QList<int>>("offered");
    QTest::newRow("none found") << QStringList{} << QList<int>{};
    // The order is by number. Sorted as text, com10 would come before com3; the expected result is
    // 1, 3, 10.
    QTest::newRow("ascending") << QStringList{"com3", "com10", "com1"} << QList<int>{1, 3, 10};
    // Both sides of the limit in one row: 30 is offered and 31 is left out.
    QTest::newRow("above 30 found, not offered")
        << QStringList{"com31", "com2", "com30"} << QList<int>{2, 30};
    // Ports that are found but not offered count as none: the list is empty and disabled, just as
    // in the first row.
    QTest::newRow("only above 30") << QStringList{"com31"} << QList<int>{};
}

void MainWindowTest::comPortListFromWhatIsFound() {
    QFETCH(QStringList, links);
    QFETCH(QList<int>, offered);
    PortTree tree(links);
    Fixture f(InterfaceLanguage::kEnglish);
    auto* list = f.dlg.GetDlgItemAs<QComboBox>(ctl::kComPort);
    QList<int> numbers;
    // The fallback comes out in the optional's own number type, so for uint16_t the -1 becomes
    // 65535. No row expects that, so a name that does not parse fails the comparison instead of
    // being skipped.
    for (const QString& item : Items(list))
        numbers.push_back(PortNumberFromName(item.toStdString()).value_or(-1));
    QCOMPARE(numbers, offered);
    // An empty QComboBox has the current index -1; otherwise the first row is selected.
    QCOMPARE(list->currentIndex(), offered.empty() ? -1 : 0);
    QCOMPARE(list->isEnabled(), !offered.empty());
    QVERIFY(f.Enabled(ctl::kOpen));
}

void MainWindowTest::openWithNoPortFound() {
    PortTree tree(QStringList{});
    Fixture f(InterfaceLanguage::kEnglish);
    QVERIFY(!f.Enabled(ctl::kComPort));
    QTest::mouseClick(f.dlg.GetDlgItem(ctl::kOpen), Qt::LeftButton);
    // Waits with the event loop running, because the box need not appear inside the click itself.
    QTRY_COMPARE(boxes_->count(), 1);
    // The line break belongs to the expected start: COM0 must be followed by it directly, and the
    // text after it is left open.
    QVERIFY2(boxes_->last().text.startsWith(QStringLiteral("Cannot open COM0\n")),
             qPrintable(boxes_->last().text));
    QCOMPARE(boxes_->last().caption, QStringLiteral("Error"));
    QCOMPARE(boxes_->last().icon(), MessageBoxRequest::Icon::Warning);
    // The deferred close that follows gives the empty list back, with Open.
    QTRY_VERIFY(f.Enabled(ctl::kComPort));
    QCOMPARE(f.dlg.GetDlgItemAs<QComboBox>(ctl::kComPort)->count(), 0);
    QVERIFY(f.Enabled(ctl::kOpen));
    // The failed attempt must not leave the form looking connected, so Close and Read stay
    // disabled.
    QVERIFY(!f.Enabled(ctl::kClose));
    QVERIFY(!f.Enabled(ctl::kRead));
}

void MainWindowTest::everyControlIsNamedForScreenReaders_data() {
    opensOnTheStartupImage_data();
}

void MainWindowTest::everyControlIsNamedForScreenReaders() {
    QFETCH(InterfaceLanguage, language);
    Fixture f(language);
    std::set<QString> objectNames;
    for (int id : kTabOrder) {
        QWidget* w = f.dlg.GetDlgItem(id);
        QVERIFY(w != nullptr);
        // insert().second is false for a name already in the set, so this demands object names
        // that are unique among the controls of kTabOrder.
        QVERIFY2(objectNames.insert(w->objectName()).second, qPrintable(w->objectName()));
        const QString name = w->accessibleName();
        QVERIFY2(!name.isEmpty(), qPrintable(QString::number(id)));
        // For buttons, what a reader is actually told is checked, and it must be the caption. The
        // accessibleName property tested above does not show that by itself.
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            QCOMPARE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name),
                     button->text());
        }
        // Five controls are excused from the Hangul check. Two of them, EAPoL and Power Down, show
        // the same English text in both languages, as opensOnTheStartupImage expects.
        if (language == InterfaceLanguage::kKorean && id != ctl::kEapol && id != ctl::kPowerDown &&
            id != ctl::kComPort && id != ctl::kSsid && id != ctl::kWep)
            QVERIFY2(HasHangul(name), qPrintable(name));
    }
    // Edits, lists and addresses are named by their labels, which the form rules may change.
    QCOMPARE(f.dlg.GetDlgItem(ctl::kLocalIp)->accessibleName(), f.Text(ctl::kLabelLocalIp));
    // Compared with the label's present text rather than a string ID, so the check still holds
    // when a form rule has swapped the label.
    QCOMPARE(f.dlg.GetDlgItem(ctl::kPeerIp)->accessibleName(), f.Text(ctl::kLabelPeerIp));
    QCOMPARE(f.dlg.GetDlgItem(ctl::kTimeout)->accessibleName(), f.Text(ctl::kLabelTimeout));
    QCOMPARE(f.dlg.GetDlgItem(ctl::kComment)->accessibleName(), f.Text(ctl::kLabelComment));
    QCOMPARE(f.dlg.GetDlgItem(ctl::kMode)->accessibleName(), f.Text(ctl::kLabelMode));
    // Screen readers on Linux find a list's or an edit's name through its label.
    for (int id : {ctl::kSerialType, ctl::kTimeout, ctl::kLocalIp}) {
        // relations() with Label gives the objects that label this one. Exactly one is expected,
        // and its name must agree with the name set on the control.
        const auto labels = QAccessible::queryAccessibleInterface(f.dlg.GetDlgItem(id))
                                ->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.front().first->text(QAccessible::Name),
                 f.dlg.GetDlgItem(id)->accessibleName());
    }
    // A list tells its name as its current item there: each one has a label or says what it
    // is in its description.
    for (QComboBox* list : f.dlg.findChildren<QComboBox*>()) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list);
        const bool labelled = !a->relations(QAccessible::Label).isEmpty();
        QVERIFY2(labelled || a->text(QAccessible::Description) == list->accessibleName(),
                 qPrintable(list->objectName()));
    }
    // The edit for one part of the address has a name of its own. It has to begin with the label
    // of the whole control, and startsWith leaves room for words about the part.
    auto* ip = f.dlg.GetDlgItemAs<IpAddressEdit>(ctl::kSubnetMask);
    QVERIFY(ip->fieldEdit(0)->accessibleName().startsWith(f.Text(ctl::kLabelSubnetMask)));
}

void MainWindowTest::framesAndTheMacLineAreNamed_data() {
    opensOnTheStartupImage_data();
}

void MainWindowTest::framesAndTheMacLineAreNamed() {
    QFETCH(InterfaceLanguage, language);
    Fixture f(language);
    // Every frame says what it holds, in the interface language, and still shows no title.
    const QList<QFrame*> frames = f.dlg.findChildren<QFrame*>(
        QRegularExpression(QStringLiteral("Frame$")), Qt::FindChildrenRecursively);
    // Frames are found by object names ending in "Frame". Without this check, a renaming that
    // matched none would let the loop pass without testing anything.
    QVERIFY(!frames.isEmpty());
    std::set<QString> names;
    for (QFrame* frame : frames) {
        const QString name = QAccessible::queryAccessibleInterface(frame)->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(frame->objectName()));
        // Two frames with the same name could not be told apart by ear, so names must be unique
        // within one language.
        QVERIFY2(names.insert(name).second, qPrintable(frame->objectName() + " " + name));
        if (language == InterfaceLanguage::kKorean)
            QVERIFY2(HasHangul(name), qPrintable(name));
        // Of the frame types, QGroupBox has a title that could be drawn; the accessible name must
        // not have been given through it.
        if (auto* box = qobject_cast<QGroupBox*>(frame))
            QCOMPARE(box->title(), QString());
    }
    // The MAC line: named for what it is, read out as the address it shows.
    QWidget* mac = f.dlg.GetDlgItem(ctl::kMacText);
    const QString address = QStringLiteral("00:1A:2B:3C:4D:5E");
    // The start-up image leaves this text empty, so an address is put in for the reader to find.
    f.dlg.SetDlgItemText(ctl::kMacText, address);
    QCOMPARE(f.Text(ctl::kMacText), address);
    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(mac);
    // Name and content are separate here: the name stays "MAC address" while the digits come
    // through the text interface. If the address were the name, a reader would not say what the
    // digits are.
    QCOMPARE(line->text(QAccessible::Name),
             language == InterfaceLanguage::kKorean ? QString::fromUtf8("MAC 주소")
                                                   : QStringLiteral("MAC address"));
    QAccessibleTextInterface* text = line->textInterface();
    QVERIFY(text != nullptr);
    QCOMPARE(text->text(0, text->characterCount()), address);
}

void MainWindowTest::tabOrderAndFirstFocus() {
    LanguageScope scope(InterfaceLanguage::kEnglish);
    CRallycfgDlg dlg;
    // RunModal runs these steps while the dialog is up, and the close() at the end lets it return.
    // First focus is part of being shown, so a dialog that is merely created would not do here.
    RunModal(dlg, [&] {
        std::vector<int> order;
        // The focus chain is a ring through the window's widgets. The walk starts after the dialog
        // and ends when it comes round to it again.
        for (QWidget* w = dlg.nextInFocusChain(); w != &dlg; w = w->nextInFocusChain()) {
            const int id = OwnerId(dlg, w);
            // Widgets without a control ID or not reachable by Tab are left out. Neighbours with
            // the same owner count once, so the fields of an address control, which follow each
            // other, give one entry. A control met again later would be added again and fail the
            // comparison.
            if (id != -1 && (w->focusPolicy() & Qt::TabFocus) &&
                (order.empty() || order.back() != id))
                order.push_back(id);
        }
        QCOMPARE(order, kTabOrder);
        // The check for focus on Open is made when the machine has a port; with none it is left
        // out.
        if (dlg.Form().m_portCount > 0)
            QCOMPARE(OwnerId(dlg, dlg.focusWidget()), ctl::kOpen);
        dlg.close();
    });
}

void MainWindowTest::everyTextFits_data() {
    opensOnTheStartupImage_data();
}

void MainWindowTest::everyTextFits() {
    QFETCH(InterfaceLanguage, language);
    Fixture f(language);
    f.dlg.show();
    // Sizes are final once the dialog has been shown and its pending layout events have run.
    QApplication::processEvents();
    const QRect window = f.dlg.rect();
    for (QWidget* w : f.dlg.findChildren<QWidget*>()) {
        // A hidden widget may not have been laid out, so its size says nothing about fit.
        if (!w->isVisible())
            continue;
        const QString what = w->objectName() + " " + ControlText(w);
        // mapTo gives the position in the dialog's own coordinates, so widgets nested in frames
        // can be compared with the same window rectangle.
        const QRect inWindow(w->mapTo(&f.dlg, QPoint(0, 0)), w->size());
        QVERIFY2(window.contains(inWindow), qPrintable(what));
        // For labels, buttons and combo boxes the minimum size hint follows from the text and
        // font. A widget smaller than that would cut its text off. Other types are checked for
        // position alone.
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
            qobject_cast<QComboBox*>(w)) {
            QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(what));
            QVERIFY2(w->height() >= w->minimumSizeHint().height(), qPrintable(what));
        }
    }
    // The labels the form rules change are wide enough for every text they can get.
    for (int label : {1044, 1080, 1081}) {
        auto* l = f.dlg.GetDlgItemAs<QLabel>(label);
        // Each label is measured against its own pair of texts: 1044 against 106 and 107, 1080
        // against 1046 and 1049, 1081 against 1045 and 1048. Only one of a pair can be showing, so
        // the other would not be covered by the loop above.
        for (int s : {106, 107, 1046, 1049, 1045, 1048})
            if (label == 1044   ? (s == 106 || s == 107)
                : label == 1080 ? (s == 1046 || s == 1049)
                                : (s == 1045 || s == 1048))
                QVERIFY(l->width() >= l->fontMetrics().horizontalAdvance(Str(s)));
    }
}

void MainWindowTest::enterAndEscapeLeaveItOpenTheCloseBoxEndsIt() {
    LanguageScope scope(InterfaceLanguage::kEnglish);
    CRallycfgDlg dlg;
    const int result = RunModal(dlg, [&] {
        // The keys are tried on the dialog itself and on a child, since a key the child does not
        // use is passed up to its parent.
        for (QWidget* target :
             {static_cast<QWidget*>(&dlg), dlg.GetDlgItem(ctl::kComPort)}) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Enter);
            QTest::keyClick(target, Qt::Key_Escape);
            QVERIFY(dlg.isVisible());
        }
        // Staying open is not enough: the keys must not have raised a message box either.
        QCOMPARE(boxes_->count(), 0);
        dlg.close();
    });
    // Closing the window gives 0, while Exit gives -1 in the next test. The two ways out can be
    // told apart by this result.
    QCOMPARE(result, 0);
}

void MainWindowTest::exitEndsTheProgram_data() {
    QTest::addColumn<int>("key");  // 0: a mouse click
    // 0 is not a key code Qt uses, so it is free to stand for the mouse.
    QTest::newRow("click") << 0;
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void MainWindowTest::exitEndsTheProgram() {
    QFETCH(int, key);
    LanguageScope scope(InterfaceLanguage::kEnglish);
    CRallycfgDlg dlg;
    const int result = RunModal(dlg, [&] {
        QWidget* exit = dlg.GetDlgItem(ctl::kExit);
        if (key == 0) {
            QTest::mouseClick(exit, Qt::LeftButton);
        } else {
            // The key has to reach a focused button, and focus may arrive a little after the
            // request, so the test waits for it before typing.
            dlg.GotoDlgCtrl(ctl::kExit);
            QTRY_VERIFY(exit->hasFocus());
            QTest::keyClick(exit, Qt::Key(key));
        }
        QTRY_VERIFY(!dlg.isVisible());
    });
    QCOMPARE(result, -1);
    // The optional must hold a value, and that value must be 0: an empty one would mean that no
    // end of the program had been asked for.
    QCOMPARE(QuitCode(), std::optional<int>(0));
}

void MainWindowTest::aboutFromF1AndTheContextMenu() {
    LanguageScope scope(InterfaceLanguage::kKorean);
    CRallycfgDlg dlg;
    ModalDriver driver;
    int abouts = 0;
    // The main window needs no steps from the driver, since its steps are in the RunModal lambda
    // below.
    driver.On("CRallycfgDlg", [](CDialog&) {});
    // Each About window is counted and ended at once. Without EndDialog it would stay open and
    // hold up the steps of the main window.
    driver.On("CAboutDlg", [&](CDialog& about) {
        ++abouts;
        QCOMPARE(about.windowTitle(), Str(102));
        about.EndDialog(1);
    });
    const int result = RunModal(dlg, [&] {
        dlg.activateWindow();
        // Qt matches shortcuts for the active window, so F1 would do nothing before activation.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QTest::keyClick(dlg.GetDlgItem(ctl::kOpen), Qt::Key_F1);
        QTRY_COMPARE(abouts, 1);
        // The context menu of the window's background offers the same command.
        QTimer::singleShot(0, &dlg, [&] {
            // Queued before the context menu event is sent, because a menu that runs its own loop
            // would keep sendEvent from returning. If no popup is up, the function returns
            // quietly, `abouts` stays at 1, and the wait for 2 below fails.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            QCOMPARE(menu->actions().size(), 1);
            QVERIFY(HasHangul(menu->actions().front()->text()));
            QCOMPARE(menu->actions().front()->shortcut(), QKeySequence(Qt::Key_F1));
            menu->actions().front()->trigger();
            // Triggering the action from code does not take the popup down, so it is closed
            // explicitly.
            menu->close();
        });
        QWidget* frame = dlg.findChild<QWidget*>("optionsFrame");
        // The event needs the same point twice, in the frame's coordinates and on the screen. (2,
        // 2) lies close to the frame's corner.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                frame->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(frame, &event);
        QTRY_COMPARE(abouts, 2);
        // And Help > About, pressed as a screen reader does.
        QVERIFY(PressThroughAccessibility(dlg.findChild<QMenu*>("menuHelp"), 0));
        QTRY_COMPARE(abouts, 3);
        dlg.close();
    });
    QCOMPARE(result, 0);
}


void MainWindowTest::menuBarAboveTheForm_data() {
    opensOnTheStartupImage_data();
}

void MainWindowTest::menuBarAboveTheForm() {
    QFETCH(InterfaceLanguage, language);
    Fixture f(language);
    f.dlg.show();
    QApplication::processEvents();
    QMenuBar* bar = f.dlg.menuBar();
    QVERIFY(bar != nullptr);

    // `commands` and `shortcuts` run in parallel and are read with the same index, so they must
    // have the same length. An empty key sequence means that the command has no shortcut.
    struct Menu {
        const char* object;
        int title;
        std::vector<int> commands;
        std::vector<QKeySequence> shortcuts;
    };
    // The order counts: menus as they stand in the bar, commands as they stand in their menu with
    // separators left out. A new command needs an entry in both lists at the same place.
    const Menu menus[] = {
        {"menuFile",
         ids::kMenuFile,
         {ids::kMenuOpenImage, ids::kMenuSaveImage, ids::kMenuCompareImage, ids::kMenuRecentImages,
          ids::kMenuQuit},
         {QKeySequence(Qt::CTRL | Qt::Key_O), QKeySequence(Qt::CTRL | Qt::Key_S), {}, {},
          QKeySequence(Qt::CTRL | Qt::Key_Q)}},
        {"menuDevice",
         ids::kMenuDevice,
         {ids::kMenuRead, ids::kMenuWrite, ids::kMenuVerify, ids::kMenuFactoryReset,
          ids::kMenuVerifyAfterWrite},
         {{}, {}, {}, {}, {}}},
        {"menuView", ids::kMenuView, {ids::kMenuDeviceLog}, {{}}},
        {"menuHelp", ids::kMenuHelp, {ids::kMenuAbout}, {QKeySequence(Qt::Key_F1)}},
    };
    // Checked first, so the indexing in the loop stays within the bar's actions.
    QCOMPARE(bar->actions().size(), int(std::size(menus)));
    std::set<QKeySequence> barMnemonics;
    for (std::size_t m = 0; m < std::size(menus); ++m) {
        QMenu* menu = bar->actions()[int(m)]->menu();
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->objectName(), QString(menus[m].object));
        QCOMPARE(menu->title(), Str(menus[m].title));
        // Every title and command has its own mnemonic, in both languages.
        QVERIFY2(barMnemonics.insert(QKeySequence::mnemonic(menu->title())).second,
                 qPrintable(menu->title()));
        // A text without "&" gives an empty sequence, and a single empty one would pass the
        // duplicate check above.
        QVERIFY(!QKeySequence::mnemonic(menu->title()).isEmpty());
        if (language == InterfaceLanguage::kKorean)
            QVERIFY2(HasHangul(menu->title()), qPrintable(menu->title()));
        const QList<QAction*> commands = Commands(menu);
        QCOMPARE(commands.size(), int(menus[m].commands.size()));
        // Starts afresh for each menu, because two commands may share a letter when they are in
        // different menus.
        std::set<QKeySequence> mnemonics;
        for (int c = 0; c < commands.size(); ++c) {
            QCOMPARE(commands[c]->text(), Str(menus[m].commands[std::size_t(c)]));
            QCOMPARE(commands[c]->shortcut(), menus[m].shortcuts[std::size_t(c)]);
            const QKeySequence mnemonic = QKeySequence::mnemonic(commands[c]->text());
            QVERIFY2(!mnemonic.isEmpty() && mnemonics.insert(mnemonic).second,
                     qPrintable(commands[c]->text()));
        }
    }
    // The device commands are usable exactly when their buttons are: not before a port opens.
    QMenu* device = bar->actions()[1]->menu();
    // Button for each of the first four device commands, in menu order. Verify has no entry of its
    // own kind here: it follows the Write button, which is why kWrite appears twice.
    const int buttons[] = {ctl::kRead, ctl::kWrite, ctl::kWrite, ctl::kInitEnv};
    for (int c = 0; c < 4; ++c)
        QCOMPARE(Commands(device)[c]->isEnabled(), f.Enabled(buttons[c]));
    // The loop would also pass if a command and its button were both enabled, so this pins the
    // state before a port is open.
    QVERIFY(!Commands(device)[0]->isEnabled());
    // Verify after write: a check item, on in a settings store that does not say otherwise.
    QAction* verifyAfterWrite = Commands(device)[4];
    QVERIFY(verifyAfterWrite->isCheckable());
    QVERIFY(verifyAfterWrite->isEnabled());
    QVERIFY(verifyAfterWrite->isChecked());
    // The check mark and the session's own setting are separate things to read, and both must say
    // on.
    QVERIFY(f.dlg.Session().VerifyAfterWrite());

    // The bar sits above the form, across the window, and nothing of the form is under it.
    const QRect barRect(bar->mapTo(&f.dlg, QPoint(0, 0)), bar->size());
    QCOMPARE(barRect.top(), 0);
    for (int id : kTabOrder) {
        QWidget* w = f.dlg.GetDlgItem(id);
        // QRect::bottom() is the last row inside the rectangle. For a bar 24 pixels high it is 23,
        // so a control starting at 24 touches the bar without lying under it.
        QVERIFY2(w->mapTo(&f.dlg, QPoint(0, 0)).y() > barRect.bottom(), qPrintable(w->objectName()));
    }
}

void MainWindowTest::quitFromTheMenu_data() {
    QTest::addColumn<bool>("accessibility");  // else Ctrl+Q
    QTest::newRow("Ctrl+Q") << false;
    QTest::newRow("accessibility Press") << true;
}

void MainWindowTest::quitFromTheMenu() {
    QFETCH(bool, accessibility);
    LanguageScope scope(InterfaceLanguage::kKorean);
    CRallycfgDlg dlg;
    const int result = RunModal(dlg, [&] {
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Index 4 is the fifth command of the File menu, Quit, with separators not counted. A
        // command added before it moves this number.
        if (accessibility)
            QVERIFY(PressThroughAccessibility(dlg.findChild<QMenu*>("menuFile"), 4));
        else
            QTest::keyClick(dlg.GetDlgItem(ctl::kOpen), Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!dlg.isVisible());
    });
    // The menu must end the program with the same two results as the Exit button: -1 from the
    // dialog and a quit code of 0.
    QCOMPARE(result, -1);
    QCOMPARE(QuitCode(), std::optional<int>(0));
}

// Three dialogs in turn share one settings store. The braces end each of the first two before the
// next is created, so what the next one shows must have come from the store. The last value
// written is on, the same as at the start.
void MainWindowTest::verifyAfterWriteIsKept() {
    {
        Fixture f(InterfaceLanguage::kKorean);
        QAction* item = f.dlg.findChild<QMenu*>("menuDevice")->actions().back();
        QVERIFY(item->isChecked());
        // Toggled as a screen reader does.
        QAccessibleInterface* menu =
            QAccessible::queryAccessibleInterface(f.dlg.findChild<QMenu*>("menuDevice"));
        // The item is the last one in the menu, for the accessible children as for the actions
        // above, so a command added after it would break both lookups.
        QAccessibleInterface* entry = menu->child(menu->childCount() - 1);
        // A reader gets the text without the "&" that marks the mnemonic.
        QCOMPARE(entry->text(QAccessible::Name), Str(ids::kMenuVerifyAfterWrite).remove('&'));
        entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!item->isChecked());
        QVERIFY(!f.dlg.Session().VerifyAfterWrite());
    }
    {
        // The next start finds it off, and turning it on is kept too.
        Fixture f(InterfaceLanguage::kEnglish);
        QVERIFY(!f.dlg.VerifyAfterWrite());
        QVERIFY(!f.dlg.Session().VerifyAfterWrite());
        // Set through the dialog's method this time, so both ways of changing the setting are
        // shown to be kept.
        f.dlg.SetVerifyAfterWrite(true);
    }
    Fixture f(InterfaceLanguage::kEnglish);
    QVERIFY(f.dlg.VerifyAfterWrite());
    QVERIFY(f.dlg.Session().VerifyAfterWrite());
}

void MainWindowTest::saveAndOpenAnImage_data() {
    opensOnTheStartupImage_data();
}

void MainWindowTest::saveAndOpenAnImage() {
    QFETCH(InterfaceLanguage, language);
    QTemporaryDir dir;
    // Stands in for the file dialogs: `answers` are used up in order, and `requests` records what
    // was asked. With no answer left, a dialog counts as cancelled, which the end of this test
    // relies on.
    ScriptedFiles files;
    Fixture f(language);
    const QString path = dir.filePath("saved.img");
    files.answers << path;
    f.dlg.Form().m_localPort = 4001;
    // Carries the member into the control, so the form shows 4001 before the save.
    f.dlg.UpdateData(false);
    f.dlg.OnSaveImage();
    QCOMPARE(boxes_->count(), 0);
    // Nothing was read: the form is saved as Write would send it, and the dialog says so.
    QCOMPARE(int(files.requests.size()), 1);
    QVERIFY(files.requests[0].save);
    QCOMPARE(files.requests[0].title, Str(ids::kSaveFormImageTitle));
    // The suggested name ends in the MAC address written without separators, followed by ".img".
    // endsWith leaves the folder in front of it open.
    QVERIFY(files.requests[0].suggested.endsWith(
        QString::fromStdString(MacAddressText(f.dlg.Session().Image(), "")) + ".img"));
    struct stat st {};
    QCOMPARE(::stat(path.toLocal8Bit().constData(), &st), 0);
    // The whole image is 480 bytes. openRefusesWhatIsNoImage uses 479 and 481 as the nearest sizes
    // that are refused.
    QCOMPARE(int(st.st_size), 480);
    // The mask removes the file type bits from st_mode. What is left must be read and write for
    // the owner and nothing for others.
    QCOMPARE(int(st.st_mode & 0777), 0600);
    EnvImage saved;
    std::string error;
    QVERIFY(LoadImageFile(path.toStdString(), saved, error));
    QCOMPARE(saved.U16(env::kLocalPort), uint16_t(4001));

    // Opening it puts the saved values back into the form.
    f.dlg.Form().m_localPort = 7;
    f.dlg.UpdateData(false);
    files.answers << path;
    f.dlg.OnOpenImage();
    QCOMPARE(files.requests.back().title, Str(ids::kOpenImageTitle));
    QCOMPARE(f.Text(ctl::kLocalPort), QString("4001"));
    QCOMPARE(boxes_->count(), 0);

    // The file is first among the recent ones, and picking it there opens it again.
    QCOMPARE(CRallycfgDlg::RecentImages().front(), QFileInfo(path).absoluteFilePath());
    auto* recent = f.dlg.findChild<QMenu*>("menuRecentImages");
    QVERIFY(recent != nullptr);
    // The entry starts with its number as the mnemonic, "&1" for the newest, followed by the full
    // path.
    QCOMPARE(recent->actions().front()->text(), "&1 " + QFileInfo(path).absoluteFilePath());
    f.dlg.Form().m_localPort = 7;
    f.dlg.UpdateData(false);
    QVERIFY(PressThroughAccessibility(recent, 0));
    QTRY_COMPARE(f.Text(ctl::kLocalPort), QString("4001"));
    // One request for the save and one for the first open.
    QCOMPARE(int(files.requests.size()), 2);  // no file dialog for a recent one
    // Cancel in the file dialog does nothing.
    f.dlg.OnOpenImage();
    f.dlg.OnSaveImage();
    QCOMPARE(boxes_->count(), 0);
}

void MainWindowTest::openRefusesWhatIsNoImage_data() {
    QTest::addColumn<InterfaceLanguage>("language");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");  // -1: none made; -2: a folder
    QTest::addColumn<QString>("says");
    // One byte short of the 480 an image has; the next row is one byte over. Both are refused with
    // the real size in the message.
    QTest::newRow("short, korean") << InterfaceLanguage::kKorean << "short.img" << 479
                                   << "is 479 bytes";
    QTest::newRow("long") << InterfaceLanguage::kEnglish << "long.img" << 481 << "is 481 bytes";
    QTest::newRow("empty") << InterfaceLanguage::kEnglish << "empty.img" << 0 << "is 0 bytes";
    // The expected words here and in the next row are the system's own error texts, which stay
    // English in the Korean interface.
    QTest::newRow("missing") << InterfaceLanguage::kEnglish << "missing.img" << -1
                             << "No such file";
    QTest::newRow("a folder") << InterfaceLanguage::kKorean << "folder.img" << -2
                              << "Is a directory";
}

void MainWindowTest::openRefusesWhatIsNoImage() {
    QFETCH(InterfaceLanguage, language);
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // A size of 0 or more makes a file of that length and -2 makes a folder. For -1 neither branch
    // applies and the path stays unused.
    if (size >= 0)
        std::ofstream(path.toStdString(), std::ios::binary) << std::string(std::size_t(size), 'Z');
    else if (size == -2)
        QVERIFY(QDir(dir.path()).mkdir(name));
    ScriptedFiles files;
    // The same path twice: one answer for Open, the other for Compare.
    files.answers << path << path;
    Fixture f(language);
    // A copy, so the comparison at the end is against the bytes as they were before either
    // attempt.
    const EnvImage before = f.dlg.Session().Image();
    const QString port = f.Text(ctl::kLocalPort);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Open and Compare refuse it alike.
        if (attempt == 0)
            f.dlg.OnOpenImage();
        else
            f.dlg.OnCompareImage();
        // Exactly one box for each attempt: 1 after Open, 2 after Compare.
        QCOMPARE(boxes_->count(), attempt + 1);
        const MessageBoxRequest& box = boxes_->last();
        QCOMPARE(box.icon(), MessageBoxRequest::Icon::Error);
        QCOMPARE(box.caption, Str(ids::kTitle));
        // section() keeps what comes before the "%1" of the string. The start of the message can
        // then be checked in both languages without building the path into it.
        QVERIFY2(box.text.startsWith(Str(ids::kImageNotOpened).section("%1", 0, 0)),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(says), qPrintable(box.text));
    }
    // Nothing of it reached the form or the image, and it is not among the recent files.
    QCOMPARE(f.Text(ctl::kLocalPort), port);
    QVERIFY(f.dlg.Session().Image().bytes == before.bytes);
    QVERIFY(!CRallycfgDlg::RecentImages().contains(QFileInfo(path).absoluteFilePath()));
}

void MainWindowTest::saveNeverReplacesWhatIsNoFile() {
    QTemporaryDir dir;
    // A folder under the very name the save is told to use.
    QVERIFY(QDir(dir.path()).mkdir("folder.img"));
    ScriptedFiles files;
    files.answers << dir.filePath("folder.img");
    Fixture f(InterfaceLanguage::kKorean);
    f.dlg.OnSaveImage();
    QCOMPARE(boxes_->count(), 1);
    QCOMPARE(boxes_->last().icon(), MessageBoxRequest::Icon::Error);
    QVERIFY(boxes_->last().text.startsWith(Str(ids::kImageNotSaved).section("%1", 0, 0)));
    QVERIFY2(boxes_->last().text.contains("not a regular file"), qPrintable(boxes_->last().text));
    // A refusal alone would not show that the folder was left in place.
    QVERIFY(QFileInfo(dir.filePath("folder.img")).isDir());
}

void MainWindowTest::compareNamesTheFieldsAsTheFormDoes_data() {
    opensOnTheStartupImage_data();
}

void MainWindowTest::compareNamesTheFieldsAsTheFormDoes() {
    QFETCH(InterfaceLanguage, language);
    QTemporaryDir dir;
    ScriptedFiles files;
    Fixture f(language);
    const QString same = dir.filePath("same.img");
    // The saved form is the base for the comparison: loading it back gives an image that differs
    // from the window's in no setting until the lines below change it.
    files.answers << same;
    f.dlg.OnSaveImage();
    EnvImage other;
    std::string error;
    QVERIFY(LoadImageFile(same.toStdString(), other, error));
    other.SetU16(env::kLocalPort, 4002);
    other.SetU8(env::kComment, 'X');
    // Flipping the lowest bit changes the setting whether it was 0 or 1, so the difference does
    // not depend on the start-up value.
    other.Set(env::kTelnet, other.Get(env::kTelnet) ^ 1);
    // A byte no field of the form covers: named by its offset.
    std::size_t loose = 0;
    // Looks for the first byte that no named field covers: one byte is inverted in a copy, and if
    // CompareImages then lists no field, that byte is loose. The loop ends at the first hit,
    // because `loose` is no longer 0.
    for (std::size_t i = env::kFirstWritten; i < EnvImage::kSize && loose == 0; ++i) {
        EnvImage probe = other;
        // XOR with 0xFF inverts all eight bits, so the byte differs whatever it held.
        probe.bytes[i] ^= 0xFF;
        if (image_diff::CompareImages(probe, other).fields.empty())
            loose = i;
    }
    // 0 stands for "none found". Without a loose byte the last expected line below could not be
    // tested.
    QVERIFY(loose != 0);
    other.bytes[loose] ^= 0xFF;
    const QString changed = dir.filePath("changed.img");
    QVERIFY(SaveImageFile(changed.toStdString(), other, error));

    // Each comparison takes one answer: the first call gets the unchanged file, the second the
    // changed one. Both are compared with what the window holds.
    files.answers << same << changed;
    f.dlg.OnCompareImage();
    QCOMPARE(boxes_->count(), 1);
    QCOMPARE(boxes_->last().caption, Str(ids::kCompareImageTitle));
    QVERIFY(boxes_->last().text.contains(Str(ids::kImageSameSettings)));
    f.dlg.OnCompareImage();
    QCOMPARE(boxes_->count(), 2);
    const QString text = boxes_->last().text;
    QVERIFY2(text.contains(Str(ids::kImageDiffersIn)), qPrintable(text));
    // Keeps the lines of the list and drops the sentences around them.
    const QStringList lines = text.split('\n').filter(QRegularExpression("^- "));
    // The changes were made in the order port, comment, Telnet, but the list must name Telnet
    // first. The order comes from the comparison, not from the edits. The loose byte is last, with
    // its offset put into the text.
    const QStringList expected{"- " + Str(ids::kTelnetCheck), "- " + Str(ids::kLocalPortLabel),
                               "- " + Str(ids::kCommentLabel),
                               "- " + Str(ids::kImageOtherBytes).arg(loose)};
    QCOMPARE(lines, expected);
    // Comparing changes nothing.
    QCOMPARE(f.Text(ctl::kLocalPort), QString("0"));
}

void MainWindowTest::comPortListFollowsPlugAndUnplug() {
    // A bare SerialTree rather than PortTree, because links are added and removed while the dialog
    // is open.
    SerialTree tree;
    UseSerialPortRoots(tree.roots());
    // Restores the roots even when a failed check returns early. It is declared between the tree
    // and the fixture, so the dialog goes first, then the roots are restored, then the tree is
    // removed.
    struct Restore {
        ~Restore() { UseSerialPortRoots(std::nullopt); }
    } restore;
    Fixture f(InterfaceLanguage::kKorean);
    auto* list = f.dlg.GetDlgItemAs<QComboBox>(ctl::kComPort);
    auto numbers = [&] {
        QList<int> n;
        for (const QString& item : Items(list))
            n.push_back(PortNumberFromName(item.toStdString()).value_or(-1));
        return n;
    };
    // The selection is read as a port number, because the row of the same port changes when
    // another is listed before it.
    auto selected = [&] { return PortNumberFromName(list->currentText().toStdString()); };
    QCOMPARE(numbers(), QList<int>{});
    QVERIFY(!list->isEnabled());

    // The first adapter into an empty list: listed, usable and selected.
    tree.Link("com5", tree.node("ttyUSB0"));
    // Nothing tells the dialog about the new link; it has to notice by itself, so the test waits
    // with the event loop running.
    QTRY_COMPARE(numbers(), QList<int>{5});
    QVERIFY(list->isEnabled());
    QCOMPARE(selected(), std::optional<uint16_t>(5));
    QCOMPARE(f.dlg.Form().m_portCount, 1);

    // Another before it: the selection stays on COM5.
    tree.Link("com2", tree.node("ttyUSB1"));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QTRY_COMPARE(numbers(), (QList<int>{2, 5}));
    QCOMPARE(selected(), std::optional<uint16_t>(5));
    // COM5 moves from row 0 to row 1 when COM2 is listed before it. The form's stored row must
    // move along, or it would now mean COM2.
    QCOMPARE(f.dlg.Form().m_portSel, list->currentIndex());

    // The selected one goes: the first is selected; all go: the list is empty and disabled.
    std::filesystem::remove(tree.path("dosdevices/com5"));
    QTRY_COMPARE(numbers(), QList<int>{2});
    QCOMPARE(selected(), std::optional<uint16_t>(2));
    std::filesystem::remove(tree.path("dosdevices/com2"));
    QTRY_COMPARE(numbers(), QList<int>{});
    QVERIFY(!list->isEnabled());
    // Open stays usable with the list empty again, as it is when the program starts without a
    // port.
    QVERIFY(f.Enabled(ctl::kOpen));

    // And plugged in again later: found again.
    tree.Link("com9", tree.node("ttyUSB7"));
    QTRY_COMPARE(numbers(), QList<int>{9});
    QVERIFY(list->isEnabled());
}

// The engine moves the bar as it accepts a reply, just before it sends the next command, and
// hundreds of times a Write: none of those moves may paint, or even touch the bar, inside the
// step; the bar shows the last of them soon after, painted once.
void MainWindowTest::progressBarTakesTheLastPositionOnceAFrame() {
    Fixture f(InterfaceLanguage::kEnglish);
    const std::string text = Str(ids::kReading).toStdString();
    f.dlg.ShowProgress(&text);
    CMsgDlg* progress = f.dlg.progressDlg();
    QVERIFY(progress != nullptr);
    // A window that is not exposed gets no paint events, so counting before this would prove
    // nothing.
    QVERIFY(QTest::qWaitForWindowExposed(progress));
    f.dlg.SetProgressRange(64, 512);
    QProgressBar* bar = progress->m_progress.bar();
    int paints = 0;
    QList<int> values;
    // Installed once the window is up, so the counts begin with the moves made below.
    EventCounter counter(bar, QEvent::Paint, paints);
    // QProgressBar emits this when the value really changes, so `values` holds the positions that
    // reached the bar, not the calls made.
    connect(bar, &QProgressBar::valueChanged, bar, [&](int v) { values << v; });

    // Each move in a step of its own, as replies come in: at most one paint a display frame.
    QElapsedTimer clock;
    clock.start();
    // 237 moves, from 64 to 300, with the event loop given a turn after each.
    for (int pos = 64; pos <= 300; ++pos) {
        f.dlg.SetProgressPos(pos);
        f.dlg.RepaintProgress();  // as the engine asks after each move
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(bar->value(), 300);
    QTRY_VERIFY(paints >= 1);
    // The most updates the elapsed time allows. With a frame of 40 ms and 200 ms passed, this
    // gives 200 / 40 + 2 = 7. The division rounds down, and the 2 leaves room for a frame begun at
    // either end.
    const qint64 frames = clock.elapsed() / ProgressWindowOwner::kFrameMs + 2;
    QVERIFY2(paints <= frames, qPrintable(QStringLiteral("%1 paints").arg(paints)));
    QVERIFY2(values.size() <= frames, qPrintable(QStringLiteral("%1 values").arg(values.size())));
    // Positions may be skipped, but the bar must not go backwards.
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    QCOMPARE(values.back(), 300);

    // Moves within one step: none touches the bar inside it.
    values.clear();
    const int before = paints;
    // No events are processed in this loop, so any change seen right after it would have been made
    // inside the calls themselves.
    for (int pos = 301; pos <= 350; ++pos) {
        f.dlg.SetProgressPos(pos);
        f.dlg.RepaintProgress();
    }
    QCOMPARE(paints, before);
    QVERIFY(values.isEmpty());
    // Of the 50 moves from 301 to 350, a single one reaches the bar: the last.
    QTRY_COMPARE(values, QList<int>{350});
    QTRY_VERIFY(paints > before);

    // Nothing new, nothing painted again.
    const int painted = paints;
    f.dlg.SetProgressPos(350);
    // Time for several frames, in which a needless repaint would show up.
    QTest::qWait(150);
    QCOMPARE(paints, painted);

    // Work that keeps the thread from its event loop for longer than a few frames (the parse
    // of a whole image) has the bar painted from the step itself.
    f.dlg.SetProgressPos(351);
    // qSleep blocks the thread without running the event loop, unlike qWait. The position 351
    // therefore stays pending and the time since the last frame grows.
    QTest::qSleep(120);
    f.dlg.SetProgressPos(352);
    f.dlg.RepaintProgress();
    // Compared at once, without waiting: the value and its one paint must be there when
    // RepaintProgress returns. 351 is skipped, so the count rises by 1 and not by 2.
    QCOMPARE(bar->value(), 352);
    QCOMPARE(paints, painted + 1);

    // A position still waiting when the window closes goes with it: the next operation's
    // window starts empty.
    f.dlg.SetProgressPos(400);
    f.dlg.CloseProgress();
    QVERIFY(f.dlg.progressDlg() == nullptr);
    f.dlg.ShowProgress(&text);
    QVERIFY(f.dlg.progressDlg() != nullptr);
    // Gives a position left over from the closed window the time to arrive in the new one, if it
    // had been kept.
    QTest::qWait(150);
    QVERIFY(f.dlg.progressDlg()->m_progress.bar()->value() != 400);
    f.dlg.CloseProgress();
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
