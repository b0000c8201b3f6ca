// The clip info trailer bytes and the name rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "card/ClipInfo.h"

TEST(ClipInfoTest, TrailerBytes) {
  ClipInfo info;
  info.magic = CLIP_INFO_MAGIC;
  info.SetName("abc");
  info.year = 2004;
  info.month = 12;
  info.day = 31;
  std::uint8_t bytes[CLIP_INFO_SIZE];
  // The 0xEE fill makes a byte that WriteClipInfo leaves untouched show up in the comparison,
  // since the expected array is zero wherever nothing is listed. The writer must therefore clear
  // the rest of the name field and the day-of-week word too.
  std::memset(bytes, 0xEE, sizeof bytes);
  WriteClipInfo(info, bytes);
  std::uint8_t expected[CLIP_INFO_SIZE] = {0x20, 0xA5, 0x64, 0x5A, 'a', 'b', 'c'};
  // Numbers are stored low byte first: 2004 is 0x07D4, so 0xD4 comes before 0x07.
  expected[68] = 0xD4;  // 2004
  expected[69] = 0x07;
  expected[70] = 12;
  expected[74] = 31;    // after the day-of-week word
  EXPECT_EQ(0, std::memcmp(bytes, expected, CLIP_INFO_SIZE));
  ClipInfo read = ReadClipInfoBytes(bytes);
  EXPECT_TRUE(read.IsValid());
  EXPECT_EQ(read.GetName(), "abc");
  EXPECT_EQ(read.month, 12);
}

TEST(ClipInfoTest, NameIsCutToSixtyThreeBytesOnACharacterBoundary) {
  struct Case {
    std::string name;
    std::size_t kept;
    const char* reason;
  };
  const std::string cyrillic = "\xD0\x96";  // two bytes
  // With 62 bytes of x the Cyrillic letter would take bytes 63 and 64, so it is dropped whole and
  // 62 remain; after 61 it takes bytes 62 and 63 and stays.
  const Case cases[] = {
      {std::string(63, 'x'), 63, "fits exactly"},
      {std::string(80, 'x'), 63, "cut"},
      {std::string(62, 'x') + cyrillic, 62, "a two-byte character would straddle byte 63"},
      {std::string(61, 'x') + cyrillic + "y", 63, "a two-byte character ends at byte 63"},
      {std::string(62, 'x') + "\x80\x80", 63, "bytes that are not UTF-8 are characters of their own"},
  };
  for (const Case& test : cases) {
    ClipInfo info;
    info.SetName(test.name);
    EXPECT_EQ(info.GetName(), test.name.substr(0, test.kept)) << test.reason;
  }
}

TEST(ClipInfoTest, UnterminatedNameOnTheCardIsCutAtTheField) {
  std::uint8_t bytes[CLIP_INFO_SIZE];
  // These bytes hold neither a terminator nor the magic, so the reader has to stop at the field's
  // end by itself.
  std::memset(bytes, 'n', sizeof bytes);
  EXPECT_EQ(ReadClipInfoBytes(bytes).GetName(), std::string(63, 'n'));
}
