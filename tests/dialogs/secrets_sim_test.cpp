// Each command against the simulated device: read it, change a value through the command's
// dialog, write, and find the bytes in the image the device kept. Nothing goes to the device
// when a dialog closes; the Write carries it.
#include <QCheckBox>
#include <QComboBox>
#include <QtTest>
#include <algorithm>
#include <optional>

#include "command_script.h"
#include "config/env_image.h"
#include "config/scramble.h"
#include "support/session_rig.h"
#include "dialogs/chg_pwd_dlg.h"
#include "dialogs/pppoe_dlg.h"
#include "dialogs/start_opt_dlg.h"
#include "dialogs/wep_key_dlg.h"
#include "support/sim_process.h"
#include "window_test_support.h"

namespace {

constexpr const char* kTitle = "Rallyconf";

// The simulator's image after: a Read, `change` (which runs a command on the rig's form and
// image), a Write. `read` receives the image as read. Empty when any step failed.
std::optional<EnvImage> ChangeAndWrite(const std::function<void(SessionRig&)>& change,
                                       EnvImage* read = nullptr) {
    SimProcess sim({"--dialect", "monitor"});
    [&] { QVERIFY2(sim.started(), sim.error().c_str()); }();
    SessionRig rig;
    if (!sim.started() || !rig.Open(sim.comNumber()) || !rig.Read()) {
        return std::nullopt;
    }
    if (read != nullptr) {
        *read = rig.session.Image();
    }
    change(rig);
    if (!rig.Write() || !rig.host.messages().empty() || !rig.Close()) {
        return std::nullopt;
    }
    sim.Stop();
    // The monitor read's five commands and the write's thirty-one, nothing in between: the
    // dialogs sent nothing themselves.
    const std::string heard = sim.Transcript();
    const auto commands = std::count(heard.begin(), heard.end(), '\r');
    [&] { QCOMPARE(commands, 5 + 31); }();
    return sim.SavedImage();
}

std::vector<uint8_t> Bytes(const EnvImage& image, std::size_t offset, std::size_t count) {
    return {image.bytes.begin() + static_cast<std::ptrdiff_t>(offset),
            image.bytes.begin() + static_cast<std::ptrdiff_t>(offset + count)};
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace

class SecretsSimTest : public QObject {
    Q_OBJECT
private slots:
    void init() { boxes_ = std::make_unique<ScriptedMessageBoxes>(); }
    void cleanup() {
        QCOMPARE(boxes_->count(), 0);
        boxes_.reset();
    }
    void password();
    void wepKeys();
    void account();
    void startOptions();

private:
    std::unique_ptr<ScriptedMessageBoxes> boxes_;
    LanguageScope scope_{InterfaceLanguage::kEnglish};
};

void SecretsSimTest::password() {
    CDialog owner(9999);
    const auto saved = ChangeAndWrite([&](SessionRig& rig) {
        DialogScript script({[](CDialog& dlg) {
            TypeInto(dlg.GetDlgItem(CChgPwd::kNewPasswordId), "Tav1ink!");
            TypeInto(dlg.GetDlgItem(CChgPwd::kRetypePasswordId), "Tav1ink!");
            QTest::keyClick(&dlg, Qt::Key_Return);
        }});
        command::OnChangePassword(owner, kTitle, rig.session.Image());
        QCOMPARE(script.runs(), 1);
    });
    QVERIFY(saved);
    const auto field = ScrambledPasswordField("Tav1ink!");
    QCOMPARE(Bytes(*saved, env::kDevicePassword, env::kDevicePasswordSize),
             std::vector<uint8_t>(field.begin(), field.end()));
}

void SecretsSimTest::wepKeys() {
    CDialog owner(9999);
    EnvImage read;
    const auto saved = ChangeAndWrite(
        [&](SessionRig& rig) {
            DialogScript script({[](CDialog& dlg) {
                const auto& design = CWepKey64::kDesign;
                auto* format = dlg.GetDlgItemAs<QComboBox>(design.formatLists[0]);
                format->setFocus();
                QTest::keyClick(format, Qt::Key_Down);  // ASCII
                TypeInto(dlg.GetDlgItem(design.keyEdits[0]), "Hello");
                TypeInto(dlg.GetDlgItem(design.keyEdits[3]), "c0ffee0042");
                auto* keyId = dlg.GetDlgItemAs<QComboBox>(design.keyIdList);
                keyId->setFocus();
                QTest::keyClick(keyId, Qt::Key_End);  // Key4
                QTest::keyClick(&dlg, Qt::Key_Return);
            }});
            // The user picked 64Bit in the WEP list; the Write reads it into the form.
            rig.session.Form().m_wepSel = 1;
            command::OnWepKey(owner, kTitle, 1, rig.session.Form());
            QCOMPARE(script.runs(), 1);
        },
        &read);
    QVERIFY(saved);
    QCOMPARE(saved->Get(env::kWep), 1u);
    QCOMPARE(saved->Get(env::kWepKeyId), 3u);
    const auto key0 = saved->Wep64Key(0);
    QCOMPARE(std::vector<uint8_t>(key0.begin(), key0.end()), Bytes("Hello"));
    const auto key3 = saved->Wep64Key(3);
    QCOMPARE(std::vector<uint8_t>(key3.begin(), key3.end()),
             (std::vector<uint8_t>{0xC0, 0xFF, 0xEE, 0x00, 0x42}));
    // The keys the dialog did not touch, and the 128-bit set, are the device's own.
    for (int i = 1; i < 3; ++i) {
        QVERIFY(std::ranges::equal(saved->Wep64Key(i), read.Wep64Key(i)));
    }
    for (int i = 0; i < 4; ++i) {
        QVERIFY(std::ranges::equal(saved->Wep128Key(i), read.Wep128Key(i)));
    }
}

void SecretsSimTest::account() {
    CDialog owner(9999);
    const auto saved = ChangeAndWrite([&](SessionRig& rig) {
        DialogScript script({[](CDialog& dlg) {
            TypeInto(dlg.GetDlgItem(CPppoeDlg::kIdId), "site-7.installer@tavlink.example");
            TypeInto(dlg.GetDlgItem(CPppoeDlg::kPasswordId), "pa55");
            TypeInto(dlg.GetDlgItem(CPppoeDlg::kRetypeId), "pa55");
            QTest::keyClick(&dlg, Qt::Key_Return);
        }});
        command::OnEapId(owner, kTitle, rig.session.Form());
        QCOMPARE(script.runs(), 1);
    });
    QVERIFY(saved);
    QCOMPARE(saved->AccountName(), std::string("site-7.installer@tavlink.example"));
    QCOMPARE(Bytes(*saved, env::kAccountPassword, env::kAccountPasswordSize),
             (std::vector<uint8_t>{'p', 'a', '5', '5', 0, 0, 0, 0}));
    // The 32-byte name in its three pieces.
    QCOMPARE(Bytes(*saved, env::kAccountNamePiece1, 8), Bytes("site-7.i"));
    QCOMPARE(Bytes(*saved, env::kAccountNamePiece2, 8), Bytes("nstaller"));
    QCOMPARE(Bytes(*saved, env::kAccountNamePiece3, 16), Bytes("@tavlink.example"));
}

void SecretsSimTest::startOptions() {
    CDialog owner(9999);
    EnvImage read;
    const auto saved = ChangeAndWrite(
        [&](SessionRig& rig) {
            DialogScript script({[](CDialog& dlg) {
                for (int id : {CStartOpt::kAdhocId, CStartOpt::kInfraId}) {
                    if (dlg.IsDlgButtonChecked(id) == 0) {
                        ClickCheckBox(dlg.GetDlgItem(id));
                    }
                }
                QTest::keyClick(&dlg, Qt::Key_Return);
            }});
            command::OnStartOption(owner, rig.session.Form());
            QCOMPARE(script.runs(), 1);
        },
        &read);
    QVERIFY(saved);
    QCOMPARE(saved->Get(env::kAdhocStart), 1u);
    QCOMPARE(saved->Get(env::kInfraStart), 1u);
    // The rest of the flag word as the device had it.
    const uint32_t bits = (1u << 12) | (1u << 13);
    QCOMPARE(saved->Get({env::kWlanFlags, 0, 32}) & ~bits, read.Get({env::kWlanFlags, 0, 32}) & ~bits);
}

QTEST_MAIN(SecretsSimTest)
#include "secrets_sim_test.moc"
