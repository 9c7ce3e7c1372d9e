// Renders the agreement, progress, About, password, account, WEP key and start options windows
// in English and in Korean to PNG files in
// the folder given as the only argument, so a person can look at them without a display.
// Run offscreen through scripts/render-windows.sh.
#include <QComboBox>
#include <QWidget>
#include <cstdio>

#include "config/string_table.h"
#include "dialogs/about_dlg.h"
#include "dialogs/agreement_dlg.h"
#include "dialogs/chg_pwd_dlg.h"
#include "dialogs/msg_dlg.h"
#include "dialogs/pppoe_dlg.h"
#include "dialogs/progress_host.h"
#include "dialogs/start_opt_dlg.h"
#include "dialogs/wep_key_dlg.h"
#include "config/form_model.h"
#include "support/window_renderer.h"

namespace {

using render::Save;

QString Str(int id) {
    return QString::fromStdString(LoadString(id));
}

void RenderAll(InterfaceLanguage language, const QString& suffix) {
    SetInterfaceLanguage(language);

    {
        CAgreementDlg agreement;
        agreement.Create();
        Save(&agreement, "agreement-" + suffix);
        // The last disclaimer of the list, with the box ticked.
        auto* list = agreement.GetDlgItemAs<QComboBox>(CAgreementDlg::kLanguageListId);
        list->setCurrentIndex(list->count() - 1);
        Q_EMIT list->activated(list->currentIndex());
        agreement.CheckDlgButton(CAgreementDlg::kAcceptId, 1);
        agreement.EnableControl(win::IDOK, true);
        Save(&agreement, "agreement-french-" + suffix);
        agreement.DestroyWindow();
    }
    {
        QWidget mainWindow;  // stands in for the main window the progress window centres on
        mainWindow.setGeometry(100, 100, 640, 480);
        mainWindow.show();
        ProgressWindowOwner progress(&mainWindow);
        progress.ShowProgress(Str(1110));
        progress.SetProgressRange(32, 512);
        progress.SetProgressPos(0);
        Save(progress.progressDlg(), "progress-" + suffix);
        progress.ShowProgress(Str(1111) + "\r\nMAC address 00:0E:8C:12:34:56");
        progress.SetProgressPos(300);
        Save(progress.progressDlg(), "progress-write-" + suffix);
        progress.CloseProgress();
    }
    {
        CAboutDlg about;
        about.Create();
        Save(&about, "about-" + suffix);
        about.DestroyWindow();
    }
    {
        CChgPwd password;
        password.m_newPassword = CodePageText("secret");
        password.Create();
        Save(&password, "password-" + suffix);
        password.CheckDlgButton(CChgPwd::kDeleteId, 1);
        password.EnableControl(CChgPwd::kNewPasswordId, false);
        password.EnableControl(CChgPwd::kRetypePasswordId, false);
        Save(&password, "password-delete-" + suffix);
        password.DestroyWindow();
    }
    {
        CPppoeDlg account;
        account.m_id = CodePageText("installer@example.net");
        account.m_password = account.m_retype = CodePageText("pass");
        account.Create();
        Save(&account, "account-" + suffix);
        account.DestroyWindow();
    }
    {
        CStartOpt options;
        options.m_infraStart = 1;
        options.Create();
        Save(&options, "start-options-" + suffix);
        options.DestroyWindow();
    }
    for (int bits : {64, 128}) {
        std::unique_ptr<CWepKeyDlg> wep;
        if (bits == 64) {
            wep = std::make_unique<CWepKey64>();
        } else {
            wep = std::make_unique<CWepKey128>();
        }
        WepKeySet keys;
        const std::size_t digits = bits == 64 ? 10 : 26;
        keys.m_keyText = {CodePageText(std::string(digits, '0')),
                          CodePageText(std::string(digits, 'A')),
                          CodePageText(std::string("0123456789ABCDEF0123456789", digits)),
                          CodePageText(std::string(digits, 'F'))};
        keys.m_keyId = 1;
        wep->Load(keys);
        wep->Create();
        // The third key shown in ASCII form, as after picking ASCII in its list.
        wep->m_formatCombo[2].SetCurSel(kKeyFormatAscii);
        wep->ConvertKey(2, kKeyFormatAscii);
        Save(wep.get(), QString("wep%1-").arg(bits) + suffix);
        wep->DestroyWindow();
    }
}

}  // namespace

int main(int argc, char** argv) {
    return render::RunRenderer(argc, argv, [] {
        RenderAll(InterfaceLanguage::kEnglish, "en");
        RenderAll(InterfaceLanguage::kKorean, "ko");
    });
}
