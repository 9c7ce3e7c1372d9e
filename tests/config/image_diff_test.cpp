// The byte-level comparison of two images by setting: a flag word's bits name only the setting
// they belong to, several stretches of one setting name it once, the start offset is kept, and
// bytes no setting covers come out as offset ranges.

#include <gtest/gtest.h>

#include "config/control_ids.h"
#include "config/image_diff.h"
#include "config/string_ids.h"

namespace {

using image_diff::CompareImages;
using image_diff::FormNameOf;
using Names = std::vector<std::string_view>;

EnvImage Filled(uint8_t value) {
    EnvImage image;
    image.bytes.fill(value);
    return image;
}

TEST(ImageDiff, SameImagesDifferInNothing) {
    EXPECT_TRUE(CompareImages(Filled(0x5A), Filled(0x5A)).empty());
}

TEST(ImageDiff, ABitOfAFlagWordNamesItsSettingAlone) {
    const EnvImage a = Filled(0);
    EnvImage b = a;
    b.Set(env::kTelnet, 1);
    EXPECT_EQ(CompareImages(a, b).fields, Names{"telnet"});
    EXPECT_TRUE(CompareImages(a, b).unnamed.empty());
}

TEST(ImageDiff, ASettingInSeveralStretchesIsNamedOnce) {
    const EnvImage a = Filled(0);
    EnvImage b = a;
    b.bytes[env::kSsid] = 'x';
    b.bytes[env::kSsidCopy] = 'x';
    EXPECT_EQ(CompareImages(a, b).fields, Names{"ssid"});
}

TEST(ImageDiff, OffsetsBeforeTheStartAreNotCompared) {
    const EnvImage a = Filled(0);
    EnvImage b = a;
    b.bytes[env::kMacAddress] = 1;  // the identity
    EXPECT_EQ(CompareImages(a, b).fields, Names{"mac"});
    EXPECT_TRUE(CompareImages(a, b, env::kFirstWritten).empty());
}

TEST(ImageDiff, BytesNoSettingCoversAreRanges) {
    // Find two neighbouring bytes no setting covers; they come out as one range.
    const EnvImage a = Filled(0);
    for (std::size_t i = env::kFirstWritten; i + 1 < EnvImage::kSize; ++i) {
        EnvImage b = a;
        b.bytes[i] = b.bytes[i + 1] = 0xFF;
        const image_diff::Difference d = CompareImages(a, b);
        if (!d.fields.empty())
            continue;
        ASSERT_EQ(d.unnamed.size(), 1u);
        EXPECT_EQ(d.unnamed[0], std::make_pair(i, i + 1));
        return;
    }
    FAIL() << "every byte belongs to a setting";
}

struct PartRow {
    const char* name;
    std::vector<std::pair<std::size_t, uint8_t>> changes;  // offset, new byte (over zeros)
    std::vector<image_diff::DifferingPart> expected;
};

TEST(ImageDiff, DifferingBytesNameThePartsAValueDoesNotShow) {
    using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;
    const std::size_t ssid = env::kSsid;
    const std::size_t copy = env::kSsidCopy;
    const std::size_t comment = env::kComment;
    const std::size_t telnetByte = env::kTelnet.word + env::kTelnet.low / 8;
    const PartRow rows[] = {
        {"the text itself",
         {{ssid, 'x'}, {ssid + 1, 'y'}},
         {{"ssid", "", Ranges{{ssid, ssid + 1}}}}},
        {"the stored copy after the shown text",
         {{copy + 2, 'x'}, {ssid, 'x'}},
         {{"ssid", "", Ranges{{ssid, ssid}}},
          {"ssid", image_diff::kStoredCopy, Ranges{{copy + 2, copy + 2}}}}},
        // Both sides end the text at its first byte: what follows shows nowhere.
        {"past the end of the text on both sides",
         {{comment + 5, 'z'}},
         {{"comment", image_diff::kAfterTheText, Ranges{{comment + 5, comment + 5}}}}},
        {"a bit of a flag word names its setting",
         {{telnetByte, static_cast<uint8_t>(1u << (env::kTelnet.low % 8))}},
         {{"telnet", "", Ranges{{telnetByte, telnetByte}}}}},
    };
    for (const PartRow& row : rows) {
        const EnvImage a = Filled(0);
        EnvImage b = a;
        for (const auto& [offset, value] : row.changes)
            b.bytes[offset] = value;
        const std::vector<image_diff::DifferingPart> got = image_diff::DifferingBytes(a, b);
        ASSERT_EQ(got.size(), row.expected.size()) << row.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].field, row.expected[i].field) << row.name;
            EXPECT_EQ(got[i].part, row.expected[i].part) << row.name;
            EXPECT_EQ(got[i].ranges, row.expected[i].ranges) << row.name;
        }
    }
}

TEST(ImageDiff, EverySettingTheFormEditsHasItsControlAndText) {
    for (const image_diff::FieldSpan& span : image_diff::FieldSpans()) {
        if (span.offset < env::kFirstWritten)
            continue;  // the identity and the device's flags: no control edits them
        const std::string_view field = span.field;
        const image_diff::FormName name = FormNameOf(field);
        if (field.ends_with("_flag"))
            continue;  // carried, not shown
        EXPECT_NE(name.control, 0) << field;
    }
    EXPECT_EQ(FormNameOf("local_port").control, ctl::kLocalPort);
    EXPECT_EQ(FormNameOf("local_port").stringId, ids::kLocalPortLabel);
    EXPECT_EQ(FormNameOf("wep128_key3").keyNumber, 3);
    EXPECT_EQ(FormNameOf("wep128_key3").stringId, ids::kWep128);
    EXPECT_EQ(FormNameOf("no_such_field").stringId, 0);
}

}  // namespace
