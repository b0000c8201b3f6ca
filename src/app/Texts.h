// The two-language string table: English ids, the Russian text at id + 1000, no fallback between them.
// Also the language list of the main window and the captions that use their control id as text id.
#pragma once
#include <array>
#include <cstdarg>
#include <string>

class IProfile;

constexpr int APPLICATION_TITLE_ID = 57344;  // "Vintrel", one language only
constexpr int RUSSIAN_OFFSET = 1000;

// The texts in the language a front end shows: 0 English, anything else Russian. The window changes
// it while it runs; the services carry it to everything that shows a text.
class CTexts {
public:
  explicit CTexts(int language = 0) : m_Language(language) {}
  void SetLanguage(int language) { m_Language = language; }
  int GetLanguage() const { return m_Language; }
  // The text of English id in this language; empty when the table has none. The application title
  // is the same in both languages.
  std::string LoadText(int id) const;
  // LoadText(id) with printf-style placeholders (%s, %d, %02d) filled from the arguments.
  std::string FormatText(int id, ...) const;
  std::string FormatTextV(int id, va_list arguments) const;

private:
  int m_Language;
};

// The text stored under exactly this id (no language offset applied); empty when missing.
std::string LoadRawText(int id);
// True exactly when the user's locale is ru_RU (LC_ALL, else LC_MESSAGES, else LANG).
bool IsRussianUser();
// True when a locale name such as "ru_RU.UTF-8" or "ru_RU@euro" names Russian as spoken in Russia.
bool IsRussianLocaleName(const std::string& name);

// The language list (control 1013): fixed names, the same in both languages.
constexpr int LANGUAGE_LIST_ID = 1013;
constexpr std::array<const char*, 2> LANGUAGE_NAMES = {"English", "Russian"};
// Index 1 of the list is Russian; any other selection is English.
int LanguageFromListIndex(int index);
// The list entry that shows language (a hand-edited 2 still shows Russian).
int ListIndexFromLanguage(int language);
// Start-up: the "Layout"/"Language" setting (default: Russian for a Russian user) becomes the texts'
// language as read. Returns the language list index to select.
int ApplyStartLanguage(IProfile& settings, CTexts& texts);
// The user picked list index: sets the language and stores it (0 or 1) in the settings file at once.
// Returns the new language.
int ApplyLanguageChoice(IProfile& settings, CTexts& texts, int index);

// Main-window controls whose caption is the text of their own id, in the order they are set.
constexpr std::array<int, 22> CAPTION_CONTROL_IDS = {2021, 2001, 2002, 2003, 2004, 2005, 2008, 2007,
                                                     2006, 2025, 2017, 2020, 2019, 2009, 2010, 2011,
                                                     2012, 2013, 2014, 2015, 2016, 2018};
