#include "app/Texts.h"

#include <cstdlib>
#include <cstring>

#include "app/StringTable.h"

namespace {
int g_Language = 0;
}

std::string LoadRawText(int id) {
  for (std::size_t i = 0; i < STRING_TABLE_SIZE; ++i) {
    if (STRING_TABLE[i].id == id) return STRING_TABLE[i].text;
  }
  return {};
}

std::string LoadText(int id) {
  if (g_Language != 0 && id != APPLICATION_TITLE_ID) return LoadRawText(id + RUSSIAN_OFFSET);
  return LoadRawText(id);
}

void SetLanguage(int language) { g_Language = language; }
int GetLanguage() { return g_Language; }

bool IsRussianUser() {
  // The user's locale as the C library would pick it: LC_ALL, then LC_MESSAGES, then LANG.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::strncmp(value, "ru_RU", 5) == 0;
  }
  return false;
}
