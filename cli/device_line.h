#pragma once
// One device on one port for rallyconf-cli: a DeviceSession with the command line as its
// window. Timers and posted messages run through the widgetless window (qt/qt_host_window)
// on the QCoreApplication's loop; message boxes become message lines; the progress window
// becomes a percentage. Each step is started and its end reported through a callback, so many
// lines can run side by side on one loop.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/ports.h"
#include "config/env_image.h"
#include "console/device_session.h"
#include "console/session_view.h"
#include "qt/qt_host_window.h"

namespace cli {

class DeviceLine : public QtHostWindow, public SessionView {
public:
    using Done = std::function<void(bool ok)>;

    explicit DeviceLine(PortName port);
    ~DeviceLine() override;
    DeviceLine(const DeviceLine&) = delete;
    DeviceLine& operator=(const DeviceLine&) = delete;

    const PortName& port() const { return port_; }

    // Each of these starts one step; `done` is called once, from the event loop, when it
    // ended: true when it did what it should. A failed step leaves its message in messages().
    void Open(Done done);
    void Read(Done done);
    // Offsets 32-479 of `image`, byte for byte, in the commands of the window's Write.
    void WriteImage(const EnvImage& image, Done done);
    // Initialize ENV over the image and form of the last read.
    void FactoryReset(Done done);
    // Closes the port at once; a step under way ends without its callback.
    void Close();

    // After a Read: the device's image, its form model and the dialect it spoke.
    const DeviceSession& session() const { return session_; }

    // After a failed Open: why, when the system ran out of descriptors or threads (the
    // port itself may be fine); empty otherwise.
    const std::string& resourceFailure() const { return resourceFailure_; }

    // The message texts shown since the line was made, each on one line.
    const std::vector<std::string>& messages() const { return messages_; }
    // Called with each message as it is shown.
    std::function<void(const std::string& message)> onMessage;
    // Called as the progress bar moves: 0-100 of the running step.
    std::function<void(int percent)> onProgress;

private:
    // HostWindow
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;

    // SessionView
    void ShowProgress(const std::string* text) override;
    void SetProgressText(const std::string& text) override;
    void CloseProgress() override;
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressPos(int position) override;
    void RepaintProgress() override;
    std::string Title() override;
    void ReportEncoderMessage(const std::string& message) override;
    void OperationEnded(bool complete) override;

    // QtHostWindow
    void OnPostedMessage(uint32_t message, intptr_t lParam) override;
    void OnTimer(int id) override;

    void Begin(Done done);
    void Finish(bool ok);
    void CheckOpen();

    PortName port_;
    DeviceSession session_;
    Done done_;
    bool opening_ = false;
    int rangeMin_ = 0;
    int rangeMax_ = 100;
    int shownPercent_ = -1;
    std::vector<std::string> messages_;
    std::string resourceFailure_;
};

// A message box text as one line: "No response from Tavlink. Please check the serial cable."
std::string OneLine(const std::string& text);

}  // namespace cli
