/*
 * Builds a caption in which Qt can underline a shortcut letter. The letter comes from a table with
 * an English and a Russian one per text id, and the mark goes before its first match in the
 * caption.
 */
#include "ui/Mnemonics.h"

#include <map>
#include <utility>

#include "app/Texts.h"

namespace {
// Text id -> the letter in English, in Russian (UTF-8).
const std::map<int, std::pair<const char*, const char*>> MNEMONICS = {
    // Main window.
    {2006, {"O", "О"}}, {2007, {"v", "П"}}, {2004, {"W", "З"}}, {2001, {"R", "ч"}}, {2017, {"C", "д"}},
    {2020, {"k", "и"}}, {2019, {"t", "л"}}, {2021, {"e", "б"}}, {2002, {"F", "Ф"}}, {2008, {"P", "С"}},
    {2005, {"D", "У"}}, {2025, {"L", "Ц"}}, {2003, {"A", "р"}}, {2012, {"M", "К"}}, {2016, {"s", "В"}},
    {2150, {"i", "т"}},
    // The card list's menu.
    {2040, {"S", "С"}}, {2041, {"R", "В"}}, {2042, {"C", "К"}}, {2170, {"d", "х"}}, {2171, {"A", "м"}},
    // Clock wizard (Finish is Qt's: "&Finish", "&Завершить").
    {1080, {"H", "Ч"}}, {1081, {"M", "М"}}, {1082, {"S", "С"}}, {1083, {"a", "Р"}}, {1084, {"L", "И"}},
    {1085, {"g", "В"}}, {1087, {"o", "Т"}}, {1088, {"D", "н"}}, {2090, {"p", "Ш"}}, {2091, {"v", "л"}},
};
}  // namespace

QString CaptionWithMnemonic(const CTexts& texts, int textId) {
  QString marked = QString::fromStdString(texts.LoadText(textId));
  // Doubling comes before the mark is inserted; the other way round the mark would be doubled too
  // and show as a literal ampersand.
  marked.replace(QLatin1Char('&'), QLatin1String("&&"));
  auto found = MNEMONICS.find(textId);
  if (found == MNEMONICS.end()) return marked;
  QString letter = QString::fromUtf8(texts.GetLanguage() == 0 ? found->second.first : found->second.second);
  // Either case matches, so "e" in "Refresh" gives "R&efresh"; without a match the caption stays
  // unmarked.
  qsizetype at = marked.indexOf(letter, 0, Qt::CaseInsensitive);
  if (at >= 0) marked.insert(at, QLatin1Char('&'));
  return marked;
}
