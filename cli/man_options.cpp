// Prints the OPTIONS section of rallyconf-cli(1) in roff, from the options as the program
// declares them; the build puts it into the page (cmake/ManFromHelp.cmake).

#include <cstdio>

#include "cli/command_line.h"

int main() {
    std::fputs(cli::OptionsRoff().c_str(), stdout);
    return 0;
}
