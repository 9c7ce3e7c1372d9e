#pragma once
// The settings of one device image under stable names: what `read` prints (table or JSON),
// what `set` and profiles accept as FIELD=VALUE, what `diff` and `--verify` report.
//
// Every field reads from the form model (MainForm, DeviceState) that the decoder fills, as the
// main window shows it; the settable ones change the form model the way the window's controls
// do, and the encoder carries them into the image. Texts the device stores are code-page bytes
// in the model and UTF-8 here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/env_image.h"
#include "config/form_model.h"
#include "platform/qt_codepage.h"

namespace cli {

// One image as the window would show it.
struct DeviceView {
    EnvImage image;
    MainForm form;
    DeviceState device;
    // Known when the image came from a device just now.
    std::optional<bool> monitorDialect;
};

// Decodes `image` as a read from a device does (MAC line shown): what the device holds. The
// form rules' forced values (DHCP and EAPoL off where the device lacks them) are not applied
// here, so a port and its saved image show the same; `set` applies them as the window does.
DeviceView ViewOfImage(const EnvImage& image, std::optional<bool> monitorDialect = std::nullopt);

struct FieldValue {
    enum class Kind { Null, Bool, Int, Text };
    Kind kind = Kind::Null;  // Null: a list with no selection, or nothing to show
    bool flag = false;
    long long number = 0;
    std::string text;  // UTF-8

    static FieldValue Null() { return {}; }
    static FieldValue Bool(bool b) { return {Kind::Bool, b, 0, {}}; }
    static FieldValue Int(long long n) { return {Kind::Int, false, n, {}}; }
    static FieldValue Text(std::string t) { return {Kind::Text, false, 0, std::move(t)}; }
    bool operator==(const FieldValue&) const = default;
};

// "on"/"off", the number, the text, "(none)".
std::string DisplayText(const FieldValue& value);

enum class FieldGroup { Identity, Network, Ports, Serial, Options, Wlan, Account, Comment };

// How texts convert between the device's code page and UTF-8, and whether secrets show.
struct FieldContext {
    codepage::CodePage codePage = codepage::CodePage::Western;
    bool showSecrets = false;
};

struct Field;

// The device a value is applied to, for the limits that depend on it.
struct ApplyTarget {
    MainForm& form;
    const DeviceState& device;
    uint8_t productCode = 0;  // from the image, as the encoder takes it
};

struct Field {
    using Get = FieldValue (*)(const Field& field, const DeviceView& view,
                               const FieldContext& context);
    // Syntax and the limits that do not depend on the device (a text's bytes in the code
    // page). Sets `error` and returns nothing when the text is refused.
    using Parse = std::optional<FieldValue> (*)(const Field& field, std::string_view text,
                                                const FieldContext& context, std::string& error);
    // Puts a parsed value into the form, with the limits of the device. Returns an error or "".
    using Apply = std::string (*)(const Field& field, const FieldValue& value, ApplyTarget& target,
                                  const FieldContext& context);

    const char* name;
    FieldGroup group;
    const char* accepts;  // what `set` takes, for --help and messages; null when read-only
    int control;          // the window's control that edits it (the form rules enable it)
    bool secret;          // hidden in output unless asked for
    Get get;
    Parse parse;  // null: read-only
    Apply apply;

    // What the generic readers and writers work on.
    int MainForm::*intMember = nullptr;
    uint32_t MainForm::*ipMember = nullptr;
    CodePageText MainForm::*textMember = nullptr;
    const char* const* choices = nullptr;  // list items in position order
    int choiceCount = 0;
    int low = 0;   // number range, or the key's index
    int high = 0;  // number range, or a text's limit in bytes

    bool settable() const { return parse != nullptr; }
};

// Every field, in display order.
const std::vector<Field>& Fields();
const Field* FindField(std::string_view name);

// The value as output shows it: a secret that is set reads "(set)" unless secrets are shown.
FieldValue ShownValue(const Field& field, const DeviceView& view, const FieldContext& context);

// Names of the fields whose shown values differ between two views, in display order. Secrets
// compare by their real values.
std::vector<const Field*> DifferingFields(const DeviceView& a, const DeviceView& b,
                                          const FieldContext& context);

// Where two images differ, by field: the fields whose bytes or bits differ, in display order,
// and the offsets no field covers (bytes and bits the program carries without reading them),
// as ranges such as "320-351". Only offsets from `from` on are compared.
struct ImageDifference {
    std::vector<const Field*> fields;
    std::vector<std::string> unnamed;
    bool empty() const { return fields.empty() && unnamed.empty(); }
};
ImageDifference CompareImages(const EnvImage& a, const EnvImage& b, std::size_t from);

// The names of the operating modes, in the order of the form's mode list (MainForm::modeSel).
inline constexpr const char* kModeNames[form::kModeItems] = {"T2S", "ATC", "COD", "U2S"};

// The MAC address of the image: "00:1A:2B:3C:4D:5E" with ":", "001A2B3C4D5E" with "".
std::string FormatMac(const EnvImage& image, const char* separator = ":");

// "10.1.0.1" for an address with the first octet in the highest byte.
std::string FormatIpv4(uint32_t address);

// The firmware line without the "Version:" prefix ("1.2B"), empty for product code 0.
std::string FirmwareText(const DeviceState& device);

}  // namespace cli
