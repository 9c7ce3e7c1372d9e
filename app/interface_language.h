#pragma once
// The interface language, decided once at start-up from the session's language byte and
// kept for the whole run: it picks the string table, the dialog font and whether the
// disclaimer is offered in Korean.

#include <cstdint>

#include "config/string_table.h"

// Korean for 0x12, English for every other byte.
InterfaceLanguage InterfaceLanguageForByte(uint8_t languageByte);

// Reads the session's language byte, selects the interface language from it
// (SetInterfaceLanguage) and returns the byte, which the application keeps.
uint8_t DecideInterfaceLanguage();
