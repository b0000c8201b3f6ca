/*
 * Builds JSON literals one UTF-8 sequence at a time, so a character of several bytes is copied
 * whole or not at all.
 */
#include "cli/JsonText.h"

#include <cstdio>

#include "app/Utf8.h"

namespace {
const char* const REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";
}  // namespace

std::string JsonStringOrNull(const std::string& text) { return text.empty() ? "null" : JsonString(text); }

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = Utf8SequenceLength(text, at);
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (length == 0) {
      json += REPLACEMENT_CHARACTER;
      // Skipping only one byte lets decoding resume at the next, so FF followed by A gives U+FFFD
      // and then A.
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
