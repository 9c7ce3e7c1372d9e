// The session's language byte: which variable decides, and which byte a locale name gives.
#include "platform/locale_language.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

struct LocaleCase {
    // Becomes the suffix of the test's name, so it must be unique in its list and consist of
    // letters, digits or underscores.
    const char* name;
    const char* locale;
    uint8_t byte;
};

class LanguageByteTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LanguageByteTest, LanguagePartPicksTheByte) {
    const LocaleCase& c = GetParam();
    EXPECT_EQ(LanguageByteForLocale(c.locale), c.byte) << c.locale;
    // Checks the Korean test in both directions: a row with 0x12 must pass it, and a row with
    // another byte, such as 0x11 for Japanese, must fail it.
    EXPECT_EQ(IsKoreanLanguageByte(LanguageByteForLocale(c.locale)), c.byte == 0x12);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LanguageByteTest,
    ::testing::Values(
        LocaleCase{"KoreanUtf8", "ko_KR.UTF-8", 0x12},
        LocaleCase{"KoreanEucKr", "ko_KR.eucKR", 0x12}, LocaleCase{"KoreanBare", "ko", 0x12},
        LocaleCase{"KoreanModifier", "ko@latin", 0x12},
        LocaleCase{"KoreanUpperCase", "KO_KR", 0x12}, LocaleCase{"EnglishUs", "en_US.UTF-8", 0x09},
        LocaleCase{"French", "fr_FR.UTF-8", 0x0C}, LocaleCase{"FrenchCanada", "fr_CA", 0x0C},
        LocaleCase{"German", "de_DE@euro", 0x07}, LocaleCase{"Japanese", "ja_JP.eucJP", 0x11},
        LocaleCase{"Chinese", "zh_TW.Big5", 0x04}, LocaleCase{"Spanish", "es_ES", 0x0A},
        LocaleCase{"CLocale", "C", 0x09}, LocaleCase{"CUtf8", "C.UTF-8", 0x09},
        LocaleCase{"Posix", "POSIX", 0x09}, LocaleCase{"Empty", "", 0x09},
        LocaleCase{"UnknownLanguage", "tlh_KL", 0x09},
        // A code that merely starts like Korean is not Korean.
        LocaleCase{"KoPrefixOfLongerCode", "kok_IN", 0x09},
        LocaleCase{"NotALocale", "/etc/passwd", 0x09}),
    [](const ::testing::TestParamInfo<LocaleCase>& row) { return std::string(row.param.name); });

struct EnvCase {
    const char* name;
    // Holds just the variables that are set. A missing key means unset, while an empty value means
    // set but empty.
    std::map<std::string, std::string> env;
    const char* expected;
};

class MessagesLocaleTest : public ::testing::TestWithParam<EnvCase> {};

TEST_P(MessagesLocaleTest, FirstSetAndNonEmptyVariableWins) {
    const EnvCase& c = GetParam();
    // Stands in for getenv: null for a variable that is not in the map, otherwise its text, which
    // may be empty. The pointer refers to the map's own string, so it stays valid while the
    // parameter lives.
    auto lookup = [&c](const char* var) -> const char* {
        auto it = c.env.find(var);
        return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(MessagesLocaleName(lookup), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, MessagesLocaleTest,
    ::testing::Values(
        EnvCase{"LcAllOverridesAll",
                {{"LC_ALL", "ko_KR.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "en_US"}},
                "ko_KR.UTF-8"},
        EnvCase{"LcMessagesBeforeLang", {{"LC_MESSAGES", "fr_FR"}, {"LANG", "ko_KR"}}, "fr_FR"},
        EnvCase{"EmptyLcAllIsSkipped", {{"LC_ALL", ""}, {"LANG", "ko_KR"}}, "ko_KR"},
        EnvCase{"EmptyEverywhere", {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}}, ""},
        EnvCase{"NothingSet", {}, ""},
        // Other categories do not decide the language of messages.
        EnvCase{"LcCtypeIgnored", {{"LC_CTYPE", "ko_KR.UTF-8"}, {"LANG", "en_GB"}}, "en_GB"}),
    [](const ::testing::TestParamInfo<EnvCase>& row) { return std::string(row.param.name); });

TEST(SessionLanguageByte, ReadsTheProcessEnvironment) {
    ::setenv("LC_ALL", "", 1);
    ::setenv("LC_MESSAGES", "ko_KR.UTF-8", 1);
    ::setenv("LANG", "en_US.UTF-8", 1);
    // LC_ALL is set but empty and is passed over, so LC_MESSAGES decides with Korean and the
    // English LANG is not reached.
    EXPECT_EQ(SessionLanguageByte(), 0x12);
    ::setenv("LC_ALL", "de_AT", 1);
    // With LC_ALL now filled, German wins over the unchanged LC_MESSAGES. The second call must see
    // the change, so the byte cannot be remembered from the first. The variables stay set after
    // the test.
    EXPECT_EQ(SessionLanguageByte(), 0x07);
}

}  // namespace
