/*
 * Derives a one-byte language code from the environment: the deciding locale name is picked first,
 * then cut down to its language part and looked up in a table. Whatever finds no entry ends as
 * English, so callers get a usable byte in every case.
 */
#include "platform/locale_language.h"

#include <cctype>
#include <cstdlib>

namespace {

// Several codes may share a byte, as nb, nn and no share 0x14, so a byte cannot be turned back
// into one code.
struct LanguageEntry {
    std::string_view code;  // ISO 639 code as it starts a locale name
    uint8_t byte;
};

// Primary language numbers of the Windows language identifiers for the languages a locale
// name commonly starts with.
constexpr LanguageEntry kLanguages[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06},
    {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C},
    {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12},
    {"nl", 0x13}, {"nb", 0x14}, {"nn", 0x14}, {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16},
    {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sr", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C},
    {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"id", 0x21}, {"uk", 0x22}, {"be", 0x23},
    {"sl", 0x24}, {"et", 0x25}, {"lt", 0x27}, {"vi", 0x2A},
};

}  // namespace

std::string MessagesLocaleName(const std::function<const char*(const char*)>& getenv) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        // An empty variable counts as unset: with LC_ALL="" and LANG="de_DE" the result is
        // "de_DE".
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return {};
}

std::string MessagesLocaleName() {
    return MessagesLocaleName([](const char* name) { return std::getenv(name); });
}

uint8_t LanguageByteForLocale(std::string_view localeName) {
    // language[_territory][.codeset][@modifier]: only the language part matters.
    const std::size_t end = localeName.find_first_of("_.@");
    // Without a separator `end` is npos and substr keeps the whole name. "ko_KR.UTF-8" is cut at
    // index 2 to "ko", which gives 0x12.
    std::string language(localeName.substr(0, end));
    for (char& c : language) {
        // tolower is undefined for negative values other than EOF, hence the cast through unsigned
        // char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const LanguageEntry& entry : kLanguages) {
        if (entry.code == language) {
            return entry.byte;
        }
    }
    return kLanguageByteEnglish;
}

uint8_t SessionLanguageByte() {
    return LanguageByteForLocale(MessagesLocaleName());
}
