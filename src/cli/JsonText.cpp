/*
 * Builds the JSON literal in one left-to-right pass: the length of the UTF-8 sequence at the
 * current position decides whether its bytes are replaced, escaped or copied, and how far the pass
 * moves on.
 */
#include "cli/JsonText.h"

#include <cstdio>

namespace {
const char* const REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at text[at], 0 when it is not one.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  // Zero covers 0x80..0xC1 and 0xF5..0xFF: continuation bytes, leads that could only begin
  // overlong forms, and leads beyond U+10FFFF.
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  // Overlong forms, surrogates and code points above U+10FFFF.
  unsigned char second = length > 1 ? byte(at + 1) : 0;
  // For example ED A0 80 would be the surrogate U+D800, so after ED the second byte may not pass
  // 9F.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second > 0x8F))
    return 0;
  return length;
}
}  // namespace

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = Utf8Length(text, at);
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (length == 0) {
      json += REPLACEMENT_CHARACTER;
      // Skip just one byte, so that valid text after a broken sequence survives: E2 41 gives
      // U+FFFD, then "A".
      ++at;
      continue;
    }
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      json += escaped;
    } else {
      json.append(text, at, length);
    }
    at += length;
  }
  return json + "\"";
}
