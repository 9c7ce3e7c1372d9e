#include "console/device_session.h"

#include <algorithm>

#include "config/control_ids.h"
#include "config/factory.h"
#include "config/image_codec.h"
#include "console/dialects.h"

namespace {
constexpr int kPortNumberMax = 65535;
}  // namespace

DeviceSession::DeviceSession(HostWindow& window, SessionView& view, FormControls* controls,
                             const PortOpsWrap& wrap)
    : window_(window),
      view_(view),
      relay_(*this, view, controls),
      hostRelay_(*this, window),
      commOps_(hostRelay_, lib_, settings_, port_),
      ops_(wrap ? wrap(commOps_) : commOps_),
      logOps_(ops_, log_),
      engine_(hostRelay_, relay_, relay_, logOps_, image_, form_, device_) {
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
    deviceImage_.reset();
    baseline_ = image_;
    relay_.UpdateData(false);
    engine_.ApplyFormRules();
    relay_.ApplyControls({.enables = {{ctl::kClose, false}}});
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
    opening_ = true;
    logOps_.Open(number, dialect::kMonitorBaudCode);
    opening_ = false;
}

int DeviceSession::HostRelay::MessageBox(const std::string& text, const std::string& caption,
                                         unsigned flags) {
    // A port that did not open reports it within the open, before the port counts as open;
    // a note about an open port (a network line's settings) is no failure.
    const bool explained =
        session_.engine_.ReportingNoResponse() || (session_.opening_ && !session_.port_.isOpen);
    if (!explained)
        return window_.MessageBox(text, caption, flags);
    return window_.MessageBoxWithDetails(text, caption, flags, DeviceLogReport(session_.log_));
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

bool DeviceSession::Start(void (ConsoleEngine::*command)(), const char* what) {
    // The commands stay clickable while the progress window shows: a second one would cut
    // the running exchange short, and without the watcher no reply could ever come.
    if (Busy() || !PortInService())
        return false;
    readBackPending_ = false;
    readingBack_ = false;
    log_.BeginOperation(what);
    (engine_.*command)();
    // Set once the write runs: a refused one (the local IP check) closes its progress window.
    readBackPending_ = writing_ && verifyAfterWrite_ && Busy();
    return Busy();
}

bool DeviceSession::HoldsProgress() const {
    return readBackPending_ && engine_.CurrentOperation() == ConsoleEngine::OP_IDLE &&
           engine_.Completed();
}

bool DeviceSession::Verify() {
    if (Busy() || !PortInService())
        return false;
    sent_ = ImageOfForm();
    return StartReadBack(false);
}

bool DeviceSession::StartReadBack(bool afterWrite) {
    readBackPending_ = false;
    readBackAfterWrite_ = afterWrite;
    log_.BeginOperation(afterWrite ? "read back" : "verify");
    engine_.OnReadCommand();
    readingBack_ = Busy();
    return readingBack_;
}

void DeviceSession::EndReadBack() {
    readingBack_ = false;
    if (!engine_.Completed() || !ImageValid()) {
        // No answer (the no-response message has said so): what came in of the image goes;
        // the session's image is again what was sent, or what the form was encoded over.
        std::copy(sent_.bytes.begin() + env::kFirstWritten, sent_.bytes.end(),
                  image_.bytes.begin() + env::kFirstWritten);
        return;
    }
    const EnvImage readBack = image_;
    const image_diff::Difference difference =
        image_diff::CompareImages(readBack, sent_, env::kFirstWritten);
    deviceImage_ = readBack;
    baseline_ = readBack;
    // The form goes back to what was sent (or what it held): what differs stays in it,
    // marked as changed, for another Write.
    std::copy(sent_.bytes.begin() + env::kFirstWritten, sent_.bytes.end(),
              image_.bytes.begin() + env::kFirstWritten);
    if (!difference.empty() || !readBackAfterWrite_) {
        DecodeImage(image_, true, form_, device_);
        relay_.UpdateData(false);
        engine_.ApplyFormRules();
    }
    view_.VerifyEnded(readBackAfterWrite_, difference);
}

bool DeviceSession::Read() {
    writing_ = false;
    return Start(&ConsoleEngine::OnReadCommand, "read");
}

bool DeviceSession::Write() {
    writing_ = true;
    return Start(&ConsoleEngine::OnWriteCommand, "write");
}

bool DeviceSession::InitializeEnv() {
    writing_ = true;
    return Start(&ConsoleEngine::OnFactoryResetCommand, "initialize ENV");
}

bool DeviceSession::WriteImage(const EnvImage& image) {
    if (Busy() || !PortInService())
        return false;
    std::copy(image.bytes.begin() + env::kFirstWritten, image.bytes.end(),
              image_.bytes.begin() + env::kFirstWritten);
    writing_ = true;
    return Start(&ConsoleEngine::OnWriteImageCommand, "write image");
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
    if (!wasBusy || Busy())
        return;
    // The last answer is an entry now, before the view (and the log's listener) hears the end.
    log_.Flush();
    if (readBackPending_) {
        readBackPending_ = false;
        if (engine_.Completed()) {
            sent_ = image_;
            if (StartReadBack(true))
                return;
            view_.CloseProgress();
        }
    } else if (readingBack_) {
        EndReadBack();
        view_.OperationEnded(engine_.Completed());
        return;
    }
    // A Read that completed holds the device's image; a Write that completed sent offsets
    // 32-479 of the session's image, which the device now holds beside its own identity (an
    // opened file's may be another device's).
    if (engine_.Completed() && ImageValid()) {
        EnvImage held = image_;
        if (writing_ && deviceImage_)
            std::copy(deviceImage_->bytes.begin(), deviceImage_->bytes.begin() + env::kFirstWritten,
                      held.bytes.begin());
        deviceImage_ = held;
        baseline_ = image_;
    }
    view_.OperationEnded(engine_.Completed());
}

EnvImage DeviceSession::ImageOfForm() {
    relay_.UpdateData(true);
    return EncodedOver(image_);
}

EnvImage DeviceSession::EncodedOver(const EnvImage& image) {
    EnvImage encoded = image;
    MainForm form = form_;
    // A key the encoder cannot convert has been reported by the Write that would send it;
    // here it stays as the image holds it.
    EncodeImage(encoded, form, [](const std::string&) {});
    return encoded;
}

image_diff::Difference DeviceSession::FormChanges() {
    relay_.UpdateData(true);
    return ModelChanges();
}

image_diff::Difference DeviceSession::ModelChanges() {
    return image_diff::CompareImages(EncodedOver(image_), baseline_, env::kFirstWritten);
}

bool DeviceSession::OtherProduct(const EnvImage& image) const {
    return deviceImage_ && deviceImage_->ProductCode() != image.ProductCode();
}

bool DeviceSession::OpenImage(const EnvImage& image) {
    if (Busy())
        return false;
    image_ = image;
    if (!deviceImage_)
        baseline_ = image_;
    if (PortInService())
        engine_.MarkImageLoaded();
    DecodeImage(image_, engine_.ImageValid(), form_, device_);
    relay_.UpdateData(false);
    engine_.ApplyFormRules();
    return true;
}
