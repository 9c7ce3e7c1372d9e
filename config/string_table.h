#pragma once
// The interface's string tables: English and Korean texts under the same IDs, UTF-8.
// The language is decided once at start-up and selects the table for every lookup.

#include <string>
#include <vector>

enum class InterfaceLanguage { kEnglish, kKorean };

void SetInterfaceLanguage(InterfaceLanguage language);
InterfaceLanguage GetInterfaceLanguage();

// Text of `id` in the interface language; empty when the ID is not in the table.
std::string LoadString(int id);
// Text of `id` in a given table (for tests and for showing both languages side by side).
std::string LoadString(InterfaceLanguage language, int id);
// Every ID of a table, ascending.
std::vector<int> StringIds(InterfaceLanguage language);
