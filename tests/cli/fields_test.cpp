// The field table: names, what each shows of an image, what `set` accepts and refuses, the
// secrets, and how two images' differences are named.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cli/fields.h"
#include "cli/image_difference.h"
#include "config/control_ids.h"
#include "config/param_name.h"
#include "config/string_table.h"
#include "sim/default_image.h"

namespace cli {
namespace {

// Default context for these tests: texts are in code page 1252, and the false keeps secrets
// masked. The secrets test passes true to see them in clear.
const FieldContext kWestern{codepage::CodePage::Western, false};

// Goes the whole way from a field's name to its text: table lookup, value read from the view, then
// display form. It returns a string, and ASSERT macros only work in void functions, so an unknown
// name is recorded with EXPECT and the null is then caught by hand. A row that expects an empty
// text therefore still fails when its field is missing.
std::string Shown(const DeviceView& view, const char* name,
                  const FieldContext& context = kWestern) {
    const Field* f = FindField(name);
    EXPECT_NE(f, nullptr) << name;
    return f ? DisplayText(ShownValue(*f, view, context)) : "";
}

TEST(Fields, NamesAreUniqueAndSettableOnesSayWhatTheyTake) {
    std::set<std::string> names;
    // insert().second is false for a name already in the set, so a duplicate is reported at its
    // second entry.
    for (const Field& f : Fields()) {
        EXPECT_TRUE(names.insert(f.name).second) << f.name;
        EXPECT_EQ(std::string(f.name).find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"),
                  std::string::npos)
            << f.name;
        // A settable field has to carry its help text, a nonzero control id and an apply function;
        // a read-only one may leave them out.
        if (f.settable()) {
            EXPECT_NE(f.accepts, nullptr) << f.name;
            EXPECT_NE(f.control, 0) << f.name;
            EXPECT_NE(f.apply, nullptr) << f.name;
        }
    }
    EXPECT_EQ(FindField("nonsense"), nullptr);
    EXPECT_FALSE(FindField("mac")->settable());
    EXPECT_FALSE(FindField("secure")->settable());  // shown, never changed by the window
}

// One row: the field to look up and the exact text expected for it. The name is kept apart from
// the field so that a row can say which case it covers.
struct ShownCase {
    const char* name;
    const char* field;
    const char* shown;
};

class FieldsOfDefaultImage : public ::testing::TestWithParam<ShownCase> {};

TEST_P(FieldsOfDefaultImage, ShowWhatTheWindowShows) {
    // The expected texts are the English ones, so the language is fixed before the view is built.
    SetInterfaceLanguage(InterfaceLanguage::kEnglish);
    const DeviceView view = ViewOfImage(sim::DefaultImage());
    EXPECT_EQ(Shown(view, GetParam().field), GetParam().shown);
}

// Each row runs as a test of its own, and GoogleTest wants those names unique and made of letters,
// digits and underscores. The row wep_key_none reads wep64_key1, where an unset key shows as an
// empty text and not as "none".
INSTANTIATE_TEST_SUITE_P(
    Rows, FieldsOfDefaultImage,
    ::testing::Values(
        ShownCase{"mac", "mac", "00:1A:2B:3C:4D:5E"}, ShownCase{"product", "product", "9"},
        ShownCase{"firmware", "firmware", "1.2B"}, ShownCase{"password", "password", "none"},
        ShownCase{"extended_range", "extended_range", "on"},
        ShownCase{"local_ip", "local_ip", "10.1.0.1"},
        ShownCase{"gateway", "gateway_ip", "10.0.0.254"}, ShownCase{"mode", "mode", "T2S"},
        ShownCase{"local_port", "local_port", "1470"}, ShownCase{"timeout", "timeout", "5"},
        ShownCase{"baud", "baud", "19200"}, ShownCase{"parity", "parity", "NONE"},
        ShownCase{"data_bits", "data_bits", "8"}, ShownCase{"stop_bits", "stop_bits", "1"},
        ShownCase{"flow", "flow", "NONE"}, ShownCase{"tavcfg", "tavcfg", "on"},
        ShownCase{"wlan_mode", "wlan_mode", "Infrastructure"},
        ShownCase{"ssid", "ssid", "TavlinkNet"}, ShownCase{"channel", "channel", "6"},
        ShownCase{"wep", "wep", "None"}, ShownCase{"wep_key_id", "wep_key_id", "1"},
        ShownCase{"wep_key_none", "wep64_key1", ""},
        ShownCase{"comment", "comment", "Simulated Tavlink"}),
    ParamName());

TEST(Fields, ListsWithoutSelectionShowNone) {
    EnvImage image = sim::DefaultImage();
    // These values go straight into the image, past the fields' parse, as they might arrive from a
    // device. None of the three matches a list entry, so each must show "(none)" rather than a
    // neighbouring choice.
    image.Set(env::kParity, 3);
    image.SetBaudRate(230400);
    image.SetCommMode(7);
    const DeviceView view = ViewOfImage(image);
    EXPECT_EQ(Shown(view, "parity"), "(none)");
    EXPECT_EQ(Shown(view, "baud"), "(none)");
    EXPECT_EQ(Shown(view, "mode"), "(none)");
}

struct RefusalCase {
    const char* name;
    const char* field;
    // A std::string and not a const char*, because two rows hold a NUL. They pass their length
    // explicitly (7 and 6 bytes); without it the text would stop at the NUL and the row would test
    // something else.
    std::string text;
    const char* message;  // part of the error
};

class FieldRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(FieldRefusals, SayWhyBeforeAnythingIsSent) {
    const RefusalCase& c = GetParam();
    const Field* f = FindField(c.field);
    ASSERT_NE(f, nullptr);
    std::string error;
    // Only parse runs here: no view or target exists, so the refusal must come from the text and
    // the context alone. An empty optional means refused, and the reason is left in error.
    EXPECT_FALSE(f->parse(*f, c.text, kWestern, error).has_value());
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
}

// Most limits are tried one step outside: 65536 and -1 for a port, 16 for a channel, 33 bytes for
// an SSID, 9 for a password. The wep128_key4 text has the full 26 characters, so only its two G's
// can be the reason. In the UTF-8 rows, E9 and EA B0 each begin a three-byte character that never
// ends.
INSTANTIATE_TEST_SUITE_P(
    Rows, FieldRefusals,
    ::testing::Values(
        RefusalCase{"port_too_big", "local_port", "65536", "0 to 65535"},
        RefusalCase{"port_negative", "peer_port", "-1", "0 to 65535"},
        RefusalCase{"port_not_a_number", "local_port", "12a", "is not"},
        RefusalCase{"ip_three_parts", "local_ip", "10.1.0", "IPv4 address"},
        RefusalCase{"ip_octet_too_big", "local_ip", "10.1.0.256", "IPv4 address"},
        RefusalCase{"ip_five_parts", "gateway_ip", "1.2.3.4.5", "IPv4 address"},
        RefusalCase{"unknown_mode", "mode", "XYZ", "T2S, ATC, COD or U2S"},
        RefusalCase{"baud_not_in_list", "baud", "19201", "115200"},
        RefusalCase{"data_bits", "data_bits", "9", "7 or 8"},
        RefusalCase{"channel", "channel", "16", "0 to 15"},
        RefusalCase{"key_id_zero", "wep_key_id", "0", "1 to 4"},
        RefusalCase{"ssid_33_bytes", "ssid", "123456789012345678901234567890123",
                    "33 bytes in code page 1252, at most 32"},
        RefusalCase{"comment_33_bytes", "comment", "123456789012345678901234567890123",
                    "The maximum size of comment is 32(16)!"},
        RefusalCase{"hangul_in_1252", "comment", "제품", "code page 1252 cannot hold"},
        RefusalCase{"password_9_bytes", "account_password", "123456789", "at most 8"},
        RefusalCase{"key_too_short", "wep64_key1", "123456789", "10 hexadecimal digits"},
        RefusalCase{"key_not_hex", "wep128_key4", "GG345678901234567890123456",
                    "26 hexadecimal digits"},
        RefusalCase{"bool", "dhcp", "maybe", "on or off"},
        // Written on a Latin-1 terminal, or cut in the middle of a character: "caf" would go.
        RefusalCase{"latin1_byte", "comment", "caf\xe9", "is not valid UTF-8"},
        RefusalCase{"cut_hangul", "ssid", "AP\xea\xb0", "is not valid UTF-8"},
        // The device's text would end at the NUL.
        RefusalCase{"nul_in_comment", "comment", std::string("Hall\0 3", 7), "NUL character"},
        RefusalCase{"nul_in_account", "account_name", std::string("\0admin", 6), "NUL character"}),
    ParamName());

TEST(Fields, TextsCountBytesInTheDevicesCodePage) {
    const FieldContext korean{codepage::CodePage::Korean, false};
    const Field* ssid = FindField("ssid");
    std::string error;
    std::string sixteen;
    // Eight rounds of two characters at two bytes each make 32 bytes in code page 949, exactly the
    // limit. The same text is 48 bytes in UTF-8, so a count of the input's bytes would refuse it.
    // One more "a" gives the 33 in the error below.
    for (int i = 0; i < 8; ++i)
        sixteen += "제품";  // two bytes a character in 949
    const auto fits = ssid->parse(*ssid, sixteen, korean, error);
    ASSERT_TRUE(fits.has_value()) << error;
    EXPECT_FALSE(ssid->parse(*ssid, sixteen + "a", korean, error).has_value());
    EXPECT_NE(error.find("33 bytes in code page 949"), std::string::npos) << error;

    // Applied and shown again, the text comes back as it was given.
    DeviceView view = ViewOfImage(sim::DefaultImage());
    // The target refers to the view's own form and device, so what apply writes is seen through
    // view afterwards.
    ApplyTarget target{view.form, view.device, view.image.ProductCode()};
    // apply returns its error as text; empty means it worked. The form then holds code page bytes,
    // hence a size of 32 and not 48, and showing it converts back to UTF-8 with the same Korean
    // context.
    EXPECT_EQ(ssid->apply(*ssid, *fits, target, korean), "");
    EXPECT_EQ(view.form.m_ssid.size(), 32u);
    EXPECT_EQ(Shown(view, "ssid", korean), sixteen);
}

TEST(Fields, SecretsShowWhetherTheyAreSetButNotWhatTheyAre) {
    EnvImage image = sim::DefaultImage();
    image.SetAccountPassword("hunter2");
    const uint8_t key[5] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    // Wep64Key counts from 0 while the field names count from 1, so index 2 is wep64_key3. Its
    // five bytes show as ten hexadecimal digits once revealed.
    std::copy(key, key + 5, image.Wep64Key(2).begin());
    const DeviceView view = ViewOfImage(image);
    EXPECT_EQ(Shown(view, "account_password"), "(set)");
    EXPECT_EQ(Shown(view, "wep64_key3"), "(set)");
    EXPECT_EQ(Shown(view, "wep64_key1"), "");  // all zero: no key
    const FieldContext reveal{codepage::CodePage::Western, true};
    EXPECT_EQ(Shown(view, "account_password", reveal), "hunter2");
    EXPECT_EQ(Shown(view, "wep64_key3", reveal), "123456789A");
}

TEST(Fields, CompareImagesNamesTheFieldsAndTheBytesNoFieldShows) {
    const EnvImage a = sim::DefaultImage();
    EnvImage b = a;
    // Flipping bits with XOR makes a difference whatever the default byte is.
    b.bytes[37] ^= 1;                        // local_ip
    b.Set(env::kRtsCts, 1);                  // flow, a bit of serialFlags
    b.bytes[env::kSsidCopy] ^= 1;            // the copy the window never shows
    for (std::size_t i = 320; i < 324; ++i)  // reserved
        b.bytes[i] ^= 0xFF;
    b.bytes[env::kWep64Keys + 5] ^= 1;  // a key entry's reserved byte
    b.bytes[5] ^= 1;                    // MAC: before offset 32
    // Bytes below the given start are skipped, so the MAC change at offset 5 must not appear in
    // this result.
    const ImageDifference d = CompareImages(a, b, env::kFirstWritten);
    std::vector<std::string> names;
    for (const Field* f : d.fields)
        names.push_back(f->name);
    // The change in the SSID's second copy is reported under ssid, although the window shows only
    // the first.
    EXPECT_EQ(names, (std::vector<std::string>{"local_ip", "flow", "ssid"}));
    // Bytes that belong to no field are named by offset, and neighbours are joined into a range
    // with both ends included: 320 to 323 becomes one entry. 213 is the key entry's byte at
    // kWep64Keys + 5, just after the five key bytes.
    EXPECT_EQ(d.unnamed, (std::vector<std::string>{"213", "320-323"}));
    EXPECT_TRUE(CompareImages(a, a, 0).empty());
    // From offset 0 the MAC counts too and comes first. The std::string makes this compare the
    // text; two char pointers would be compared by address.
    EXPECT_EQ(CompareImages(a, b, 0).fields.front()->name, std::string("mac"));
}

}  // namespace
}  // namespace cli
