/*
 * Takes one command line from its arguments to an exit code. Usage errors, help and version return
 * early; otherwise the language, the field context and the terminal are set up in turn, and the
 * chosen command's run function gets them and supplies the exit code.
 */
#include "cli/program.h"

#include <cstdio>

#include "cli/args.h"
#include "cli/command_line.h"
#include "cli/exit_codes.h"
#include "cli/fields.h"
#include "cli/terminal.h"
#include "config/string_table.h"
#include "platform/locale_language.h"
#include "rallyconf_version.h"

namespace cli {
namespace {

codepage::CodePage SessionCodePage() {
    return IsKoreanLanguageByte(SessionLanguageByte()) ? codepage::CodePage::Korean
                                                       : codepage::CodePage::Western;
}

}  // namespace

int RunProgram(const std::vector<std::string>& args) {
    Options o;
    std::string error;
    if (!ParseArguments(args, o, error)) {
        std::fprintf(stderr, "rallyconf-cli: %s\nTry 'rallyconf-cli --help'.\n", error.c_str());
        return kExitUsage;
    }
    // Tested before the version, so help wins when both are given.
    if (o.help) {
        const std::string text =
            o.command == Command::None ? UsageText() : CommandUsageText(DeclarationOf(o.command));
        std::fputs(text.c_str(), stdout);
        return kExitOk;
    }
    if (o.version) {
        std::printf("rallyconf-cli %s\n", RALLYCONF_VERSION);
        return kExitOk;
    }
    // Messages in the window's English words; texts in the device's code page.
    SetInterfaceLanguage(InterfaceLanguage::kEnglish);
    FieldContext context;
    // A code page given as an option wins over the one the session's language suggests.
    context.codePage = o.codePage.value_or(SessionCodePage());
    context.showSecrets = o.showSecrets;

    Terminal term(o.quiet, o.verbose, Terminal::ErrorIsTerminal());
    if (!o.logFile.empty()) {
        std::string logError;
        // Opened before the command runs, so a log that cannot be created stops the program before
        // the command starts.
        if (!term.OpenLogFile(o.logFile, logError)) {
            term.Error(logError);
            return kExitFailure;
        }
    }
    return DeclarationOf(o.command).run(o, term, context);
}

}  // namespace cli
