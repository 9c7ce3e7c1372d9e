// rallyconf: reads, edits and writes the configuration of a Tavlink device server over a
// serial cable.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/rallycfg_app.h"
#include "rallyconf_version.h"

namespace {
bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Qt aborts without a display; say what to do instead.
bool HasDisplay() {
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("rallyconf %s\n", RALLYCONF_VERSION);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "Usage: rallyconf\n"
            "Reads, edits and writes the configuration of a Tavlink device server through a\n"
            "COM port.\n"
            "\n"
            "COM numbers: COMn is the link ~/.config/QuilmarkSystems/dosdevices/comN (under\n"
            "$XDG_CONFIG_HOME when set) when there is one. The machine's serial lines (ttyS\n"
            "ports with a UART, by line number, then USB adapters and other serial devices by\n"
            "their /dev/serial/by-path name) each take the lowest number from 1 up that no\n"
            "link takes. A number neither gives opens /dev/ttyS(n-1).\n"
            "The COM list shows COM1 to COM30 in ascending order of number, a simulator\n"
            "started with the program first.\n");
        return 0;
    }
    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "rallyconf: no display (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                     "Run it on a desktop, or under a virtual X server: xvfb-run -a rallyconf\n");
        return 1;
    }
    QApplication app(argc, argv);
    // The desktop entry this window belongs to (its icon and name in the shell's dock).
    QGuiApplication::setDesktopFileName(QStringLiteral("example.quilmark.Rallyconf"));
    CRallycfgApp theApp;
    return theApp.Run();
}
