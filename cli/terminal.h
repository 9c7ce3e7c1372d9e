#pragma once
// Where rallyconf-cli's lines go: results on standard output, messages on standard error, and
// a progress bar on standard error while it is a terminal (never with --quiet, never into a
// file or a pipe). The bar is one line, redrawn in place, and is wiped before any other line
// is written, so lines never mix with it. Every line goes out with its control characters
// escaped (EscapeControls); OutRaw's text is the program's own.

#include <cstdio>
#include <map>
#include <string>
#include <string_view>

namespace cli {

// `text` with its control characters written out, so that a device's texts (an SSID, a
// comment) cannot move the cursor, clear the screen or retitle the window: "\n", "\r",
// "\t", other C0 controls and DEL as "\x1B", C1 controls (U+0080-U+009F, which some
// terminals obey) as "\u009B". Everything else, invalid UTF-8 included, is left as it is.
std::string EscapeControls(std::string_view text);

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
    // The device log's lines: on standard error when verbose, and into the file opened here.
    // False with `error` when the file cannot be created.
    bool OpenLogFile(const std::string& path, std::string& error);
    bool LogsDevices() const { return verbose_ || logFile_ != nullptr; }
    void DeviceLogLine(const std::string& line);
    bool quiet() const { return quiet_; }

    // Progress of one job, 0-100. Finish takes it off the bar's list but keeps it in the
    // whole, as done; the bar goes once every job on it finished.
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
    std::FILE* logFile_ = nullptr;
    struct NaturalOrder {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    struct Bar {
        int percent = 0;
        bool finished = false;  // still counted, as 100 %, so the whole never goes back
    };
    std::map<std::string, Bar, NaturalOrder> jobs_;  // COM5 before COM10
    bool drawn_ = false;
};

}  // namespace cli
