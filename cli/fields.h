#pragma once
// The settings of one device image under stable names: what `read` prints (table or JSON),
// what `set` and profiles accept as FIELD=VALUE, what `diff` reports (and, through
// cli/image_difference.h, `--verify`).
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

#include "config/address_text.h"
#include "config/env_image.h"
#include "config/form_model.h"
#include "qt/qt_codepage.h"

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

// The names of the operating modes, in the order of the form's mode list (MainForm::m_modeSel).
inline constexpr const char* kModeNames[form::kModeItems] = {"T2S", "ATC", "COD", "U2S"};

// The window's key labels are Key1 to Key4 for keys 0 to 3.
inline constexpr const char* kWep64KeyNames[] = {"wep64_key1", "wep64_key2", "wep64_key3",
                                                 "wep64_key4"};
inline constexpr const char* kWep128KeyNames[] = {"wep128_key1", "wep128_key2", "wep128_key3",
                                                  "wep128_key4"};

// The firmware line without the "Version:" prefix ("1.2B"), empty for product code 0.
std::string FirmwareText(const DeviceState& device);

}  // namespace cli
