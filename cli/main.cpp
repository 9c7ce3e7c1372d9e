// rallyconf-cli: see `rallyconf-cli --help` and the man page rallyconf-cli(1).

#include <QCoreApplication>
#include <string>
#include <vector>

#include "cli/program.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("rallyconf-cli");
    std::vector<std::string> args(argv + 1, argv + argc);
    return cli::RunProgram(args);
}
