/*
 * Copies text one UTF-8 sequence at a time and escapes what a terminal might obey. TerminalLines
 * cuts at the line breaks first, because TerminalText alone would turn each into \x0A.
 */
#include "cli/TerminalText.h"

#include <cstdio>

#include "app/Utf8.h"

namespace {
bool IsControl(const std::string& text, std::size_t at, std::size_t length) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  if (length == 1) return lead < 0x20 || lead == 0x7F;
  // U+0080..U+009F: C1 controls such as CSI, which some terminals obey.
  return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
}

void AppendEscaped(std::string& out, unsigned char byte) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  out += escaped;
}
}  // namespace

std::string TerminalText(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = Utf8SequenceLength(text, at);
    if (length == 0 || IsControl(text, at, length)) {
      // A C1 control is escaped byte by byte, so C2 9B becomes \xC2\x9B; an invalid byte is taken
      // alone.
      std::size_t bad = length == 0 ? 1 : length;
      for (std::size_t i = 0; i < bad; ++i) AppendEscaped(out, static_cast<unsigned char>(text[at + i]));
      at += bad;
    } else if (text[at] == '\\') {
      // Doubled so that a name spelling out \x1B cannot be mistaken for an escaped byte.
      out += "\\\\";
      ++at;
    } else {
      out.append(text, at, length);
      at += length;
    }
  }
  return out;
}

std::string TerminalLines(const std::string& text) {
  std::string out;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find('\n', start);
    out += TerminalText(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    // The last piece has no break after it; it is empty when the text ends in one.
    if (end == std::string::npos) return out;
    out += '\n';
    start = end + 1;
  }
}
