/*
 * Sends lines to standard output, standard error and an optional log file while keeping a one-line
 * progress bar below them. Text for the two streams goes through Write, which wipes the bar,
 * writes, flushes and draws the bar again. Progress and Finish update the job table and redraw
 * from it. The drawn_ flag records whether a bar is on the screen, so a wipe without one sends
 * nothing.
 */
#include "cli/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/serial_ports.h"

namespace cli {
namespace {

int TerminalColumns(std::FILE* f) {
    winsize ws{};
    if (ioctl(fileno(f), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
    // Used when the stream is not a terminal or reports a width of zero.
    return 80;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        char escape[8];
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            std::snprintf(escape, sizeof escape, "\\u%04X",
                          static_cast<unsigned char>(text[i + 1]));
            out += escape;
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Quiet overrides both other switches, so later code need only test verbose_ or bar_.
Terminal::Terminal(bool quiet, bool verbose, bool progressBar, std::FILE* out, std::FILE* err)
    : quiet_(quiet),
      verbose_(verbose && !quiet),
      bar_(progressBar && !quiet),
      out_(out),
      err_(err) {}

Terminal::~Terminal() {
    Wipe();
    if (logFile_)
        std::fclose(logFile_);
}

bool Terminal::OpenLogFile(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        error = "cannot create the log file " + path + ": " + std::strerror(errno);
        return false;
    }
    // The old log is closed only once the new one is open, so a failed call leaves the earlier log
    // in use.
    if (logFile_)
        std::fclose(logFile_);
    logFile_ = f;
    return true;
}

void Terminal::DeviceLogLine(const std::string& line) {
    const std::string text = EscapeControls(line) + "\n";
    if (verbose_)
        Write(err_, text);
    if (logFile_) {
        std::fwrite(text.data(), 1, text.size(), logFile_);
        // Flushed line by line, so the lines logged so far are in the file even if the program
        // ends abruptly.
        std::fflush(logFile_);
    }
}

bool Terminal::ErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

void Terminal::Write(std::FILE* f, const std::string& text) {
    Wipe();
    std::fwrite(text.data(), 1, text.size(), f);
    // The text must leave the buffer before the bar returns; otherwise it could appear after the
    // bar when both streams share a terminal.
    std::fflush(f);
    Draw();
}

void Terminal::Out(const std::string& line) {
    Write(out_, EscapeControls(line) + "\n");
}

void Terminal::OutRaw(const std::string& text) {
    Write(out_, text);
}

void Terminal::Error(const std::string& line) {
    Write(err_, EscapeControls(line) + "\n");
}

void Terminal::Info(const std::string& line) {
    if (!quiet_)
        Write(err_, EscapeControls(line) + "\n");
}

void Terminal::Verbose(const std::string& line) {
    if (verbose_)
        Write(err_, EscapeControls(line) + "\n");
}

bool Terminal::NaturalOrder::operator()(const std::string& a, const std::string& b) const {
    return NaturalLess(a, b);
}

void Terminal::Progress(const std::string& job, int percent) {
    if (!bar_)
        return;
    percent = std::clamp(percent, 0, 100);
    const auto [it, added] = jobs_.try_emplace(job);
    Bar& entry = it->second;
    // A job's first report draws even at 0 %, repeats of the same percentage do not, and reports
    // after Finish are ignored.
    if (entry.finished || (!added && entry.percent == percent))
        return;
    entry.percent = percent;
    Wipe();
    Draw();
}

void Terminal::Finish(const std::string& job) {
    if (!bar_)
        return;
    const auto it = jobs_.find(job);
    // A job that never reported progress is not added by finishing it.
    if (it == jobs_.end() || it->second.finished)
        return;
    it->second.finished = true;
    it->second.percent = 100;
    Wipe();
    Draw();
}

void Terminal::Wipe() {
    if (!drawn_)
        return;
    // Returns to the first column and erases to the end of that row, which suffices because Draw
    // keeps the bar to one row.
    std::fputs("\r\033[K", err_);
    std::fflush(err_);
    drawn_ = false;
}

void Terminal::Draw() {
    if (!bar_)
        return;
    int total = 0;
    std::vector<std::pair<std::string, int>> running;
    for (const auto& [job, entry] : jobs_) {
        total += entry.percent;
        if (!entry.finished)
            running.emplace_back(job, entry.percent);
    }
    // Also covers an empty job table, so the division below never has a zero divisor.
    if (running.empty())
        return;
    // Finished jobs count in the average: one done and one at 45 give 145 / 2 = 72 %, and 72 * 20
    // / 100 = 14 marks followed by 6 dashes.
    const int overall = total / static_cast<int>(jobs_.size());
    constexpr int kBarWidth = 20;
    const int filled = overall * kBarWidth / 100;
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] " +
                       std::to_string(overall) + "%";
    if (jobs_.size() > 1) {
        for (const auto& [job, percent] : running)
            line += "  " + EscapeControls(job) + " " + std::to_string(percent) + "%";
    } else {
        line += "  " + EscapeControls(running.front().first);
    }
    const auto columns = static_cast<std::size_t>(TerminalColumns(err_));
    // Stays one column short of the width so the cursor does not wrap to a second row, which Wipe
    // would not clear.
    if (line.size() >= columns)
        line.resize(columns > 1 ? columns - 1 : 0);
    std::fputs(line.c_str(), err_);
    std::fflush(err_);
    drawn_ = true;
}

}  // namespace cli
