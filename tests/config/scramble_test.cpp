/*
 * Pins the password scramble to fixed results at each stage: the 256-entry table, the word made
 * from a four-byte group, the 12-byte field, and the decision that either stores a field in an
 * image or leaves the image alone. Expected fields are literal bytes where compatibility matters;
 * elsewhere the tests compare two results to show which input bytes count.
 */
#include "config/scramble.h"

#include <gtest/gtest.h>

#include "config/env_image.h"
#include "config/param_name.h"

#include <algorithm>
#include <string>

namespace {

using Field = std::array<uint8_t, 12>;

TEST(ScrambleTableTest, IsAPermutation) {
    // The sort needs a copy of the table; once sorted, a permutation of 0 to 255 has each value at
    // its own index, so a duplicate or a gap shows up as a mismatch.
    auto sorted = ScrambleTable();
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(sorted[static_cast<std::size_t>(i)], i);
    }
}

// Stored passwords depend on these exact values: the table and the scramble must not change.
struct VectorCase {
    const char* name;
    std::string password;
    Field field;
};

class ScrambleVectorTest : public ::testing::TestWithParam<VectorCase> {};

TEST_P(ScrambleVectorTest, FixedField) {
    EXPECT_EQ(ScrambledPasswordField(GetParam().password), GetParam().field);
}

// In each vector the scramble fills the first eight bytes and the last four stay zero. OneChar and
// HighBytes both end their password within four bytes, so they share the second word 30 F2 17 F9.
INSTANTIATE_TEST_SUITE_P(
    Vectors, ScrambleVectorTest,
    ::testing::Values(
        VectorCase{"OneChar", "a", {0x61, 0x67, 0x79, 0x51, 0x30, 0xF2, 0x17, 0xF9, 0, 0, 0, 0}},
        VectorCase{
            "Password", "password", {0x26, 0xAB, 0xD6, 0x57, 0xC9, 0xA5, 0x7E, 0xDC, 0, 0, 0, 0}},
        VectorCase{
            "Digits", "12345678", {0xE2, 0x5B, 0xA9, 0x04, 0x00, 0x29, 0x37, 0xEB, 0, 0, 0, 0}},
        VectorCase{
            "SevenChars", "Tavlink", {0x11, 0xD8, 0x3A, 0x84, 0x62, 0x15, 0x50, 0x1E, 0, 0, 0, 0}},
        VectorCase{"HighBytes",
                   "\xFB\xFC\xBC\xFF",
                   {0x19, 0xC5, 0x37, 0xB6, 0x30, 0xF2, 0x17, 0xF9, 0, 0, 0, 0}},
        VectorCase{"NineCharsCountEight",
                   "ABCDEFGHI",
                   {0xB1, 0xB1, 0xB4, 0x95, 0x35, 0x7E, 0x49, 0x24, 0, 0, 0, 0}}),
    ParamName());

// One byte's share of a group word, straight from the table, for the wrap of k.
uint32_t Share(unsigned j, unsigned k) {
    const auto& t = ScrambleTable();
    return uint32_t{t[j]} + 256u * t[255 - j] + 65536u * t[k] + 16777216u * t[255 - k];
}

// The two indexes wrap differently: j is the byte plus 4 modulo 256, while k is j plus 64, less
// 255 once it passes 255. So byte 251 gives j 255 and k 319 - 255 = 64, byte 252 gives j 0 and
// also k 64, and byte 188 gives k 256 - 255 = 1.
TEST(ScrambleGroupTest, IndexWrapSubtracts255) {
    const struct {
        uint8_t byte;
        unsigned j, k;
    } cases[] = {{251, 255, 64}, {252, 0, 64}, {187, 191, 255}, {188, 192, 1}, {0, 4, 68}};
    for (const auto& c : cases) {
        const uint8_t group[4] = {c.byte, c.byte, c.byte, c.byte};
        // Four equal bytes contribute equal shares, so the group word is four times one share,
        // with the unsigned sum wrapping at 32 bits.
        EXPECT_EQ(ScrambleGroup(group, 4), 4u * Share(c.j, c.k)) << int(c.byte);
    }
}

TEST(ScramblePasswordTest, BytesAfterTheFirstZeroCountAsZero) {
    uint8_t a[8] = {'a', 'b', 0, 'x', 'y', 'z', 'w', 'v'};
    uint8_t b[8] = {'a', 'b', 0, 0, 0, 0, 0, 0};
    ScramblePassword(a);
    ScramblePassword(b);
    EXPECT_TRUE(std::equal(a, a + 8, b));
}

TEST(ScramblePasswordTest, ShortPasswordsShareTheSecondWord) {
    const Field one = ScrambledPasswordField("a");
    const Field four = ScrambledPasswordField("abcd");
    EXPECT_TRUE(std::equal(one.begin() + 4, one.begin() + 8, four.begin() + 4));
    EXPECT_FALSE(std::equal(one.begin(), one.begin() + 4, four.begin()));
    const Field five = ScrambledPasswordField("abcde");
    EXPECT_FALSE(std::equal(four.begin() + 4, four.begin() + 8, five.begin() + 4));
}

struct OutcomeCase {
    const char* name;
    bool deleteTicked;
    std::string newPassword, retype;
    PasswordOutcome::Kind kind;
};

class PasswordOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(PasswordOutcomeTest, Kind) {
    const OutcomeCase& c = GetParam();
    const PasswordOutcome o = ChangePasswordOutcome(c.deleteTicked, c.newPassword, c.retype);
    EXPECT_EQ(o.kind, c.kind);
    if (o.kind == PasswordOutcome::Kind::kSet) {
        EXPECT_EQ(o.field, ScrambledPasswordField(c.newPassword));
        EXPECT_NE(o.field, Field{});
    } else {
        // A delete and a mismatch both carry a zero field, so callers must tell them apart by
        // kind, not by the field.
        EXPECT_EQ(o.field, Field{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordOutcomeTest,
    ::testing::Values(
        OutcomeCase{"DeleteIgnoresTexts", true, "one", "two", PasswordOutcome::Kind::kDelete},
        OutcomeCase{"BothEmptyDeletes", false, "", "", PasswordOutcome::Kind::kDelete},
        OutcomeCase{"CaseDiffers", false, "Secret", "secret", PasswordOutcome::Kind::kMismatch},
        OutcomeCase{"OneEmpty", false, "", "x", PasswordOutcome::Kind::kMismatch},
        OutcomeCase{"Match", false, "Secret", "Secret", PasswordOutcome::Kind::kSet},
        OutcomeCase{"EightChars", false, "12345678", "12345678", PasswordOutcome::Kind::kSet}),
    ParamName());

// The field occupies offsets 72 to 83, so 71 and 84 are the neighbours that must keep their 0x77.
// The last store has matching texts but the delete ticked, and it clears the field.
TEST(PasswordOutcomeTest, StoredOnlyWhenTheEntriesAgree) {
    EnvImage image;
    image.bytes.fill(0x77);
    EXPECT_FALSE(StorePasswordOutcome(image, ChangePasswordOutcome(false, "a", "b")));
    EXPECT_EQ(image.bytes[72], 0x77);
    EXPECT_TRUE(StorePasswordOutcome(image, ChangePasswordOutcome(false, "pw", "pw")));
    EXPECT_EQ(image.DevicePassword(), ScrambledPasswordField("pw"));
    EXPECT_EQ(image.bytes[71], 0x77);
    EXPECT_EQ(image.bytes[84], 0x77);
    EXPECT_TRUE(StorePasswordOutcome(image, ChangePasswordOutcome(true, "pw", "pw")));
    EXPECT_EQ(image.DevicePassword(), Field{});
}

}  // namespace
