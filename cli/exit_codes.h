#pragma once
// Exit codes of rallyconf-cli, for scripts. With several ports, the code is that of the first
// port (in the order given) that failed.

namespace cli {

enum ExitCode : int {
    kExitOk = 0,            // everything done (diff: no setting differs)
    kExitFailure = 1,       // anything else: a file that cannot be written, no port to scan ...
    kExitUsage = 2,         // the command line is wrong
    kExitOpenFailed = 3,    // a port could not be opened
    kExitNoResponse = 4,    // a device did not answer (or the line went away mid-way)
    kExitMismatch = 5,      // --verify found other bytes than were sent; diff found differences
    kExitRefused = 6,       // input refused before anything was sent: a bad image file, an unknown
                            // or read-only field, a value out of range, a text over its limit,
                            // an unusable local IP address
    kExitInterrupted = 130  // stopped by Ctrl+C (SIGINT) or SIGTERM
};

}  // namespace cli
