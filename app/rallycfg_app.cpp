/*
 * Carries the program from start-up to its exit code. InitInstance settles the language, Qt's
 * translations and the fonts before any dialog opens, then checks the stored agreement and runs
 * the main window modally. ExitInstance follows on every path, whether or not that window was
 * shown.
 */
#include "app/rallycfg_app.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSettings>

#include "framework/dialog_fonts.h"
#include "app/interface_language.h"
#include "app/qt_translations.h"
#include "app/rallycfg_dlg.h"
#include "dialogs/agreement_dlg.h"
#include "framework/dialog.h"
#include "platform/app_identity.h"
#include "resources/rallyconf_resources.h"

namespace {
QString AgreementKey() {
    return QStringLiteral("%1/%2").arg(QLatin1String(CRallycfgApp::kSection),
                                       QLatin1String(CRallycfgApp::kAgreementValue));
}
}  // namespace

CRallycfgApp::CRallycfgApp() = default;

CRallycfgApp::~CRallycfgApp() = default;

int CRallycfgApp::Run() {
    InitInstance();
    return ExitInstance();
}

std::unique_ptr<QSettings> CRallycfgApp::OpenSettings() {
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                QLatin1String(kOrganizationName),
                                                QCoreApplication::applicationName());
    settings->setFallbacksEnabled(false);
    return settings;
}

int CRallycfgApp::ReadAgreement(QSettings& settings) {
    const QVariant stored = settings.value(AgreementKey());
    if (!stored.isValid())
        return 0;
    // Only the texts this program writes count: a conversion would take 4294967297 (or "01")
    // for 1 and open the main window for a user who never accepted.
    const QString text = stored.toString();
    if (text == QLatin1String("0"))
        return 0;
    if (text == QLatin1String("1"))
        return 1;
    // The whole text must be a number: "01" or "7" gives kOtherAgreement, while "yes" gives 0 and
    // the disclaimer is shown again.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?[0-9]+\\s*$"));
    return number.match(text).hasMatch() ? kOtherAgreement : 0;
}

void CRallycfgApp::WriteAgreement(QSettings& settings) {
    // The integer reads back as the text "1", the one form ReadAgreement accepts.
    settings.setValue(AgreementKey(), 1);
    settings.sync();  // a failure is not noticed: the main window still runs this time
}

bool CRallycfgApp::InitInstance() {
    const std::unique_ptr<QSettings> settings = OpenSettings();
    languageByte_ = DecideInterfaceLanguage();
    InstallQtTranslations(InterfaceLanguageForByte(languageByte_));
    fonts_ = std::make_unique<DialogFonts>();
    InitRallyconfResources();  // the disclaimer documents for the rich-text view

    int agreement = ReadAgreement(*settings);
    // Only 0 asks. A refusal stores nothing, so the next start asks again; kOtherAgreement skips
    // the question and fails the check below.
    if (agreement == 0) {
        CAgreementDlg agreementDlg;
        if (agreementDlg.DoModal() == win::IDOK) {
            WriteAgreement(*settings);
            agreement = 1;
        }
    }
    if (agreement != 1) {
        return false;
    }

    CRallycfgDlg mainDlg;
    mainDlg.DoModal();
    return false;
}

int CRallycfgApp::ExitInstance() {
    // The dialogs were locals of InitInstance and are gone by now, so no window outlives the
    // fonts; their destructor also withdraws the message box font source.
    fonts_.reset();
    // Without a posted quit code the process exits with 0.
    return QuitCode().value_or(0);
}
