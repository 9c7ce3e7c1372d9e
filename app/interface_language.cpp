/*
 * Maps the session's language byte to an interface language, makes that the current one and hands
 * the byte back to the caller.
 */
#include "app/interface_language.h"

#include "platform/locale_language.h"

InterfaceLanguage InterfaceLanguageForByte(uint8_t languageByte) {
    return IsKoreanLanguageByte(languageByte) ? InterfaceLanguage::kKorean
                                              : InterfaceLanguage::kEnglish;
}

uint8_t DecideInterfaceLanguage() {
    const uint8_t languageByte = SessionLanguageByte();
    SetInterfaceLanguage(InterfaceLanguageForByte(languageByte));
    return languageByte;
}
