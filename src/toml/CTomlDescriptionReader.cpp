#include "toml/CTomlDescriptionReader.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <toml++/toml.h>

namespace {
constexpr int STRAY_CHARACTER_LINE_NONE = 0;

// The length of the run of c at text[i].
std::size_t RunOf(const std::string& text, std::size_t i, char c) {
  std::size_t end = i;
  while (end < text.size() && text[end] == c) ++end;
  return end - i;
}

bool IsHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// After a backslash at i of a basic string: the index of the last character the escape takes, or
// npos when the parser would test a character outside ASCII for whitespace there (an escape made of
// one, or one after the blanks and lines that a line-ending backslash of a long string skips).
std::size_t EndOfEscape(const std::string& text, std::size_t i, bool isLong, int& line) {
  std::size_t j = i + 1;
  while (j < text.size() && IsBlank(text[j])) ++j;
  if (j < text.size() && IsHigh(text[j])) return std::string::npos;
  bool lineEnds = j < text.size() && (text[j] == '\n' || text[j] == '\r');
  if (!isLong || !lineEnds) return j == i + 1 && !lineEnds ? j : i;
  while (j < text.size() && (IsBlank(text[j]) || text[j] == '\n' || text[j] == '\r')) {
    if (text[j] == '\n') ++line;
    ++j;
  }
  if (j < text.size() && IsHigh(text[j])) return std::string::npos;
  return j - 1;
}

// The line of the first character outside ASCII that the parser would test for whitespace, 0 when
// there is none: one outside strings and comments (TOML allows none there), or one right after an
// escape. toml++ 3.3 reaches a branch it holds unreachable on such a test, so such a text is refused
// before the parser sees it. Strings are taken only where a description has them, as a key (at the
// start of a line, of a table name, or after a dot of one) or as the whole value after "=". Past a
// list, an inline table or a quote elsewhere, where this scan could no longer tell strings and
// comments as the parser does, every such character is refused, in strings and comments too.
int LineOfStrayCharacter(const std::string& text) {
  enum class In { CODE, COMMENT, BASIC, LITERAL, LONG_BASIC, LONG_LITERAL };
  In in = In::CODE;
  int line = 1;
  bool inValue = false;  // after the "=" of its line
  bool mayOpen = true;   // a key or a value may begin here
  bool lost = false;     // strings and comments can no longer be told from here on
  std::size_t i = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;  // a byte order mark
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (lost && IsHigh(c)) return line;
    if (c == '\n') {
      ++line;
      if (in == In::COMMENT || in == In::BASIC || in == In::LITERAL) in = In::CODE;
      if (in == In::CODE) {
        inValue = false;
        mayOpen = true;
      }
      continue;
    }
    switch (in) {
      case In::CODE:
        if (IsHigh(c)) return line;
        if (c == '#') {
          in = In::COMMENT;
        } else if (c == '"' || c == '\'') {
          lost = lost || !mayOpen;
          if (!mayOpen) break;
          std::size_t run = RunOf(text, i, c);
          // The parser reads three quotes as a string of many lines even where only a key may be.
          bool isLong = run >= 3;
          in = c == '"' ? (isLong ? In::LONG_BASIC : In::BASIC) : (isLong ? In::LONG_LITERAL : In::LITERAL);
          if (run == 2) in = In::CODE;  // an empty string
          i += isLong ? 2 : run - 1;
          mayOpen = false;
        } else if (c == '=' && !inValue) {
          inValue = true;
          mayOpen = true;
        } else if ((c == '.' || c == '[') && !inValue) {
          mayOpen = mayOpen || c == '.';
        } else if (!IsBlank(c) && c != '\r') {
          lost = lost || (inValue && (c == '[' || c == '{'));
          mayOpen = false;
        }
        break;
      case In::COMMENT: break;
      case In::BASIC:
      case In::LONG_BASIC:
        if (c == '\\') {
          i = EndOfEscape(text, i, in == In::LONG_BASIC, line);
          if (i == std::string::npos) return line;
        } else if (c == '"' && in == In::BASIC) {
          in = In::CODE;
        } else if (c == '"') {
          // Up to two quotes before the closing three belong to the string.
          std::size_t run = RunOf(text, i, c);
          if (run >= 3) in = In::CODE;
          i += run - 1;
        }
        break;
      case In::LITERAL:
        if (c == '\'') in = In::CODE;
        break;
      case In::LONG_LITERAL:
        if (c == '\'') {
          std::size_t run = RunOf(text, i, c);
          if (run >= 3) in = In::CODE;
          i += run - 1;
        }
        break;
    }
  }
  return STRAY_CHARACTER_LINE_NONE;
}

int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

DescriptionValue ValueOf(const toml::node& node) {
  DescriptionValue value;
  if (const auto* text = node.as_string()) {
    value.kind = DescriptionValue::Kind::STRING;
    value.text = text->get();
  } else if (const auto* integer = node.as_integer()) {
    value.kind = DescriptionValue::Kind::INTEGER;
    value.integer = integer->get();
  } else if (const auto* boolean = node.as_boolean()) {
    value.kind = DescriptionValue::Kind::BOOLEAN;
    value.boolean = boolean->get();
  }
  return value;
}

// Every table (as an item without a key) and every key below path.
void Collect(const toml::table& table, std::vector<std::string>& path, std::vector<DescriptionItem>& items) {
  for (auto&& [key, node] : table) {
    DescriptionItem item;
    item.table = path;
    item.line = std::max(1, LineOf(node));
    if (const toml::table* inner = node.as_table()) {
      path.push_back(std::string(key.str()));
      item.header = true;
      item.table = path;
      items.push_back(item);
      Collect(*inner, path, items);
      path.pop_back();
    } else {
      item.key = std::string(key.str());
      item.value = ValueOf(node);
      items.push_back(item);
    }
  }
}
}  // namespace

bool CTomlDescriptionReader::Read(const std::string& text, std::vector<DescriptionItem>& items,
                                  DescriptionError& error) {
  items.clear();
  if (int line = LineOfStrayCharacter(text)) {
    error.line = line;
    error.message = "a character outside the ASCII range that is neither in a string nor in a comment";
    return false;
  }
  try {
    toml::table document = toml::parse(text);
    std::vector<std::string> path;
    Collect(document, path, items);
  } catch (const toml::parse_error& fault) {
    error.line = static_cast<int>(fault.source().begin.line);
    error.message = std::string(fault.description());
    return false;
  } catch (const std::bad_alloc&) {
    error.line = 0;
    error.message = "out of memory";
    return false;
  }
  // The parser keeps keys sorted; faults are told in the order of the file.
  std::stable_sort(items.begin(), items.end(),
                   [](const DescriptionItem& a, const DescriptionItem& b) { return a.line < b.line; });
  return true;
}
