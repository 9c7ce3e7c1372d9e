// The four-field IPv4 address control, driven from the keyboard as a person would.

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "framework/controls.h"
#include "framework/ip_address_edit.h"

namespace {
// Keys: characters as typed; '\b' Backspace, '\t' Tab, '\x01' Shift+Tab.
void Press(const QString& keys) {
    for (QChar ch : keys) {
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target != nullptr);
        if (ch == QLatin1Char('\b'))
            QTest::keyClick(target, Qt::Key_Backspace);
        else if (ch == QLatin1Char('\t'))
            QTest::keyClick(target, Qt::Key_Tab);
        else if (ch == QChar(1))
            QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(target, ch.toLatin1());
    }
}

// A window with an edit before and after the control, as on a form.
struct Form {
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    IpAddressEdit* ip = new IpAddressEdit(&window);
    QLineEdit* after = new QLineEdit(&window);

    Form() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(ip);
        layout->addWidget(after);
        window.show();
    }
    QStringList texts() const {
        QStringList t;
        for (int i = 0; i < 4; ++i)
            t << ip->fieldEdit(i)->text();
        return t;
    }
    // 0..3 a field, -1 the edit after, -2 the edit before, -3 anything else.
    int focus() const {
        QWidget* f = QApplication::focusWidget();
        for (int i = 0; i < 4; ++i)
            if (f == ip->fieldEdit(i))
                return i;
        return f == after ? -1 : f == before ? -2 : -3;
    }
};
}  // namespace

class IpAddressEditTest : public QObject {
    Q_OBJECT
private slots:
    void keyboard_data();
    void keyboard();
    void tabEntersAtTheFirstField();
    void value();
};

void IpAddressEditTest::keyboard_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("focus");
    QTest::addColumn<uint32_t>("start");  // the address the control holds, its first field
                                          // selected; 0: a blank control

    QTest::newRow("dots between octets")
        << "192.168.1.20" << QStringList{"192", "168", "1", "20"} << 3 << 0u;
    QTest::newRow("a full field moves on")
        << "192168010" << QStringList{"192", "168", "10", ""} << 3 << 0u;
    QTest::newRow("above 255 becomes 255") << "300" << QStringList{"255", "", "", ""} << 1 << 0u;
    QTest::newRow("digits only") << "1a-2 b" << QStringList{"12", "", "", ""} << 0 << 0u;
    QTest::newRow("dot in an empty field does nothing")
        << ".1..2" << QStringList{"1", "2", "", ""} << 1 << 0u;
    QTest::newRow("dot in the last field does nothing")
        << "1.2.3.4.5" << QStringList{"1", "2", "3", "45"} << 3 << 0u;
    QTest::newRow("backspace in an empty field moves back")
        << "1.23.\b\b" << QStringList{"1", "2", "", ""} << 1 << 0u;
    QTest::newRow("backspace at the first field stays")
        << "\b\b7" << QStringList{"7", "", "", ""} << 0 << 0u;
    QTest::newRow("tab leaves the control") << "1.2\t" << QStringList{"1", "2", "", ""} << -1 << 0u;
    QTest::newRow("shift+tab leaves backwards")
        << "1.2.3\x01" << QStringList{"1", "2", "3", ""} << -2 << 0u;
    // Typed over a device's address: a dot right after a full field has moved on is the end of
    // that field, not of the next one.
    QTest::newRow("over an address, with dots")
        << "192.168.1.20" << QStringList{"192", "168", "1", "20"} << 3 << 0x0A000001u;
    QTest::newRow("over an address, a dot in a selected field does nothing")
        << ".7" << QStringList{"7", "0", "0", "1"} << 0 << 0x0A000001u;
}

void IpAddressEditTest::keyboard() {
    QFETCH(QString, keys);
    QFETCH(QStringList, fields);
    QFETCH(int, focus);
    QFETCH(uint32_t, start);
    Form form;
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    form.ip->setFocus();
    QTRY_COMPARE(form.focus(), 0);
    if (start != 0) {
        form.ip->setAddress(start);
        form.ip->fieldEdit(0)->selectAll();
    }
    Press(keys);
    QCOMPARE(form.texts(), fields);
    QCOMPARE(form.focus(), focus);
}

void IpAddressEditTest::tabEntersAtTheFirstField() {
    Form form;
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    form.before->setFocus();
    QTRY_COMPARE(form.focus(), -2);
    Press(QStringLiteral("\t"));
    QCOMPARE(form.focus(), 0);
    Press(QStringLiteral("\x01"));
    QCOMPARE(form.focus(), -2);

    QStringList names;
    for (int i = 0; i < 4; ++i)
        names << form.ip->fieldEdit(i)->accessibleName();
    names.removeDuplicates();
    QCOMPARE(names.size(), 4);
}

void IpAddressEditTest::value() {
    Form form;
    CIPAddressCtrl ctrl;
    QVERIFY(ctrl.Attach(form.ip));
    QVERIFY(!ctrl.Attach(form.before));  // not an address control
    QVERIFY(ctrl.Attach(form.ip));

    QVERIFY(ctrl.IsBlank());
    ctrl.SetAddress(0xC0A80114);  // first octet in the highest byte
    QCOMPARE(form.texts(), (QStringList{"192", "168", "1", "20"}));
    QCOMPARE(ctrl.GetAddress(), 0xC0A80114u);
    ctrl.SetAddress(0xFF000001);
    QCOMPARE(form.texts(), (QStringList{"255", "0", "0", "1"}));

    form.ip->setField(1, -1);  // a blank field counts as 0
    uint32_t address = 1;
    QCOMPARE(ctrl.GetAddress(address), 3);
    QCOMPARE(address, 0xFF000001u);

    ctrl.ClearAddress();
    QVERIFY(ctrl.IsBlank());
    QCOMPARE(ctrl.GetAddress(address), 0);
    QCOMPARE(address, 0u);
}

QTEST_MAIN(IpAddressEditTest)
#include "ip_address_edit_test.moc"
