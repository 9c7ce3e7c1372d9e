#include "config/string_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(StringTableTest, BothTablesHoldTheSameIds) {
    const auto english = StringIds(InterfaceLanguage::English);
    EXPECT_EQ(english, StringIds(InterfaceLanguage::Korean));
    // The interface's own texts end at 1123; blocks after them (spoken texts) add to both.
    EXPECT_EQ(std::count_if(english.begin(), english.end(), [](int id) { return id <= 1123; }), 86);
    EXPECT_TRUE(std::is_sorted(english.begin(), english.end()));
    for (int id : english) {
        EXPECT_FALSE(LoadString(InterfaceLanguage::English, id).empty()) << id;
        EXPECT_FALSE(LoadString(InterfaceLanguage::Korean, id).empty()) << id;
    }
}

TEST(StringTableTest, LookupFollowsTheInterfaceLanguage) {
    SetInterfaceLanguage(InterfaceLanguage::Korean);
    EXPECT_EQ(LoadString(103), "제품 IP 주소");
    EXPECT_EQ(LoadString(102), "Rallyconf v4.2A (2013/05/31)");
    SetInterfaceLanguage(InterfaceLanguage::English);
    EXPECT_EQ(LoadString(103), "Local IP Address");
    EXPECT_EQ(LoadString(1093), "");  // not in the tables
    EXPECT_EQ(LoadString(0), "");
}

TEST(StringTableTest, EscapedCharacters) {
    EXPECT_EQ(LoadString(InterfaceLanguage::English, 1108),
              "If the \"Tavcfg\" is disabled, you cannot search this Tavlink next time.\r\n\r\n"
              "Are you sure to disable this option?");
    EXPECT_EQ(LoadString(InterfaceLanguage::English, 1104),
              "No response from Tavlink.\r\n\r\n\r\nPlease check the serial cable.");
}

}  // namespace
