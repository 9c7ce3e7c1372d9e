#include "cli/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

namespace cli {
namespace {

int TerminalColumns(std::FILE* f) {
    winsize ws{};
    if (ioctl(fileno(f), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
    return 80;
}

}  // namespace

Terminal::Terminal(bool quiet, bool verbose, bool progressBar, std::FILE* out, std::FILE* err)
    : quiet_(quiet),
      verbose_(verbose && !quiet),
      bar_(progressBar && !quiet),
      out_(out),
      err_(err) {}

Terminal::~Terminal() {
    Wipe();
}

bool Terminal::ErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

void Terminal::Write(std::FILE* f, const std::string& text) {
    Wipe();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
    Draw();
}

void Terminal::Out(const std::string& line) {
    Write(out_, line + "\n");
}

void Terminal::OutRaw(const std::string& text) {
    Write(out_, text);
}

void Terminal::Error(const std::string& line) {
    Write(err_, line + "\n");
}

void Terminal::Info(const std::string& line) {
    if (!quiet_)
        Write(err_, line + "\n");
}

void Terminal::Verbose(const std::string& line) {
    if (verbose_)
        Write(err_, line + "\n");
}

void Terminal::Progress(const std::string& job, int percent) {
    if (!bar_)
        return;
    percent = std::clamp(percent, 0, 100);
    auto it = jobs_.find(job);
    if (it != jobs_.end() && it->second == percent)
        return;
    jobs_[job] = percent;
    Wipe();
    Draw();
}

void Terminal::Finish(const std::string& job) {
    if (!bar_ || jobs_.erase(job) == 0)
        return;
    Wipe();
    Draw();
}

void Terminal::Wipe() {
    if (!drawn_)
        return;
    std::fputs("\r\033[K", err_);
    std::fflush(err_);
    drawn_ = false;
}

void Terminal::Draw() {
    if (!bar_ || jobs_.empty())
        return;
    int total = 0;
    for (const auto& [job, percent] : jobs_)
        total += percent;
    const int overall = total / static_cast<int>(jobs_.size());
    constexpr int kBarWidth = 20;
    const int filled = overall * kBarWidth / 100;
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] " +
                       std::to_string(overall) + "%";
    if (jobs_.size() > 1) {
        for (const auto& [job, percent] : jobs_)
            line += "  " + job + " " + std::to_string(percent) + "%";
    } else {
        line += "  " + jobs_.begin()->first;
    }
    const auto columns = static_cast<std::size_t>(TerminalColumns(err_));
    if (line.size() >= columns)
        line.resize(columns > 1 ? columns - 1 : 0);
    std::fputs(line.c_str(), err_);
    std::fflush(err_);
    drawn_ = true;
}

}  // namespace cli
