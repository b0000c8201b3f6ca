// The two-language string table: English ids, the Russian text at id + 1000, no fallback between them.
#pragma once
#include <string>

constexpr int APPLICATION_TITLE_ID = 57344;  // "Vintrel", one language only
constexpr int RUSSIAN_OFFSET = 1000;

// The text of English id in the current language; empty when the table has none.
std::string LoadText(int id);
// The text stored under exactly this id (no language offset applied); empty when missing.
std::string LoadRawText(int id);
// 0 English, anything else Russian.
void SetLanguage(int language);
int GetLanguage();
// True exactly when the user's locale is ru_RU.
bool IsRussianUser();
