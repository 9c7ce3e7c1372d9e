#pragma once
// The language of the user's session as a one-byte primary language code, in the numbering of
// the Windows language identifiers (0x09 English, 0x12 Korean, ...). The interface is Korean
// exactly when that byte is 0x12; every other language gets the English interface.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

inline constexpr uint8_t kLanguageByteEnglish = 0x09;
inline constexpr uint8_t kLanguageByteKorean = 0x12;

// The locale name that decides the language of messages, as the C library picks it: the first
// of LC_ALL, LC_MESSAGES and LANG that is set and not empty; empty when none is.
// `getenv` is the environment lookup (a null result means "not set").
std::string MessagesLocaleName(const std::function<const char*(const char*)>& getenv);
std::string MessagesLocaleName();  // from the process environment

// Primary language byte of a locale name such as "ko_KR.UTF-8", "fr_CA", "de", "C" or "POSIX".
// Languages not in our table, "C", "POSIX" and an empty name count as English.
uint8_t LanguageByteForLocale(std::string_view localeName);

// The language byte of this session (from the process environment).
uint8_t SessionLanguageByte();

inline bool IsKoreanLanguageByte(uint8_t languageByte) {
    return languageByte == kLanguageByteKorean;
}
