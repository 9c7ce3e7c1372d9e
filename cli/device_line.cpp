#include "cli/device_line.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "config/string_ids.h"
#include "config/string_table.h"
#include "platform/port_paths.h"

namespace cli {
namespace {

// The line's own message, off the session's IDs.
constexpr uint32_t kStepEnded = win::WM_USER + 100;
// The watcher's thread and its events each need a descriptor: without one, the port is in
// service but deaf.
constexpr const char* kNoThreadMessage = "Can't create thread";

// Why opening failed, when the system ran out of what it needs (descriptors, threads); empty
// for a refusal of the port itself. `err` is errno as the failure left it.
std::string ResourceFailure(int err, const std::string& message) {
    const bool noThread = message == kNoThreadMessage;
    if (err == EMFILE || err == ENFILE || (noThread && (err == EAGAIN || err == ENOMEM)))
        return std::strerror(err);
    // errno may have moved on since; a descriptor asked for now tells whether any is left.
    const int probe = ::eventfd(0, EFD_CLOEXEC);
    if (probe < 0)
        return std::strerror(errno);
    ::close(probe);
    return noThread ? "the system refused a new thread" : "";
}

}  // namespace

std::string OneLine(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", i);
        const std::string line = text.substr(i, end == std::string::npos ? end : end - i);
        i = end == std::string::npos ? text.size() : end + 1;
        if (line.empty())
            continue;
        if (!out.empty()) {
            const char last = out.back();
            out += (last == '.' || last == '!' || last == '?' || last == ':') ? " " : ": ";
        }
        out += line;
    }
    return out;
}

DeviceLine::DeviceLine(PortName port) : port_(std::move(port)), session_(*this, *this) {
    session_.Initialize();
}

DeviceLine::~DeviceLine() {
    session_.Shutdown();  // joins the watcher before the event host goes
}

void DeviceLine::Open(Done done) {
    done_ = std::move(done);
    resourceFailure_.clear();
    // A port named by its path opens as the COM number that leads to it, so that the line
    // is the one the window would open.
    const int number = port_.com ? port_.com : ComNumberForPath(port_.path);
    if (number == 0) {
        MessageBox("no COM port leads to this device; give it one with a link: ln -s " +
                       port_.path + " " + DosDevicesDir() + "/comN",
                   "Error", win::MB_ICONWARNING);
        Finish(false);
        return;
    }
    opening_ = true;
    session_.OpenPort(number);
    CheckOpen();
}

void DeviceLine::CheckOpen() {
    if (!opening_)
        return;
    if (!resourceFailure_.empty()) {
        // A port without its watcher takes no input: every step would wait its timers out
        // and end as "no response".
        opening_ = false;
        session_.Shutdown();
        Finish(false);
        return;
    }
    if (session_.PortInService()) {
        opening_ = false;
        Finish(true);
    } else if (!session_.Port().isOpen) {
        opening_ = false;  // the open failed; its message has been shown
        Finish(false);
    }
}

void DeviceLine::Begin(Done done) {
    done_ = std::move(done);
    shownPercent_ = -1;
}

void DeviceLine::Read(Done done) {
    Begin(std::move(done));
    if (!session_.Read())
        Finish(false);
}

void DeviceLine::WriteImage(const EnvImage& image, Done done) {
    Begin(std::move(done));
    if (!session_.WriteImage(image))
        Finish(false);
}

void DeviceLine::FactoryReset(Done done) {
    Begin(std::move(done));
    if (!session_.InitializeEnv())
        Finish(false);
}

void DeviceLine::Close() {
    session_.Shutdown();
    // A step that ended but was not reported yet is not reported at all.
    done_ = nullptr;
    opening_ = false;
}

void DeviceLine::Finish(bool ok) {
    // Reported on the next turn of the loop, so the next step never starts inside the
    // session's own call.
    PostMessage(kStepEnded, ok ? 1 : 0);
}

void DeviceLine::OperationEnded(bool complete) {
    Finish(complete);
}

// HostWindow

int DeviceLine::MessageBox(const std::string& text, const std::string&, unsigned) {
    if (opening_ && resourceFailure_.empty())
        resourceFailure_ = ResourceFailure(errno, text);
    messages_.push_back(OneLine(text));
    if (onMessage)
        onMessage(messages_.back());
    return win::IDOK;
}

// SessionView

void DeviceLine::ShowProgress(const std::string*) {}

void DeviceLine::SetProgressText(const std::string&) {}

void DeviceLine::CloseProgress() {}

void DeviceLine::SetProgressRange(int minimum, int maximum) {
    rangeMin_ = minimum;
    rangeMax_ = std::max(maximum, minimum + 1);
}

void DeviceLine::SetProgressPos(int position) {
    const int percent = std::clamp((position - rangeMin_) * 100 / (rangeMax_ - rangeMin_), 0, 100);
    if (percent == shownPercent_)
        return;
    shownPercent_ = percent;
    if (onProgress)
        onProgress(percent);
}

void DeviceLine::RepaintProgress() {}

std::string DeviceLine::Title() {
    return LoadString(ids::kTitle);
}

void DeviceLine::ReportEncoderMessage(const std::string& message) {
    MessageBox(message, {}, win::MB_ICONERROR);
}

// QtHostWindow

void DeviceLine::OnPostedMessage(uint32_t message, intptr_t lParam) {
    if (message == kStepEnded) {
        if (done_) {
            Done done = std::move(done_);
            done_ = nullptr;
            done(lParam != 0);
        }
        return;
    }
    session_.OnMessage(message, lParam);
    CheckOpen();
}

void DeviceLine::OnTimer(int id) {
    session_.OnTimer(id);
}

}  // namespace cli
