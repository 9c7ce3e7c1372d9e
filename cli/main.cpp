// rallyconf-cli: see `rallyconf-cli --help` and the man page rallyconf-cli(1).

#include <QCoreApplication>
#include <csignal>
#include <string>
#include <vector>

#include "cli/program.h"

int main(int argc, char** argv) {
    // A reader that goes away (`... | head`) must not kill the program between one device's
    // write and the next: output then fails quietly and every operation under way completes.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("rallyconf-cli");
    std::vector<std::string> args(argv + 1, argv + argc);
    return cli::RunProgram(args);
}
