/*
 * Turns a device's settings into named values and back, driven by one table of Field rows that
 * hold data and function pointers. Incoming text goes to a row's parse, which either fills the
 * error or returns a FieldValue in the row's own spelling. The row's apply then stores that value
 * in the target's form and returns an empty string, or a refusal when this device cannot take it.
 * Apply functions lean on what parse accepted, so parse has to run first, with the same field and
 * context. In the other direction ViewOfImage decodes an image, a row's get reads the result,
 * ShownValue hides secrets and DisplayText gives the printable form.
 */
#include "cli/fields.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <set>

#include "config/control_ids.h"
#include "config/field_limits.h"
#include "config/image_codec.h"

namespace cli {
namespace {

using codepage::CodePage;

// ---------------------------------------------------------------------------------------------
// Text helpers

// Lower case without spaces, hyphens, slashes and underscores: "RS-232", "rs232" and "Rs 232"
// name the same item.
std::string Squeeze(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '-' || c == '/' || c == '_')
            continue;
        // The cast to unsigned char is needed: where char is signed, a UTF-8 byte above 127 would
        // be negative, and tolower is undefined for such values.
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

// Accepts plain digits only, with the whole text used up. Leading zeros pass ("007" is 7); a
// space, an empty text or a number too large for long long gives nullopt.
std::optional<long long> ParseDecimal(std::string_view text) {
    long long v = 0;
    // from_chars would take a minus sign by itself, so signs are refused here and the result is
    // never negative.
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it cannot use and still reports success: for "12a"
    // it returns 12 with p at the "a". Comparing p with the end catches that.
    if (ec != std::errc() || p != text.data() + text.size())
        return std::nullopt;
    return v;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Builds a sentence such as: dhcp: "maybe" is not on or off. The row's `accepts` must therefore
// read well after "is not" and must not be null; rows without it have no parse function and do not
// get here.
std::string Refusal(const Field& field, std::string_view text) {
    return std::string(field.name) + ": " + Quoted(text) + " is not " + field.accepts;
}

// ---------------------------------------------------------------------------------------------
// Readers and writers by kind

FieldValue GetBool(const Field& f, const DeviceView& v, const FieldContext&) {
    // intMember names which int of the form the row stands for, so one function serves every
    // on/off row. Any non-zero number counts as on.
    return FieldValue::Bool(v.form.*f.intMember != 0);
}

std::optional<FieldValue> ParseBool(const Field& f, std::string_view text, const FieldContext&,
                                    std::string& error) {
    // Squeezing first makes "ON" and "Yes" work too. Numbers other than 0 and 1 are refused, and
    // `error` is written only on refusal.
    const std::string s = Squeeze(text);
    if (s == "on" || s == "true" || s == "yes" || s == "1")
        return FieldValue::Bool(true);
    if (s == "off" || s == "false" || s == "no" || s == "0")
        return FieldValue::Bool(false);
    error = Refusal(f, text);
    return std::nullopt;
}

std::string ApplyBool(const Field& f, const FieldValue& value, ApplyTarget& t,
                      const FieldContext&) {
    t.form.*f.intMember = value.flag ? 1 : 0;
    return {};
}

FieldValue GetInt(const Field& f, const DeviceView& v, const FieldContext&) {
    return FieldValue::Int(v.form.*f.intMember);
}

std::optional<FieldValue> ParseInt(const Field& f, std::string_view text, const FieldContext&,
                                   std::string& error) {
    const auto n = ParseDecimal(text);
    // Both bounds are inclusive, and the empty result is tested first so that *n is not read
    // without a value. For data_bits (7 to 8), "9" is refused here.
    if (!n || *n < f.low || *n > f.high) {
        error = Refusal(f, text);
        return std::nullopt;
    }
    return FieldValue::Int(*n);
}

std::string ApplyInt(const Field& f, const FieldValue& value, ApplyTarget& t, const FieldContext&) {
    // The narrowing cast loses nothing, because ParseInt has already held the number between the
    // row's low and high, at most 65535 in this table.
    t.form.*f.intMember = static_cast<int>(value.number);
    return {};
}

// Above the device's limit the window would cut the value; here it is refused, so what is
// written is what was asked for.
std::string OverLimit(const Field& f, long long value, int limit) {
    return std::string(f.name) + ": " + std::to_string(value) +
           " is above this device's limit of " + std::to_string(limit);
}

std::string ApplyTimeout(const Field& f, const FieldValue& value, ApplyTarget& t,
                         const FieldContext& c) {
    // ParseInt knows only the row's fixed range of 0 to 65535; what this device can take is known
    // only now. Two limits apply, one from the extended range flag and one from the target's
    // product code, and the smaller one counts. A value equal to the limit still passes.
    const int limit =
        std::min(TimeoutLimit(t.device.extendedRange), EncoderTimeoutLimit(t.productCode));
    // The check comes before the store, so a refused value leaves the form as it was.
    if (value.number > limit)
        return OverLimit(f, value.number, limit);
    return ApplyInt(f, value, t, c);
}

std::string ApplyWaterMark(const Field& f, const FieldValue& value, ApplyTarget& t,
                           const FieldContext& c) {
    // Two product codes are in play: the first limit uses the one in the decoded device state, the
    // second the target's own. They are separate members, so keep each with its function.
    const int limit = std::min(WaterMarkLimit(t.device.extendedRange, t.device.productCode),
                               EncoderWaterMarkLimit(t.productCode));
    if (value.number > limit)
        return OverLimit(f, value.number, limit);
    return ApplyInt(f, value, t, c);
}

FieldValue GetIp(const Field& f, const DeviceView& v, const FieldContext&) {
    return FieldValue::Text(FormatIpv4(v.form.*f.ipMember));
}

std::optional<FieldValue> ParseIp(const Field& f, std::string_view text, const FieldContext&,
                                  std::string& error) {
    const auto a = ParseIpv4(text);
    if (!a) {
        error = Refusal(f, text);
        return std::nullopt;
    }
    // The value carries the address as FormatIpv4 writes it, not as it was typed. GetIp gives the
    // same form, so a parsed value and a read one can be compared as texts.
    return FieldValue::Text(FormatIpv4(*a));
}

std::string ApplyIp(const Field& f, const FieldValue& value, ApplyTarget& t, const FieldContext&) {
    // The result is dereferenced without a test, so value.text must be an address that ParseIpv4
    // accepts, as the texts from ParseIp are.
    t.form.*f.ipMember = *ParseIpv4(value.text);
    return {};
}

// Lists: the value is the item's text; a position outside the list reads as no selection.
FieldValue ChoiceAt(const Field& f, int position) {
    // Guards the array access below. With the three parities, positions 0 to 2 give a text, while
    // -1 or 3 gives Null, which DisplayText prints as "(none)".
    if (position < 0 || position >= f.choiceCount)
        return FieldValue::Null();
    return FieldValue::Text(f.choices[position]);
}

FieldValue GetChoice(const Field& f, const DeviceView& v, const FieldContext&) {
    return ChoiceAt(f, v.form.*f.intMember);
}

std::optional<FieldValue> ParseChoice(const Field& f, std::string_view text, const FieldContext&,
                                      std::string& error) {
    const std::string s = Squeeze(text);
    for (int i = 0; i < f.choiceCount; ++i) {
        // Both sides are squeezed, so "rtscts" finds "RTS/CTS". The value returned is the list's
        // own spelling, which ChoicePosition needs. If two items of one list squeezed to the same
        // text, the later one could not be chosen.
        if (Squeeze(f.choices[i]) == s)
            return FieldValue::Text(f.choices[i]);
    }
    error = Refusal(f, text);
    return std::nullopt;
}

// The reverse of ChoiceAt. The comparison is exact, unlike the one in ParseChoice, so the value
// must already be in the list's spelling; any other text gives kNoSelection.
int ChoicePosition(const Field& f, const FieldValue& value) {
    for (int i = 0; i < f.choiceCount; ++i) {
        if (value.text == f.choices[i])
            return i;
    }
    return form::kNoSelection;
}

std::string ApplyChoice(const Field& f, const FieldValue& value, ApplyTarget& t,
                        const FieldContext&) {
    t.form.*f.intMember = ChoicePosition(f, value);
    return {};
}

std::string ApplyFlow(const Field& f, const FieldValue& value, ApplyTarget& t,
                      const FieldContext& c) {
    // The table lists three flow items, but the form says how many of them this device has. With
    // FlowItems() at 2, RTS/CTS at position 1 passes and the third item at position 2 is refused,
    // leaving the form unchanged.
    if (ChoicePosition(f, value) >= t.form.FlowItems())
        return std::string(f.name) + ": " + value.text + " is not offered by this device";
    return ApplyChoice(f, value, t, c);
}

// Texts the device stores: bytes of the code page in the model, UTF-8 outside.
std::string TextOfBytes(const CodePageText& bytes, const FieldContext& c) {
    return codepage::CodePageToUtf8(bytes.str(), c.codePage);
}

std::optional<CodePageText> BytesOfText(const Field& f, std::string_view text,
                                        const FieldContext& c, std::string& error) {
    // The device ends a text at its first NUL: what follows would be cut off unseen.
    if (text.find('\0') != std::string_view::npos) {
        error = std::string(f.name) + ": the text holds a NUL character, which would end it there";
        return std::nullopt;
    }
    // Tested before the conversion so that broken input gets a message about UTF-8 instead of one
    // about the code page.
    if (!codepage::IsUtf8(text)) {
        error = std::string(f.name) + ": " + Quoted(text) +
                " is not valid UTF-8 (a character is cut off, or the terminal does not use "
                "UTF-8)";
        return std::nullopt;
    }
    bool ok = true;
    // Converts before measuring, since the device's limit is in bytes of its code page. `ok` turns
    // false when a character has no place there.
    std::string bytes = codepage::Utf8ToCodePage(text, c.codePage, &ok);
    const int cp = static_cast<int>(c.codePage);
    if (!ok) {
        error = std::string(f.name) + ": " + Quoted(text) + " has characters that code page " +
                std::to_string(cp) + " cannot hold";
        return std::nullopt;
    }
    // Counts converted bytes, not characters or UTF-8 bytes; exactly f.high bytes still fit. In a
    // double-byte code page, 16 Chinese characters fill a limit of 32, and a 17th makes 34 bytes
    // and is refused.
    if (bytes.size() > static_cast<std::size_t>(f.high)) {
        error = std::string(f.name) + ": " + Quoted(text) + " is " + std::to_string(bytes.size()) +
                " bytes in code page " + std::to_string(cp) + ", at most " + std::to_string(f.high);
        // The name is wrapped in a string_view because comparing two char pointers would compare
        // addresses, not texts. Only this row gets the special message, with the byte counts
        // behind it in brackets.
        if (std::string_view(f.name) == "comment")
            error = std::string(kCommentTooLongMessage) + " (" + error + ")";
        return std::nullopt;
    }
    return CodePageText(std::move(bytes));
}

FieldValue GetText(const Field& f, const DeviceView& v, const FieldContext& c) {
    return FieldValue::Text(TextOfBytes(v.form.*f.textMember, c));
}

std::optional<FieldValue> ParseText(const Field& f, std::string_view text, const FieldContext& c,
                                    std::string& error) {
    // The conversion is run only as a check and its bytes are dropped. The value stays UTF-8, in
    // line with what GetText returns, and ApplyText converts it again.
    if (!BytesOfText(f, text, c, error))
        return std::nullopt;
    return FieldValue::Text(std::string(text));
}

std::string ApplyText(const Field& f, const FieldValue& value, ApplyTarget& t,
                      const FieldContext& c) {
    std::string error;
    // Dereferenced without a test: the text has passed ParseText, and the same field and code page
    // give the same result again. Applying with another code page than the one used for parsing
    // would break this.
    t.form.*f.textMember = *BytesOfText(f, value.text, c, error);
    return {};
}

// ---------------------------------------------------------------------------------------------
// Fields with their own place in the model

FieldValue GetMac(const Field&, const DeviceView& v, const FieldContext&) {
    return FieldValue::Text(FormatMac(v.image));
}

FieldValue GetProduct(const Field&, const DeviceView& v, const FieldContext&) {
    return FieldValue::Int(v.device.productCode);
}

FieldValue GetFirmware(const Field&, const DeviceView& v, const FieldContext&) {
    const std::string text = FirmwareText(v.device);
    // FirmwareText is empty when the product code is 0, and that becomes Null rather than an empty
    // text.
    return text.empty() ? FieldValue::Null() : FieldValue::Text(text);
}

FieldValue GetPassword(const Field&, const DeviceView& v, const FieldContext&) {
    const auto field = v.image.DevicePassword();
    // One non-zero byte is enough for "set". The password bytes themselves do not leave this
    // function.
    const bool set = std::any_of(field.begin(), field.end(), [](uint8_t b) { return b != 0; });
    return FieldValue::Text(set ? "set" : "none");
}

// Capability flags of the decoded device state.
template <int DeviceState::*Member>
FieldValue GetDeviceFlag(const Field&, const DeviceView& v, const FieldContext&) {
    // A row's intMember can point only into MainForm, so a member of DeviceState is passed as a
    // template argument; each flag gets its own function of the type the row expects.
    return FieldValue::Bool(v.device.*Member != 0);
}

FieldValue GetXonXoffFlag(const Field&, const DeviceView& v, const FieldContext&) {
    // Read straight from the image, unlike the other capability flags, which come from the decoded
    // device state.
    return FieldValue::Bool(v.image.Get(env::kXonXoffFlag) != 0);
}

FieldValue GetBaud(const Field&, const DeviceView& v, const FieldContext&) {
    // The form holds a position in kBaudRates, while the field's value is the rate itself. A
    // position outside the list reads as no value instead of indexing past the array.
    if (v.form.m_baudSel < 0 || v.form.m_baudSel >= form::kBaudItems)
        return FieldValue::Null();
    return FieldValue::Int(form::kBaudRates[static_cast<std::size_t>(v.form.m_baudSel)]);
}

std::optional<FieldValue> ParseBaud(const Field& f, std::string_view text, const FieldContext&,
                                    std::string& error) {
    const auto n = ParseDecimal(text);
    // Only a rate that is in the table passes; "9601" is refused, not rounded to a neighbour.
    if (n &&
        std::find(form::kBaudRates.begin(), form::kBaudRates.end(), *n) != form::kBaudRates.end()) {
        return FieldValue::Int(*n);
    }
    error = Refusal(f, text);
    return std::nullopt;
}

std::string ApplyBaud(const Field&, const FieldValue& value, ApplyTarget& t, const FieldContext&) {
    const auto it = std::find(form::kBaudRates.begin(), form::kBaudRates.end(), value.number);
    // Turns the rate back into its position. A rate missing from the table would yield the
    // position just past the end, so the value has to come from ParseBaud or GetBaud.
    t.form.m_baudSel = static_cast<int>(it - form::kBaudRates.begin());
    return {};
}

// Data bits and stop bits: lists whose items are numbers ("7", "8"; "1Bit", "2Bit").
FieldValue GetNumberedItem(const Field& f, const DeviceView& v, const FieldContext&) {
    const int position = v.form.*f.intMember;
    // The row's low is the number shown for position 0, and high - low is the last position. For
    // data_bits (7 to 8), position 1 reads as 7 + 1 = 8, and position 2 is above 8 - 7 and reads
    // as Null.
    if (position < 0 || position > f.high - f.low)
        return FieldValue::Null();
    return FieldValue::Int(f.low + position);
}

std::string ApplyNumberedItem(const Field& f, const FieldValue& value, ApplyTarget& t,
                              const FieldContext&) {
    // The reverse of GetNumberedItem: stop_bits "2" is stored as 2 - 1 = 1. ParseInt has checked
    // the range, so the position is 0 or 1.
    t.form.*f.intMember = static_cast<int>(value.number) - f.low;
    return {};
}

// The channel list's items are the numbers 0-15 themselves.
FieldValue GetChannel(const Field&, const DeviceView& v, const FieldContext&) {
    const int position = v.form.m_channelSel;
    if (position < 0 || position >= form::kChannelItems)
        return FieldValue::Null();
    return FieldValue::Int(position);
}

// EAPoL: the image's two-bit value; every value but 0 is on.
FieldValue GetEapol(const Field&, const DeviceView& v, const FieldContext&) {
    return FieldValue::Bool(v.form.m_eapol != 0);
}

std::string ApplyEapol(const Field&, const FieldValue& value, ApplyTarget& t, const FieldContext&) {
    // Off clears the value whatever it was; on writes only when it was 0. Reading a stored 2 as on
    // and applying on again thus changes nothing.
    if (!value.flag) {
        t.form.m_eapol = 0;
    } else if (t.form.m_eapol == 0) {
        t.form.m_eapol = 1;  // a stored 2 or 3 already means on and stays as it is
    }
    return {};
}

// The key in use, "Key1" to "Key4" as the WEP key dialogs list them: the encoder takes it from
// the 64-bit dialog when WEP is 64Bit, else from the 128-bit one; both get the new value.
FieldValue GetWepKeyId(const Field&, const DeviceView& v, const FieldContext&) {
    // 1 is the position of "64Bit" in kWeps. With "None", or with nothing selected, the 128-bit
    // dialog is read.
    const WepKeySet& keys = v.form.m_wepSel == 1 ? v.form.m_wep64Dlg : v.form.m_wep128Dlg;
    // The dialogs count keys from 0, the field from 1: a stored 0 reads as 1.
    return FieldValue::Int(keys.m_keyId + 1);
}

std::string ApplyWepKeyId(const Field&, const FieldValue& value, ApplyTarget& t,
                          const FieldContext&) {
    // Writing both dialogs keeps the result independent of whether `wep` is applied before or
    // after this field.
    t.form.m_wep64Dlg.m_keyId = static_cast<int>(value.number) - 1;
    t.form.m_wep128Dlg.m_keyId = static_cast<int>(value.number) - 1;
    return {};
}

// WEP keys: hexadecimal texts, 10 digits (64-bit) or 26 (128-bit). `high` is the digit count.
bool IsWep64(const Field& f) {
    // Meaningful for the WEP key rows only, because `high` is a digit count there and an upper
    // bound or a byte limit in other rows.
    return f.high == 2 * static_cast<int>(env::kWep64KeySize);
}

FieldValue GetWepKey(const Field& f, const DeviceView& v, const FieldContext&) {
    const WepKeySet& keys = IsWep64(f) ? v.form.m_wep64Dlg : v.form.m_wep128Dlg;
    // In these rows `low` is the key's index, 0 to 3, and not a lower bound.
    return FieldValue::Text(keys.m_keyText[static_cast<std::size_t>(f.low)].str());
}

std::optional<FieldValue> ParseWepKey(const Field& f, std::string_view text, const FieldContext&,
                                      std::string& error) {
    const bool hex = std::all_of(text.begin(), text.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c));
    });
    // The length must match exactly. This also refuses an empty text, for which all_of alone would
    // be true.
    if (!hex || text.size() != static_cast<std::size_t>(f.high)) {
        // Refusal() would quote the text, so the message is put together here without the key.
        error = std::string(f.name) + ": a key is " + f.accepts + " (not shown)";
        return std::nullopt;
    }
    // Keys are kept in upper case, so "ab" and "AB" become the same value when compared.
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return FieldValue::Text(upper);
}

std::string ApplyWepKey(const Field& f, const FieldValue& value, ApplyTarget& t,
                        const FieldContext&) {
    WepKeySet& keys = IsWep64(f) ? t.form.m_wep64Dlg : t.form.m_wep128Dlg;
    // No code page conversion is needed, as the text holds only ASCII hexadecimal digits by now.
    keys.m_keyText[static_cast<std::size_t>(f.low)] = CodePageText(value.text);
    return {};
}

// The start options sit in a structure inside the form, out of reach of intMember, so the member
// comes in as a template argument. A row must use the same member for its get and its apply.
template <int StartOptions::*Member>
FieldValue GetStartOption(const Field&, const DeviceView& v, const FieldContext&) {
    return FieldValue::Bool(v.form.m_startOptDlg.*Member != 0);
}

template <int StartOptions::*Member>
std::string ApplyStartOption(const Field&, const FieldValue& value, ApplyTarget& t,
                             const FieldContext&) {
    t.form.m_startOptDlg.*Member = value.flag ? 1 : 0;
    return {};
}

// The account buffers (EAPoL ID): the name of at most 32 bytes, the password of at most 8.
FieldValue GetAccountName(const Field&, const DeviceView& v, const FieldContext& c) {
    return FieldValue::Text(TextOfBytes(v.form.AccountNameText(), c));
}

FieldValue GetAccountPassword(const Field&, const DeviceView& v, const FieldContext& c) {
    return FieldValue::Text(TextOfBytes(v.form.AccountPasswordText(), c));
}

std::string ApplyAccountName(const Field& f, const FieldValue& value, ApplyTarget& t,
                             const FieldContext& c) {
    std::string error;
    // The account texts go through the form's own setters, and their rows leave textMember unset,
    // so GetText and ApplyText must not be used for them. As in ApplyText, the dereference relies
    // on an earlier ParseText.
    t.form.SetAccountNameText(*BytesOfText(f, value.text, c, error));
    return {};
}

std::string ApplyAccountPassword(const Field& f, const FieldValue& value, ApplyTarget& t,
                                 const FieldContext& c) {
    std::string error;
    t.form.SetAccountPasswordText(*BytesOfText(f, value.text, c, error));
    return {};
}

// ---------------------------------------------------------------------------------------------
// The table

constexpr const char* kSerialTypes[] = {"RS-232", "RS-422", "RS-485"};
// An item's place in these lists is the number the form stores: ODD is 2 in m_paritySel.
// Reordering a list or inserting an item would change what the stored positions mean.
constexpr const char* kParities[] = {"NONE", "EVEN", "ODD"};
// The order also matters to ApplyFlow: a device with fewer flow items loses those at the end of
// the list.
constexpr const char* kFlows[] = {"NONE", "RTS/CTS", form::kXonXoffItem};
constexpr const char* kWlanModes[] = {"Ad-hoc", "Infrastructure"};
// "64Bit" has to stay at position 1, which GetWepKeyId tests for.
constexpr const char* kWeps[] = {"None", "64Bit", "128Bit"};
constexpr const char* kAuths[] = {"Open System", "Shared Key"};

constexpr const char* kOnOff = "on or off";

// The null parse and apply mark a row that can be shown but not set, so code that sets fields must
// test for them before calling.
Field ReadOnly(const char* name, FieldGroup group, Field::Get get) {
    // Designated initializers have to follow the order in which Field declares its members, and
    // members left out take their defaults.
    return Field{.name = name,
                 .group = group,
                 .accepts = nullptr,
                 .control = 0,
                 .secret = false,
                 .get = get,
                 .parse = nullptr,
                 .apply = nullptr};
}

Field Bool(const char* name, FieldGroup group, int control, int MainForm::*member) {
    return Field{.name = name,
                 .group = group,
                 .accepts = kOnOff,
                 .control = control,
                 .secret = false,
                 .get = GetBool,
                 .parse = ParseBool,
                 .apply = ApplyBool,
                 .intMember = member};
}

// `high` is the fixed bound that ParseInt checks. A limit that depends on the device belongs in a
// special apply, as for timeout and water_mark.
Field Number(const char* name, FieldGroup group, const char* accepts, int control,
             int MainForm::*member, int high, Field::Apply apply = ApplyInt) {
    return Field{.name = name,
                 .group = group,
                 .accepts = accepts,
                 .control = control,
                 .secret = false,
                 .get = GetInt,
                 .parse = ParseInt,
                 .apply = apply,
                 .intMember = member,
                 .low = 0,
                 .high = high};
}

Field Ip(const char* name, int control, uint32_t MainForm::*member,
         const char* accepts = "an IPv4 address such as 10.1.0.1") {
    return Field{.name = name,
                 .group = FieldGroup::Network,
                 .accepts = accepts,
                 .control = control,
                 .secret = false,
                 .get = GetIp,
                 .parse = ParseIp,
                 .apply = ApplyIp,
                 .ipMember = member};
}

// N is deduced from the array, so choiceCount cannot get out of step with the list. The row keeps
// only a pointer to the items, so the array must live as long as the table.
template <std::size_t N>
Field Choice(const char* name, FieldGroup group, const char* accepts, int control,
             int MainForm::*member, const char* const (&items)[N],
             Field::Apply apply = ApplyChoice) {
    return Field{.name = name,
                 .group = group,
                 .accepts = accepts,
                 .control = control,
                 .secret = false,
                 .get = GetChoice,
                 .parse = ParseChoice,
                 .apply = apply,
                 .intMember = member,
                 .choices = items,
                 .choiceCount = static_cast<int>(N)};
}

// maxBytes goes into `high`, which BytesOfText compares with the converted length. The `accepts`
// wording states the limit separately, so a changed limit means changing both.
Field Text(const char* name, FieldGroup group, const char* accepts, int control,
           CodePageText MainForm::*member, int maxBytes) {
    return Field{.name = name,
                 .group = group,
                 .accepts = accepts,
                 .control = control,
                 .secret = false,
                 .get = GetText,
                 .parse = ParseText,
                 .apply = ApplyText,
                 .textMember = member,
                 .high = maxBytes};
}

// Reuses the two bounds for other purposes: `low` holds the key's index and `high` the number of
// digits. GetWepKey, ParseWepKey and ApplyWepKey read them that way.
Field WepKey(const char* name, int index, int digits) {
    return Field{.name = name,
                 .group = FieldGroup::Wlan,
                 .accepts = digits == 10 ? "10 hexadecimal digits" : "26 hexadecimal digits",
                 .control = ctl::kWepKey,
                 .secret = true,
                 .get = GetWepKey,
                 .parse = ParseWepKey,
                 .apply = ApplyWepKey,
                 .low = index,
                 .high = digits};
}

// The order of the rows is the order in which Fields() hands them out and DifferingFields reports
// them. Names must be unique, because FindField stops at the first match.
std::vector<Field> BuildFields() {
    using G = FieldGroup;
    std::vector<Field> f;
    f.push_back(ReadOnly("mac", G::Identity, GetMac));
    f.push_back(ReadOnly("product", G::Identity, GetProduct));
    f.push_back(ReadOnly("firmware", G::Identity, GetFirmware));
    f.push_back(ReadOnly("password", G::Identity, GetPassword));
    f.push_back(
        ReadOnly("extended_range", G::Identity, GetDeviceFlag<&DeviceState::extendedRange>));
    f.push_back(ReadOnly("no_dhcp", G::Identity, GetDeviceFlag<&DeviceState::noDhcp>));
    f.push_back(ReadOnly("no_eapol", G::Identity, GetDeviceFlag<&DeviceState::noEapol>));
    f.push_back(ReadOnly("xon_xoff_flag", G::Identity, GetXonXoffFlag));
    f.push_back(ReadOnly("allowed_ip_flag", G::Identity, GetDeviceFlag<&DeviceState::allowedIp>));
    f.push_back(
        ReadOnly("remote_search_flag", G::Identity, GetDeviceFlag<&DeviceState::remoteSearch>));
    f.push_back(ReadOnly("comment_flag", G::Identity, GetDeviceFlag<&DeviceState::commentFlag>));

    f.push_back(Ip("local_ip", ctl::kLocalIp, &MainForm::m_localIp));
    f.push_back(Ip("subnet_mask", ctl::kSubnetMask, &MainForm::m_subnetIp,
                   "a subnet mask in dotted form such as 255.255.255.0"));
    f.push_back(Ip("gateway_ip", ctl::kGatewayIp, &MainForm::m_gatewayIp));
    f.push_back(Ip("peer_ip", ctl::kPeerIp, &MainForm::m_peerIp));
    f.push_back(Bool("dhcp", G::Network, ctl::kDhcp, &MainForm::m_dhcp));
    f.push_back(Bool("arp", G::Network, ctl::kArp, &MainForm::m_arp));

    f.push_back(
        Choice("mode", G::Ports, "T2S, ATC, COD or U2S", ctl::kMode, &MainForm::m_modeSel, kModeNames));
    f.push_back(Number("local_port", G::Ports, "a port number, 0 to 65535", ctl::kLocalPort,
                       &MainForm::m_localPort, limits::kMaxPort));
    f.push_back(Number("peer_port", G::Ports, "a port number, 0 to 65535", ctl::kPeerPort,
                       &MainForm::m_peerPort, limits::kMaxPort));
    // 65535 is only the outer bound for parsing; ApplyTimeout may refuse less, depending on the
    // device. The same holds for water_mark and ApplyWaterMark.
    f.push_back(Number("timeout", G::Ports, "a number of seconds (10 ms units in U2S), 0 to 65535",
                       ctl::kTimeout, &MainForm::m_timeout, 65535, ApplyTimeout));
    f.push_back(Number("water_mark", G::Ports, "a number of bytes, 0 to 65535", ctl::kWaterMark,
                       &MainForm::m_waterMark, 65535, ApplyWaterMark));

    f.push_back(Choice("serial_type", G::Serial, "RS-232, RS-422 or RS-485", ctl::kSerialType,
                       &MainForm::m_serialTypeSel, kSerialTypes));
    // No intMember or bounds here: ParseBaud searches kBaudRates and ApplyBaud writes m_baudSel
    // directly. The rates in `accepts` are plain wording and must be kept in line with that array
    // by hand.
    f.push_back(Field{.name = "baud",
                      .group = G::Serial,
                      .accepts = "1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600 or 115200",
                      .control = ctl::kBaudrate,
                      .secret = false,
                      .get = GetBaud,
                      .parse = ParseBaud,
                      .apply = ApplyBaud});
    f.push_back(Choice("parity", G::Serial, "NONE, EVEN or ODD", ctl::kParity, &MainForm::m_paritySel,
                       kParities));
    // Here low and high serve twice, as the range for ParseInt and as the base for the position.
    // "8" passes the range 7 to 8 and is stored as 8 - 7 = 1.
    f.push_back(Field{.name = "data_bits",
                      .group = G::Serial,
                      .accepts = "7 or 8",
                      .control = ctl::kDataBits,
                      .secret = false,
                      .get = GetNumberedItem,
                      .parse = ParseInt,
                      .apply = ApplyNumberedItem,
                      .intMember = &MainForm::m_dataBitsSel,
                      .low = 7,
                      .high = 8});
    f.push_back(Field{.name = "stop_bits",
                      .group = G::Serial,
                      .accepts = "1 or 2",
                      .control = ctl::kStopBit,
                      .secret = false,
                      .get = GetNumberedItem,
                      .parse = ParseInt,
                      .apply = ApplyNumberedItem,
                      .intMember = &MainForm::m_stopBitSel,
                      .low = 1,
                      .high = 2});
    f.push_back(Choice("flow", G::Serial, "NONE, RTS/CTS or XON/XOFF", ctl::kFlowControl,
                       &MainForm::m_flowSel, kFlows, ApplyFlow));

    f.push_back(Bool("tavcfg", G::Options, ctl::kTavcfg, &MainForm::m_tavcfg));
    f.push_back(Bool("remote_search", G::Options, ctl::kRemoteSearch, &MainForm::m_remoteSearch));
    f.push_back(Bool("telnet", G::Options, ctl::kTelnet, &MainForm::m_telnet));
    f.push_back(Bool("multi_conn", G::Options, ctl::kMultiConn, &MainForm::m_multiConn));
    // Shares only the parser with the other on/off rows. GetBool and ApplyBool would need
    // intMember, and ApplyBool would turn a stored 2 or 3 into 1.
    f.push_back(Field{.name = "eapol",
                      .group = G::Options,
                      .accepts = kOnOff,
                      .control = ctl::kEapol,
                      .secret = false,
                      .get = GetEapol,
                      .parse = ParseBool,
                      .apply = ApplyEapol});
    f.push_back(Bool("power_down", G::Options, ctl::kPowerDown, &MainForm::m_powerDown));
    // Shown by the window, never changed by it.
    f.push_back(Field{.name = "secure",
                      .group = G::Options,
                      .accepts = nullptr,
                      .control = 0,
                      .secret = false,
                      .get = GetBool,
                      .parse = nullptr,
                      .apply = nullptr,
                      .intMember = &MainForm::m_secure});
    f.push_back(Field{.name = "wlan_cfg",
                      .group = G::Options,
                      .accepts = nullptr,
                      .control = 0,
                      .secret = false,
                      .get = GetBool,
                      .parse = nullptr,
                      .apply = nullptr,
                      .intMember = &MainForm::m_wlanCfg});

    f.push_back(Choice("wlan_mode", G::Wlan, "Ad-hoc or Infrastructure", ctl::kWlanMode,
                       &MainForm::m_wlanModeSel, kWlanModes));
    f.push_back(Text("ssid", G::Wlan, "a text of at most 32 bytes", ctl::kSsid, &MainForm::m_ssid,
                     limits::kMaxSsidBytes));
    // The number is its own position, so plain ApplyInt can store it. Reading uses GetChannel
    // instead of GetInt, so that a position outside the list shows as no value.
    f.push_back(Field{.name = "channel",
                      .group = G::Wlan,
                      .accepts = "0 to 15",
                      .control = ctl::kChannel,
                      .secret = false,
                      .get = GetChannel,
                      .parse = ParseInt,
                      .apply = ApplyInt,
                      .intMember = &MainForm::m_channelSel,
                      .low = 0,
                      .high = form::kChannelItems - 1});
    f.push_back(
        Choice("wep", G::Wlan, "None, 64Bit or 128Bit", ctl::kWep, &MainForm::m_wepSel, kWeps));
    // The bounds are those of the number the user types; ApplyWepKeyId subtracts 1 when storing,
    // so "4" becomes index 3.
    f.push_back(Field{.name = "wep_key_id",
                      .group = G::Wlan,
                      .accepts = "1 to 4 (Key1-Key4)",
                      .control = ctl::kWepKey,
                      .secret = false,
                      .get = GetWepKeyId,
                      .parse = ParseInt,
                      .apply = ApplyWepKeyId,
                      .low = 1,
                      .high = 4});
    // Two hexadecimal digits per key byte. IsWep64 compares `high` with this same product to pick
    // the dialog, so both must be computed from kWep64KeySize.
    for (int i = 0; i < 4; ++i)
        f.push_back(WepKey(kWep64KeyNames[i], i, 2 * static_cast<int>(env::kWep64KeySize)));
    for (int i = 0; i < 4; ++i)
        f.push_back(WepKey(kWep128KeyNames[i], i, 2 * static_cast<int>(env::kWep128KeySize)));
    f.push_back(Choice("auth", G::Wlan, "Open System or Shared Key", ctl::kAuthentication,
                       &MainForm::m_authSel, kAuths));
    f.push_back(Field{.name = "adhoc_start",
                      .group = G::Wlan,
                      .accepts = kOnOff,
                      .control = ctl::kStartOption,
                      .secret = false,
                      .get = GetStartOption<&StartOptions::m_adhocStart>,
                      .parse = ParseBool,
                      .apply = ApplyStartOption<&StartOptions::m_adhocStart>});
    f.push_back(Field{.name = "infra_start",
                      .group = G::Wlan,
                      .accepts = kOnOff,
                      .control = ctl::kStartOption,
                      .secret = false,
                      .get = GetStartOption<&StartOptions::m_infraStart>,
                      .parse = ParseBool,
                      .apply = ApplyStartOption<&StartOptions::m_infraStart>});

    f.push_back(Field{.name = "account_name",
                      .group = G::Account,
                      .accepts = "a text of at most 32 bytes",
                      .control = ctl::kEapId,
                      .secret = false,
                      .get = GetAccountName,
                      .parse = ParseText,
                      .apply = ApplyAccountName,
                      .high = limits::kMaxAccountNameBytes});
    // Marked secret, so ShownValue replaces the text with "(set)" unless the context asks for
    // secrets. The row's get still returns the real text.
    f.push_back(Field{.name = "account_password",
                      .group = G::Account,
                      .accepts = "a text of at most 8 bytes",
                      .control = ctl::kEapId,
                      .secret = true,
                      .get = GetAccountPassword,
                      .parse = ParseText,
                      .apply = ApplyAccountPassword,
                      .high = limits::kMaxAccountPasswordBytes});

    f.push_back(Text("comment", G::Comment, "a text of at most 32 bytes", ctl::kComment,
                     &MainForm::m_comment, limits::kMaxCommentBytes));
    return f;
}

}  // namespace

DeviceView ViewOfImage(const EnvImage& image, std::optional<bool> monitorDialect) {
    DeviceView v;
    v.image = image;
    v.monitorDialect = monitorDialect;
    // Decodes from the view's own copy of the image and fills the form and the device state. This
    // has to happen before a row's get is used, since most of them read those two and not the
    // image.
    DecodeImage(v.image, true, v.form, v.device);
    return v;
}

// Null and an empty text are kept apart: Null prints as "(none)", an empty text as nothing.
std::string DisplayText(const FieldValue& value) {
    switch (value.kind) {
        case FieldValue::Kind::Null:
            return "(none)";
        case FieldValue::Kind::Bool:
            return value.flag ? "on" : "off";
        case FieldValue::Kind::Int:
            return std::to_string(value.number);
        case FieldValue::Kind::Text:
            return value.text;
    }
    // Reached only if kind holds a value outside the enum. As the switch has no default label, a
    // compiler can warn when a Kind is added and not handled.
    return {};
}

const std::vector<Field>& Fields() {
    // Built on the first call and not changed afterwards, so the Field pointers given out by
    // FindField and DifferingFields stay valid until the program ends. Initialization of a local
    // static is thread-safe.
    static const std::vector<Field> fields = BuildFields();
    return fields;
}

// The name must match exactly, including case and underscores: "DHCP" does not find "dhcp". An
// unknown name gives nullptr, which the caller has to test.
const Field* FindField(std::string_view name) {
    for (const Field& f : Fields()) {
        if (name == f.name)
            return &f;
    }
    return nullptr;
}

FieldValue ShownValue(const Field& field, const DeviceView& view, const FieldContext& context) {
    FieldValue value = field.get(field, view, context);
    if (!field.secret || context.showSecrets)
        return value;
    // Whether a secret is set is no secret; what it is stays hidden. A key of zeros is none.
    const bool zeros = value.text.find_first_not_of('0') == std::string::npos;
    // Comparing the parse pointer picks out the WEP key rows, the only ones where zeros mean no
    // key. "0000000000" as a WEP key shows as empty, while an account password "0000" is a real
    // text and shows as "(set)".
    const bool empty = value.text.empty() || (field.parse == ParseWepKey && zeros);
    return FieldValue::Text(empty ? "" : "(set)");
}

std::vector<const Field*> DifferingFields(const DeviceView& a, const DeviceView& b,
                                          const FieldContext& context) {
    std::vector<const Field*> out;
    for (const Field& f : Fields()) {
        // Compares the values from get, not those from ShownValue, so two different keys are found
        // although both would show as "(set)". Read-only rows take part too: images of two devices
        // with different addresses also differ in "mac".
        if (f.get(f, a, context) != f.get(f, b, context))
            out.push_back(&f);
    }
    return out;
}

std::string FirmwareText(const DeviceState& device) {
    // A product code of 0 is taken as no version to show, and GetFirmware turns the empty text
    // into Null.
    return device.productCode == 0 ? std::string() : VersionNumberText(device);
}

}  // namespace cli
