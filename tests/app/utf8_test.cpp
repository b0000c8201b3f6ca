#include "app/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {
TEST(Utf8, SequenceLengthAcceptsOnlyWellFormedSequences) {
  struct Case {
    std::string bytes;
    std::size_t length;
    const char* why;
  };
  const Case cases[] = {
      {"a", 1, "ASCII"},
      {"\x7F", 1, "DEL is a character (the callers decide about controls)"},
      {"\xC2\x80", 2, "U+0080, the first two-byte value"},
      {"\xD0\x96", 2, "Cyrillic"},
      {"\xE0\xA0\x80", 3, "U+0800, the first three-byte value"},
      {"\xED\x9F\xBF", 3, "U+D7FF, just below the surrogates"},
      {"\xEE\x80\x80", 3, "U+E000, just above them"},
      {"\xF0\x90\x80\x80", 4, "U+10000, the first four-byte value"},
      {"\xF4\x8F\xBF\xBF", 4, "U+10FFFF, the last value"},
      {"\x80", 0, "a continuation byte on its own"},
      {"\xC0\xAF", 0, "overlong two-byte slash"},
      {"\xC1\xBF", 0, "overlong two-byte U+007F"},
      {"\xE0\x9F\xBF", 0, "overlong three-byte U+07FF"},
      {"\xF0\x8F\xBF\xBF", 0, "overlong four-byte U+FFFF"},
      {"\xED\xA0\x80", 0, "U+D800, a surrogate"},
      {"\xED\xBF\xBF", 0, "U+DFFF, a surrogate"},
      {"\xF4\x90\x80\x80", 0, "U+110000, above the last value"},
      {"\xF5\x80\x80\x80", 0, "a lead byte never used"},
      {"\xFF", 0, "a byte that is never UTF-8"},
      {"\xE2\x82", 0, "a sequence cut off at the end"},
      {"\xE2\x28\xA1", 0, "a sequence broken by ASCII"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8SequenceLength(c.bytes, 0), c.length) << c.why;
  EXPECT_EQ(Utf8SequenceLength("x\xD0\x96", 1), 2u) << "inside a text";
}

TEST(Utf8, PrefixEndsBetweenCharacters) {
  struct Case {
    std::string text;
    std::size_t maxBytes;
    std::size_t length;
    const char* why;
  };
  const Case cases[] = {
      {"abc", 5, 3, "shorter than the limit"},
      {"abc", 2, 2, "ASCII cut anywhere"},
      {"a\xD0\x96", 2, 1, "a two-byte character would straddle the limit"},
      {"a\xD0\x96", 3, 3, "a two-byte character ends at the limit"},
      {"\xF0\x90\x80\x80", 3, 0, "nothing fits"},
      {"a\x80\x80", 2, 2, "a stray continuation byte is a character of its own"},
      {"a\xE2\x82", 2, 2, "so is each byte of a cut-off sequence"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8PrefixLength(c.text, c.maxBytes), c.length) << c.why;
}
}  // namespace
