#include "console/device_session.h"

#include <algorithm>

#include "config/control_ids.h"
#include "config/factory.h"
#include "config/image_codec.h"
#include "console/dialects.h"

namespace {
constexpr int kPortNumberMax = 65535;
}  // namespace

DeviceSession::DeviceSession(HostWindow& window, SessionView& view, const PortOpsWrap& wrap)
    : window_(window),
      view_(view),
      commOps_(window, lib_, settings_, port_),
      ops_(wrap ? wrap(commOps_) : commOps_),
      engine_(window, view, ops_, image_, form_, device_) {
    FillStartupImage(image_);
    DecodeImage(image_, false, form_, device_);
}

DeviceSession::~DeviceSession() {
    Shutdown();
}

void DeviceSession::Initialize() {
    engine_.ForgetDevice();  // the start-up image is no device's
    FillStartupImage(image_);
    DecodeImage(image_, false, form_, device_);
    view_.UpdateData(false);
    engine_.ApplyFormRules();
    view_.ApplyControls({.enables = {{ctl::kClose, false}}});
    // The console's line: 8N1 without flow control (CommSettings' defaults), 115,200 baud,
    // which every open and every command sets again.
    settings_ = CommSettings{.portNumber = settings_.portNumber,
                             .baudCode = dialect::kMonitorBaudCode};
}

void DeviceSession::OpenPort(int comNumber) {
    const auto number =
        static_cast<uint16_t>(comNumber >= 0 && comNumber <= kPortNumberMax ? comNumber : 0);
    if (ops_.IsOpen()) {
        if (number == ops_.OpenPortNumber()) {
            ops_.Configure(dialect::kMonitorBaudCode);
            return;
        }
        const bool wasBusy = Busy();
        ops_.Close();
        if (engine_.EndOperationOnPortClose())
            engine_.OnNoResponse();
        NoteEnd(wasBusy);
    }
    ops_.Open(number, dialect::kMonitorBaudCode);
}

void DeviceSession::ClosePort() {
    if (ops_.ThreadRunning())
        window_.PostMessage(WM_PORT_NOTIFY, PORT_NOTIFY_CLOSE);
}

bool DeviceSession::PortInService() const {
    return ops_.ThreadRunning();
}

int DeviceSession::PortNumber() const {
    return ops_.OpenPortNumber();
}

bool DeviceSession::Busy() const {
    return engine_.CurrentOperation() != ConsoleEngine::OP_IDLE;
}

bool DeviceSession::Start(void (ConsoleEngine::*command)()) {
    // The commands stay clickable while the progress window shows: a second one would cut
    // the running exchange short, and without the watcher no reply could ever come.
    if (Busy() || !PortInService())
        return false;
    (engine_.*command)();
    return Busy();
}

bool DeviceSession::Read() {
    return Start(&ConsoleEngine::OnReadCommand);
}

bool DeviceSession::Write() {
    return Start(&ConsoleEngine::OnWriteCommand);
}

bool DeviceSession::InitializeEnv() {
    return Start(&ConsoleEngine::OnFactoryResetCommand);
}

bool DeviceSession::WriteImage(const EnvImage& image) {
    if (Busy() || !PortInService())
        return false;
    std::copy(image.bytes.begin() + env::kFirstWritten, image.bytes.end(),
              image_.bytes.begin() + env::kFirstWritten);
    return Start(&ConsoleEngine::OnWriteImageCommand);
}

void DeviceSession::ApplyFormRules() {
    engine_.ApplyFormRules();
}

bool DeviceSession::OnMessage(uint32_t message, intptr_t lParam) {
    const bool wasBusy = Busy();
    const bool taken = engine_.OnMessage(message, lParam);
    NoteEnd(wasBusy);
    return taken;
}

bool DeviceSession::OnTimer(int id) {
    const bool wasBusy = Busy();
    const bool taken = engine_.OnTimer(id);
    NoteEnd(wasBusy);
    return taken;
}

void DeviceSession::Shutdown() {
    ops_.Close();
    engine_.Shutdown();
}

void DeviceSession::NoteEnd(bool wasBusy) {
    if (wasBusy && !Busy())
        view_.OperationEnded(engine_.Completed());
}
