/*
 * Looks texts up by id, shifted for the language, and fills their placeholders. ApplyStartLanguage
 * reads the stored language, with the locale as default; ApplyLanguageChoice stores a new one.
 * Both change the CTexts passed in, so later lookups through it follow.
 */
#include "app/Texts.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "app/Profile.h"
#include "app/StringTable.h"

std::string LoadRawText(int id) {
  for (std::size_t i = 0; i < STRING_TABLE_SIZE; ++i) {
    if (STRING_TABLE[i].id == id) return STRING_TABLE[i].text;
  }
  return {};
}

std::string CTexts::LoadText(int id) const {
  // In Russian, id 2040 is looked up as 3040.
  if (m_Language != 0 && id != APPLICATION_TITLE_ID) return LoadRawText(id + RUSSIAN_OFFSET);
  return LoadRawText(id);
}

std::string CTexts::FormatText(int id, ...) const {
  va_list arguments;
  va_start(arguments, id);
  std::string text = FormatTextV(id, arguments);
  va_end(arguments);
  return text;
}

std::string CTexts::FormatTextV(int id, va_list arguments) const {
  const std::string format = LoadText(id);
  va_list copy;
  // Measuring uses up a va_list, so it runs on a copy and the second pass still has the arguments.
  va_copy(copy, arguments);
  const int length = std::vsnprintf(nullptr, 0, format.c_str(), copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    // One extra byte for the terminating zero that vsnprintf writes, cut off again below.
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format.c_str(), arguments);
    text.resize(static_cast<std::size_t>(length));
  }
  return text;
}

// A name shorter than five characters already fails the compare, so name[5] is read only when it
// exists.
bool IsRussianLocaleName(const std::string& name) {
  // Only the language and territory count: "ru_RU", optionally followed by ".codeset" or "@modifier".
  return name.compare(0, 5, "ru_RU") == 0 && (name.size() == 5 || name[5] == '.' || name[5] == '@');
}

bool IsRussianUser() {
  // The locale the C library would use for messages: the first of these that is set decides.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset; LC_ALL=en_US hides LANG=ru_RU.
    if (value && *value) return IsRussianLocaleName(value);
  }
  return false;
}

int LanguageFromListIndex(int index) { return index == 1 ? 1 : 0; }
int ListIndexFromLanguage(int language) { return language == 0 ? 0 : 1; }

int ApplyStartLanguage(IProfile& settings, CTexts& texts) {
  const int language = settings.GetInt("Layout", "Language", IsRussianUser() ? 1 : 0);
  texts.SetLanguage(language);
  return ListIndexFromLanguage(language);
}

int ApplyLanguageChoice(IProfile& settings, CTexts& texts, int index) {
  const int language = LanguageFromListIndex(index);
  texts.SetLanguage(language);
  // The texts are switched already, so the choice holds for this run even if storing fails.
  settings.WriteInt("Layout", "Language", language);
  return language;
}
