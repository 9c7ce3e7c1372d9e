#include "qt/qt_codepage.h"

#include <gtest/gtest.h>

namespace {
using codepage::CodePage;

std::string Bytes(std::initializer_list<unsigned char> b) {
    return std::string(b.begin(), b.end());
}

struct EncodeCase {
    const char* name;
    CodePage cp;
    const char* utf8;
    std::string bytes;
    bool ok;
};

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, EncodesAndReportsWhatItCannot) {
    const EncodeCase& c = GetParam();
    bool ok = !c.ok;
    EXPECT_EQ(codepage::Encode(QString::fromUtf8(c.utf8), c.cp, &ok), c.bytes);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(codepage::ByteLength(QString::fromUtf8(c.utf8), c.cp),
              static_cast<qsizetype>(c.bytes.size()));
    if (c.ok) {
        bool back = false;
        EXPECT_EQ(codepage::CodePageToUtf8(c.bytes, c.cp, &back), c.utf8);
        EXPECT_TRUE(back);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeTest,
    ::testing::Values(
        EncodeCase{"HangulTwoBytesEach", CodePage::Korean, "제품", Bytes({0xC1, 0xA6, 0xC7, 0xB0}),
                   true},
        // Only in Microsoft's 949 (IBM's table, which "CP949" selects in Qt, lacks it).
        EncodeCase{"MicrosoftExtension", CodePage::Korean, "똠", Bytes({0x8C, 0x63}), true},
        EncodeCase{"AsciiInKorean", CodePage::Korean, "AP-1", "AP-1", true},
        EncodeCase{"WesternAccents", CodePage::Western, "é€", Bytes({0xE9, 0x80}), true},
        EncodeCase{"HangulNotWestern", CodePage::Western, "a가", "a?", false},
        EncodeCase{"EmojiNowhere", CodePage::Korean, "x😀", "x?", false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CodePage, InvalidBytesAreReported) {
    bool ok = true;
    EXPECT_EQ(codepage::Decode(Bytes({0x81, ' '}), CodePage::Korean, &ok),
              QString::fromUtf8("\uFFFD "));
    EXPECT_FALSE(ok);
    ok = true;
    // A lead byte cut off at the end of a field is an error too, not a pending character.
    EXPECT_EQ(codepage::Decode(Bytes({'A', 0x81}), CodePage::Korean, &ok), QStringLiteral("A"));
    EXPECT_FALSE(ok);
}

// A text cut in the middle of a character, in either direction: reported, never dropped.
struct UnfinishedCase {
    const char* name;
    CodePage cp;
    bool toCodePage;  // UTF-8 in; else code-page bytes in
    std::string in;
};

class UnfinishedTest : public ::testing::TestWithParam<UnfinishedCase> {};

TEST_P(UnfinishedTest, AnUnfinishedSequenceAtTheEndIsAnError) {
    const UnfinishedCase& c = GetParam();
    bool ok = true;
    if (c.toCodePage)
        codepage::Utf8ToCodePage(c.in, c.cp, &ok);
    else
        codepage::CodePageToUtf8(c.in, c.cp, &ok);
    EXPECT_FALSE(ok);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnfinishedTest,
    ::testing::Values(
        // "caf" and the first byte of a two-byte é, as a Latin-1 terminal would type it.
        UnfinishedCase{"Utf8LeadAloneTo1252", CodePage::Western, true, "caf\xC3"},
        UnfinishedCase{"Latin1ByteTo1252", CodePage::Western, true, "caf\xE9"},
        // 가 is EA B0 80 in UTF-8: two of its three bytes.
        UnfinishedCase{"CutHangulTo949", CodePage::Korean, true, "AP\xEA\xB0"},
        UnfinishedCase{"Utf8FourByteCut", CodePage::Korean, true, "x\xF0\x9F\x98"},
        // 가 is B0 A1 in 949: its lead byte alone.
        UnfinishedCase{"Cut949ToUtf8", CodePage::Korean, false, "AP\xB0"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CodePage, TellsWellFormedUtf8) {
    EXPECT_TRUE(codepage::IsUtf8("Hall 3 제품"));
    EXPECT_TRUE(codepage::IsUtf8(""));
    EXPECT_FALSE(codepage::IsUtf8("caf\xE9"));
    EXPECT_FALSE(codepage::IsUtf8("AP\xEA\xB0"));
    EXPECT_FALSE(codepage::IsUtf8("\xFF"));
}

TEST(CodePage, FirstUnencodableKeepsSurrogatePairsWhole) {
    EXPECT_EQ(codepage::FirstUnencodable(QString::fromUtf8("가나"), CodePage::Korean), -1);
    EXPECT_EQ(codepage::FirstUnencodable(QString::fromUtf8("ab😀"), CodePage::Korean), 2);
    EXPECT_EQ(codepage::FirstUnencodable(QString::fromUtf8("é가"), CodePage::Western), 1);

    codepage::CharMeter meter(CodePage::Korean);
    EXPECT_EQ(meter.Bytes(u"a"), 1);
    EXPECT_EQ(meter.Bytes(u"가"), 2);
    EXPECT_EQ(meter.Bytes(QString::fromUtf8("😀")), -1);
    EXPECT_EQ(meter.Bytes(u"b"), 1);  // an error does not stick to the next character
}

TEST(CodePage, FollowsTheInterfaceLanguage) {
    EXPECT_EQ(codepage::ForLanguage(InterfaceLanguage::kKorean), CodePage::Korean);
    EXPECT_EQ(codepage::ForLanguage(InterfaceLanguage::kEnglish), CodePage::Western);
}
}  // namespace
