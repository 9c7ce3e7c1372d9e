#pragma once
// Where rallyconf-cli's lines go: results on standard output, messages on standard error, and
// a progress bar on standard error while it is a terminal (never with --quiet, never into a
// file or a pipe). The bar is one line, redrawn in place, and is wiped before any other line
// is written, so lines never mix with it.

#include <cstdio>
#include <map>
#include <string>

namespace cli {

class Terminal {
public:
    // `progressBar`: draw the bar (standard error is a terminal and not quiet).
    Terminal(bool quiet, bool verbose, bool progressBar, std::FILE* out = stdout,
             std::FILE* err = stderr);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Whether standard error is a terminal a bar may be drawn on.
    static bool ErrorIsTerminal();

    void Out(const std::string& line);      // a result line
    void OutRaw(const std::string& text);   // results as they are (no newline added)
    void Error(const std::string& line);    // always
    void Info(const std::string& line);     // unless quiet
    void Verbose(const std::string& line);  // only when verbose
    bool verbose() const { return verbose_; }
    bool quiet() const { return quiet_; }

    // Progress of one job, 0-100; Finish removes it from the bar.
    void Progress(const std::string& job, int percent);
    void Finish(const std::string& job);

private:
    void Wipe();
    void Draw();
    void Write(std::FILE* f, const std::string& text);

    bool quiet_;
    bool verbose_;
    bool bar_;
    std::FILE* out_;
    std::FILE* err_;
    std::map<std::string, int> jobs_;  // job -> percent, in name order
    bool drawn_ = false;
};

}  // namespace cli
