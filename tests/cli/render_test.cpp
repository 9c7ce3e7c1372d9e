// Output as scripts read it: JSON that parses, with the field names in table order; the table;
// diff by field name.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/render.h"
#include "config/string_table.h"
#include "sim/default_image.h"

namespace cli {
namespace {

// The Render tests share this Western context. ByteLevelDiff builds its own, because its rows
// differ in code page.
const FieldContext kContext{codepage::CodePage::Western, false};

TEST(Render, JsonHasTheHeaderThenEveryFieldInOrderWithItsType) {
    SetInterfaceLanguage(InterfaceLanguage::kEnglish);
    EnvImage image = sim::DefaultImage();
    image.SetBaudRate(230400);  // no item of the list
    // The comment holds a quote, a backslash and a control byte, the characters JSON does not
    // allow bare in a string. If one went out unescaped, the parse below would fail.
    image.SetComment("say \"hi\"\\ \x01");
    const std::string json =
        SettingsJson(ViewOfImage(image, true), kContext,
                     {{"port", JsonString("COM30")}, {"dialect", JsonString("monitor")}});
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
    const QJsonObject o = doc.object();
    EXPECT_EQ(o.value("port").toString(), "COM30");
    // toInt gives 0 for a value that is not a number, so 9 also shows that the code is written as
    // a number and not as the text "9".
    EXPECT_EQ(o.value("product").toInt(), 9);
    EXPECT_TRUE(o.value("dhcp").isBool());
    // A key that is missing reads as undefined, not null. This check therefore needs the field to
    // be present even when its rate has no list item.
    EXPECT_TRUE(o.value("baud").isNull());
    EXPECT_EQ(o.value("local_ip").toString(), "10.1.0.1");
    EXPECT_EQ(o.value("comment").toString(), "say \"hi\"\\ \x01");
    EXPECT_EQ(o.value("account_password").toString(), "");

    // Keys in display order (QJsonObject sorts them, so look at the text).
    std::size_t at = json.find("\"dialect\"");
    // The search position starts at the last header entry, so the first field must come after the
    // header and each later field after the one before it.
    for (const Field& f : Fields()) {
        // The quotes and the colon are part of the search, so a name that is only a piece of a
        // longer one does not match. Each search starts from the beginning of the text, so a key
        // out of order is found at a smaller position and fails the comparison.
        const std::size_t next = json.find("\"" + std::string(f.name) + "\":");
        ASSERT_NE(next, std::string::npos) << f.name;
        EXPECT_GT(next, at) << f.name;
        at = next;
    }
}

// The text is a std::string because one row holds a zero byte, which a plain C string could not
// carry.
struct JsonTextCase {
    const char* name;
    std::string text;
};

class JsonText : public ::testing::TestWithParam<JsonTextCase> {};

// A device's text, whatever bytes it holds, is one JSON string that reads back as itself and
// puts no control byte on a script's line.
TEST_P(JsonText, IsEscapedAndReadsBackAsItself) {
    const std::string json = JsonString(GetParam().text);
    // The bytes are taken as unsigned. With a signed char, UTF-8 bytes such as 0xEC would be
    // negative and would count as below 0x20.
    for (unsigned char c : json)
        EXPECT_FALSE(c < 0x20 || c == 0x7F) << "raw byte " << int(c) << " in " << json;
    QJsonParseError error{};
    // A JSON document is parsed here from an array or object, so the lone string is wrapped in
    // brackets and read back as element 0.
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromStdString("[" + json + "]"), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
    // Comparing std::string values compares lengths too, so text cut at a zero byte would fail:
    // "a\0b" must come back as 3 bytes.
    EXPECT_EQ(doc.array().at(0).toString().toStdString(), GetParam().text) << json;
}

// Gives 33 bytes: 0x00 to 0x1F, then 0x7F. They are pushed one at a time because the first is zero
// and would end a C string.
std::string EveryControlByte() {
    std::string text;
    for (int c = 0; c < 0x20; ++c)
        text.push_back(static_cast<char>(c));
    return text + '\x7F';
}

// The "nul" row passes its length of 3; without it the string would stop after "a". The delete row
// matters because JSON itself allows a raw 0x7F, while the test above does not.
INSTANTIATE_TEST_SUITE_P(Rows, JsonText,
                         ::testing::Values(JsonTextCase{"quote_and_backslash", "say \"hi\"\\"},
                                           JsonTextCase{"line_ends_and_tab", "a\r\nb\tc"},
                                           JsonTextCase{"nul", std::string("a\0b", 3)},
                                           JsonTextCase{"escape_sequence",
                                                        "\x1b]0;title\x07\x1b[2J"},
                                           JsonTextCase{"delete", "\x7F"},
                                           JsonTextCase{"every_control_byte", EveryControlByte()},
                                           JsonTextCase{"korean", "\xEC\x84\x9C\xEC\x9A\xB8"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Render, TableHasOneLinePerFieldInGroups) {
    const std::vector<std::string> lines =
        SettingsTable(ViewOfImage(sim::DefaultImage()), kContext);
    // Counts the lines that are not blank. A heading, or a value that ran over to a second line,
    // would push the count above the number of fields.
    std::size_t fields = 0;
    for (const std::string& line : lines)
        fields += line.empty() ? 0 : 1;
    EXPECT_EQ(fields, Fields().size());
    // rfind with position 0 can match only at the start, so this asks whether the line begins with
    // "mac ". The space makes sure the name ends there.
    EXPECT_EQ(lines.front().rfind("mac ", 0), 0u);
    EXPECT_NE(lines.front().find("00:1A:2B:3C:4D:5E"), std::string::npos);
    // At least one blank line must separate the groups.
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::string()), lines.end());
}

TEST(Render, DiffNamesFieldsAndHidesSecrets) {
    const EnvImage a = sim::DefaultImage();
    EnvImage b = a;
    b.SetCommMode(2);
    b.SetAccountPassword("secret");
    // Flipping a bit makes the byte differ whatever it held. Offset 330 lies past the comment,
    // which takes 288 to 319, and belongs to no field shown.
    b.bytes[330] ^= 1;
    const DeviceView va = ViewOfImage(a), vb = ViewOfImage(b);
    const std::vector<std::string> table = DiffTable(va, vb, "a.img", "b.img", kContext);
    // Four lines are expected: the heading with the two labels, one row each for the mode and the
    // password, and the closing line for unnamed bytes. The assertion stops the test before a
    // shorter table is indexed.
    ASSERT_EQ(table.size(), 4u);
    EXPECT_NE(table[0].find("a.img"), std::string::npos);
    EXPECT_EQ(table[1].rfind("mode ", 0), 0u);
    // The row must show both sides, so the mode texts of both images are looked for.
    EXPECT_NE(table[1].find("T2S"), std::string::npos);
    EXPECT_NE(table[1].find("COD"), std::string::npos);
    EXPECT_EQ(table[2].rfind("account_password", 0), 0u);
    // The password row says that the values differ without showing the new one.
    EXPECT_EQ(table[2].find("secret"), std::string::npos);
    EXPECT_EQ(table[3], "bytes no field shows differ at offsets 330");

    const std::string json = DiffJson(va, vb, "a.img", "b.img", kContext);
    QJsonParseError error{};
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
    // Only the two named fields count as differences; byte 330 is listed apart, under its own key.
    EXPECT_EQ(o.value("differences").toArray().size(), 2);
    // Offsets are written as strings. A JSON number would make toString return an empty text.
    EXPECT_EQ(o.value("unnamed_offsets").toArray().at(0).toString(), "330");
    EXPECT_EQ(json.find("secret"), std::string::npos);

    EXPECT_TRUE(ViewsDiffer(va, vb, kContext));
    EXPECT_FALSE(ViewsDiffer(va, va, kContext));
    // Equal views give an empty table, without even the heading.
    EXPECT_TRUE(DiffTable(va, va, "a", "a", kContext).empty());
}

// Bytes a write sends that no decoded value shows: the images differ, so diff must say so,
// and where.
// A table line with its padding squeezed to two spaces between columns.
std::string Columns(const std::string& line) {
    // Single spaces stay, so words inside a column are kept, while a run of two or more becomes
    // exactly two. For example, "comment" and five spaces before "bytes at" gives "comment  bytes
    // at". This frees the expected rows from the column widths.
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ' ' && i + 1 < line.size() && line[i + 1] == ' ') {
            // Stops on the last space of the run; the for loop's own step then moves to the next
            // character.
            while (i + 1 < line.size() && line[i + 1] == ' ')
                ++i;
            out += "  ";
            continue;
        }
        out += line[i];
    }
    return out;
}

// The change gets both images because one row must edit each of them. It is a plain function
// pointer, so the lambdas in the rows cannot capture anything.
struct ByteDiffCase {
    const char* name;
    codepage::CodePage cp;
    void (*change)(EnvImage& a, EnvImage& b);
    const char* row;  // the table's row for it, from its start
};

class ByteLevelDiff : public ::testing::TestWithParam<ByteDiffCase> {};

TEST_P(ByteLevelDiff, EveryDifferingByteIsNamedByItsField) {
    const ByteDiffCase& c = GetParam();
    EnvImage a = sim::DefaultImage();
    EnvImage b = a;
    c.change(a, b);
    const FieldContext context{c.cp, false};
    const DeviceView va = ViewOfImage(a), vb = ViewOfImage(b);
    // Shows that the row tests what it is meant to: the decoded values are equal, so the result
    // below can come only from comparing bytes.
    EXPECT_TRUE(DifferingFields(va, vb, context).empty()) << "no decoded value differs";
    EXPECT_TRUE(ViewsDiffer(va, vb, context));
    const std::vector<std::string> table = DiffTable(va, vb, "a.img", "b.img", context);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(Columns(table[1]), c.row);

    QJsonParseError error{};
    const QJsonObject o =
        QJsonDocument::fromJson(QByteArray::fromStdString(DiffJson(va, vb, "a", "b", context)),
                                &error)
            .object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    // Asserted, not just expected, because element 0 is read next.
    ASSERT_EQ(o.value("differences").toArray().size(), 1);
    const QJsonObject row = o.value("differences").toArray().at(0).toObject();
    EXPECT_FALSE(row.value("offsets").toArray().isEmpty());
}

// The offsets in the rows follow from the field starts: the SSID copy begins at 176, so byte 1 is
// 177, and the comment begins at 288, so byte 30 is 318.
INSTANTIATE_TEST_SUITE_P(
    Rows, ByteLevelDiff,
    ::testing::Values(
        ByteDiffCase{"ssid_copy", codepage::CodePage::Western,
                     [](EnvImage&, EnvImage& b) { b.bytes[env::kSsidCopy + 1] ^= 0x20; },
                     "ssid (stored copy)  bytes at offset 177 differ"},
        ByteDiffCase{"after_the_comment", codepage::CodePage::Western,
                     [](EnvImage&, EnvImage& b) { b.bytes[env::kComment + 30] = 'x'; },
                     "comment (bytes after the text)  bytes at offset 318 differ"},
        // 0x81 leads a two-byte character in 949; alone at the end it decodes to nothing.
        ByteDiffCase{"undecodable_tail_949", codepage::CodePage::Korean,
                     [](EnvImage& a, EnvImage& b) {
                         // Both comments start with "A" at 288. Only the next byte differs, 0
                         // against 0x81, which gives offset 289.
                         a.SetComment("A");
                         b.SetComment("A\x81");
                     },
                     "comment  bytes at offset 289 differ"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace cli
