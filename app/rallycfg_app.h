#pragma once
// CRallycfgApp: the application object. Its start-up decides the interface language, makes the
// two dialog fonts, has the user accept the disclaimer once (the acceptance is kept per user),
// and then runs the main window; the program ends when the main window's run returns.

#include <QString>
#include <cstdint>
#include <memory>

class DialogFonts;
class QSettings;

class CRallycfgApp {
public:
    // Where the acceptance lives: the per-user settings store under the maker's name
    // (platform/app_identity.h) and the application's name (the program file's name),
    // [SETTINGS] AGREEMENT.
    static constexpr char kSection[] = "SETTINGS";
    static constexpr char kAgreementValue[] = "AGREEMENT";

    CRallycfgApp();
    ~CRallycfgApp();
    CRallycfgApp(const CRallycfgApp&) = delete;
    CRallycfgApp& operator=(const CRallycfgApp&) = delete;

    // InitInstance, then ExitInstance; returns the process's exit code.
    int Run();

    // The start-up sequence. Always false: the main window has run (or was not to run) by the
    // time it returns, and there is no message loop of the application's own.
    bool InitInstance();
    // Releases the fonts; the exit code.
    int ExitInstance();

    uint8_t LanguageByte() const { return languageByte_; }

    // The per-user store of this program, with no system-wide fallbacks: one user's acceptance
    // is never another's.
    static std::unique_ptr<QSettings> OpenSettings();
    // The stored acceptance: 0 when absent, 0 or not a number; 1 only when stored exactly as
    // "1"; kOtherAgreement for any other number (the program then ends at once).
    static constexpr int kOtherAgreement = -1;
    static int ReadAgreement(QSettings& settings);
    static void WriteAgreement(QSettings& settings);

private:
    uint8_t languageByte_ = 0;
    std::unique_ptr<DialogFonts> fonts_;
};
