/*
 * Builds the form the framework tests share and passes its dialog events to hooks or records that
 * a test can inspect. One exchange routine serves both directions, so its order decides which
 * field is refused first. The helpers run a test body inside the modal loop and type text into
 * whichever widget has the focus.
 */
#include "test_form_dialog.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "support/widget_driving.h"
#include "ui_test_form.h"

using namespace testform;

TestDialog::TestDialog() : CDialog(500) {}

TestDialog::~TestDialog() = default;

void TestDialog::SetupTemplate(QDialog* window) {
    ui_ = std::make_unique<Ui::TestForm>();
    ui_->setupUi(window);
}

void TestDialog::ReleaseTemplate() {
    ui_.reset();
}

void TestDialog::DoDataExchange(CDataExchange& dx) {
    DDX_Control(dx, kCombo, m_combo);
    DDX_Control(dx, kAddress, m_address);
    DDX_Text(dx, kNumber, m_number);
    ++pastNumber;
    DDX_Text(dx, kName, m_name);
    // Checks the member just exchanged, so it has to follow that field's DDX_Text.
    DDV_MaxChars(dx, m_name, 8);
    DDX_Text(dx, kBytes, m_bytes);
    DDV_MaxChars(dx, m_bytes, 6);
    DDX_Check(dx, kFlag, m_flag);
    DDX_Text(dx, kLabel, m_label);
    DDX_Text(dx, kAfter, m_after);
    DDX_CBIndex(dx, kCombo, m_sel);
    DDX_IPAddress(dx, kAddress, m_ip);
}

void TestDialog::OnCancel() {
    if (cancel)
        cancel();
    else
        CDialog::OnCancel();
}

void TestDialog::OnDestroy() {
    if (destroy)
        destroy();
}

void TestDialog::OnMessage(uint32_t message, intptr_t lParam) {
    messages.push_back(lParam);
    messageThreads.push_back(std::this_thread::get_id());
    CDialog::OnMessage(message, lParam);
}

int RunModal(CDialog& dlg, const std::function<void()>& body) {
    // Queued before DoModal, which blocks; the reference captures stay valid because this function
    // returns only after the loop.
    QTimer::singleShot(0, &dlg, [&] {
        body();
        if (QTest::currentTestFailed() && dlg.IsRunningModal())
            dlg.EndDialog(-99);
    });
    return dlg.DoModal();
}

void Type(const QString& text) {
    for (QChar ch : text) {
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target != nullptr);
        if (ch == QLatin1Char('\b'))
            QTest::keyClick(target, Qt::Key_Backspace);
        else
            TypeChar(target, ch);
    }
}
