#include "cli/program.h"

#include <sys/stat.h>

#include <cstdio>

#include "cli/args.h"
#include "cli/exit_codes.h"
#include "cli/fields.h"
#include "cli/image_file.h"
#include "cli/render.h"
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

int RunFields(Terminal& term) {
    term.OutRaw(FieldsText());
    return kExitOk;
}

int RunDiff(const Options& o, Terminal& term, const FieldContext& context) {
    DeviceView sides[2];
    for (int i = 0; i < 2; ++i) {
        EnvImage image;
        std::string error;
        if (!LoadImageFile(o.diffSides[static_cast<std::size_t>(i)], image, error)) {
            term.Error(error);
            return kExitRefused;
        }
        sides[i] = ViewOfImage(image);
    }
    const std::string& a = o.diffSides[0];
    const std::string& b = o.diffSides[1];
    if (o.json) {
        term.Out(DiffJson(sides[0], sides[1], a, b, context));
    } else {
        for (const std::string& line : DiffTable(sides[0], sides[1], a, b, context))
            term.Out(line);
    }
    return ViewsDiffer(sides[0], sides[1], context) ? kExitMismatch : kExitOk;
}

}  // namespace

int RunProgram(const std::vector<std::string>& args) {
    Options o;
    std::string error;
    if (!ParseArguments(args, o, error)) {
        std::fprintf(stderr, "rallyconf-cli: %s\nTry 'rallyconf-cli --help'.\n", error.c_str());
        return kExitUsage;
    }
    if (o.help) {
        std::fputs(UsageText().c_str(), stdout);
        return kExitOk;
    }
    if (o.version) {
        std::printf("rallyconf-cli %s\n", RALLYCONF_VERSION);
        return kExitOk;
    }
    // Messages in the window's English words; texts in the device's code page.
    SetInterfaceLanguage(InterfaceLanguage::English);
    FieldContext context;
    context.codePage = o.codePage.value_or(SessionCodePage());
    context.showSecrets = o.showSecrets;

    Terminal term(o.quiet, o.verbose, Terminal::ErrorIsTerminal());
    switch (o.command) {
        case Command::Fields:
            return RunFields(term);
        case Command::Diff:
            return RunDiff(o, term, context);
        default:
            term.Error("not yet");
            return kExitFailure;
    }
}

}  // namespace cli
