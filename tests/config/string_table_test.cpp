/*
 * Checks that the English and Korean string tables cover the same ids with non-empty texts, and
 * that lookups resolve as expected. One form of the lookup names its language; the other uses the
 * interface language, which is shared state set by an earlier call.
 */
#include "config/string_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "config/string_ids.h"

namespace {

TEST(StringTableTest, BothTablesHoldTheSameIds) {
    const auto english = StringIds(InterfaceLanguage::kEnglish);
    EXPECT_EQ(english, StringIds(InterfaceLanguage::kKorean));
    // The device's 86, then the program's own above them, ascending.
    const auto own = std::find(english.begin(), english.end(), ids::kFirstProgramId);
    // If the first program id were missing, the search would stop at the end and this distance
    // would be the table's full size.
    EXPECT_EQ(own - english.begin(), 86);
    EXPECT_TRUE(std::is_sorted(english.begin(), english.end()));
    for (int id : english) {
        EXPECT_FALSE(LoadString(InterfaceLanguage::kEnglish, id).empty()) << id;
        EXPECT_FALSE(LoadString(InterfaceLanguage::kKorean, id).empty()) << id;
    }
}

TEST(StringTableTest, ProgramTextsAreInBothLanguages) {
    // The program's ids must run without gaps up to the last one: a missing id gives an empty text
    // in both languages, which fails the inequality.
    for (int id = ids::kFirstProgramId; id <= ids::kIpOctet; ++id) {
        EXPECT_NE(LoadString(InterfaceLanguage::kEnglish, id),
                  LoadString(InterfaceLanguage::kKorean, id))
            << id;
    }
    EXPECT_EQ(LoadString(InterfaceLanguage::kKorean, ids::kPromptTooLong),
              "%1바이트 이하로 입력하십시오. 한글은 한 글자가 2바이트입니다.");
}

TEST(StringTableTest, LookupFollowsTheInterfaceLanguage) {
    SetInterfaceLanguage(InterfaceLanguage::kKorean);
    EXPECT_EQ(LoadString(ids::kLocalIpLabel), "제품 IP 주소");
    EXPECT_EQ(LoadString(ids::kTitle), "Rallyconf v4.2A (2013/05/31)");
    // Switching back to English also keeps Korean from carrying over into later tests in the same
    // process.
    SetInterfaceLanguage(InterfaceLanguage::kEnglish);
    EXPECT_EQ(LoadString(ids::kLocalIpLabel), "Local IP Address");
    EXPECT_EQ(LoadString(1093), "");  // not in the tables
    EXPECT_EQ(LoadString(0), "");
}

TEST(StringTableTest, EscapedCharacters) {
    EXPECT_EQ(LoadString(InterfaceLanguage::kEnglish, ids::kTavcfgWarning),
              "If the \"Tavcfg\" is disabled, you cannot search this Tavlink next time.\r\n\r\n"
              "Are you sure to disable this option?");
    EXPECT_EQ(LoadString(InterfaceLanguage::kEnglish, ids::kNoResponse),
              "No response from Tavlink.\r\n\r\n\r\nPlease check the serial cable.");
}

}  // namespace
