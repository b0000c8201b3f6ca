// Card descriptions read through the real TOML reader: what a good one gives, every kind of fault with
// its line, and the description the program writes read back as it was written.
#include "ops/CardDescription.h"

#include <gtest/gtest.h>

#include "app/Texts.h"
#include "ops/DescribeCard.h"
#include "support/TempDir.h"
#include "toml/CTomlDescriptionReader.h"

namespace {
// Feeds small TOML texts to LoadDescription through a fixture that keeps card.toml and the clips
// it names in one temporary folder. Load overwrites card.toml each time and leaves the outcome in
// the fixture's description and error, which the tests then compare. One test goes the other way
// round: DescriptionText turns a filled DescribedCard into text, and the same Load must accept it.
// Fingerprints are written as 32 hex digits, which is the length PRINT has.
const char* const PRINT = "0123456789abcdef0123456789abcdef";

class CardDescriptionTest : public ::testing::Test {
protected:
  void SetUp() override {
    // One byte of content is enough, because loading a description only needs the named files to
    // exist; none of these would pass as a real clip, picture or clock. A test that names another
    // file has to create it first, or it gets "file not found".
    for (const char* name : {"a.dv", "b.mov", "h.tga", "m.tga", "s.tga", "c.tga", "x.clk"}) {
      WriteWholeFile(m_Dir.File(name), "x");
    }
  }
  // File names in the text are relative to the description's own folder, so "a.dv" comes back as
  // m_Dir.File("a.dv"). May be called repeatedly within a test: the text, description and error of
  // the previous call are replaced.
  bool Load(const std::string& text) {
    WriteWholeFile(m_Dir.File("card.toml"), text);
    return LoadDescription(m_Reader, m_Texts, m_Dir.File("card.toml"), m_Description, m_Error);
  }
  CTempDir m_Dir;
  CTexts m_Texts;
  CTomlDescriptionReader m_Reader;
  // Shared by successive loads in a test, so read it before the next Load and only after one that
  // returned true.
  CardDescription m_Description;
  DescriptionError m_Error;
};

TEST_F(CardDescriptionTest, ReadsSlotsClockAndOptions) {
  ASSERT_TRUE(Load("[clock]\nhour = \"h.tga\"\nminute = \"m.tga\"\nsecond = \"s.tga\"\nmarker = \"c.tga\"\n"
                   "precision = 1\nshadows = false\nheight = 1\nlight_h = \"right\"\nlight_v = \"center\"\n"
                   "different_heights = false\n\n"
                   "[slot.0]\nfile = \"a.dv\"\n\n"
                   "[slot.3]\nfile = \"b.mov\"\naspect = \"16:9\"\nfill = true\naudio_stream = 1\nloop = true\n"))
      << m_Error.message;
  const ClockDescription& clock = m_Description.clock;
  EXPECT_EQ(clock.source, ClockDescription::Source::PICTURES);
  EXPECT_EQ(clock.pictures[MARKER_PICTURE], m_Dir.File("c.tga"));
  EXPECT_EQ(clock.options.precision, 5);  // 1 second is the last of the wizard's list
  // The file counts hand heights from 1 to 8 while the option is zero-based, so height = 1 is
  // stored as 0.
  EXPECT_EQ(clock.options.handHeight, 0);
  // The lights are stored as positions in a list: "right" becomes 2 here and "center" becomes 1
  // below.
  EXPECT_EQ(clock.options.lightHorizontal, 2);
  EXPECT_EQ(clock.options.lightVertical, 1);
  EXPECT_FALSE(clock.options.shadows);
  EXPECT_FALSE(clock.options.differentHeights);

  // clips is indexed by slot number, so [slot.0] lands in element 0 and the unnamed slots stay
  // present but unused.
  const ClipDescription& background = m_Description.clips[0];
  EXPECT_TRUE(background.used);
  EXPECT_EQ(background.file, m_Dir.File("a.dv"));
  // Lines count from 1 with blank ones included: [clock] and its ten keys take 1 to 11, the blank
  // is 12, [slot.0] is 13 and its file key 14. Adding a line to the text above shifts this number.
  EXPECT_EQ(background.fileLine, 14);
  const ClipDescription& winter = m_Description.clips[3];
  EXPECT_EQ(winter.file, m_Dir.File("b.mov"));
  EXPECT_TRUE(winter.loop);
  EXPECT_EQ(winter.import.aspect, ImportAspect::WIDE);
  EXPECT_TRUE(winter.import.fill);
  EXPECT_EQ(winter.import.audioStream, 1);
  for (int slot : {1, 2, 4, 5, 6, 7, 8}) EXPECT_FALSE(m_Description.clips[static_cast<std::size_t>(slot)].used);
}

TEST_F(CardDescriptionTest, DefaultsAreTheWizardsFirstRunOnesAndNoClockLeavesItAlone) {
  ASSERT_TRUE(Load("[clock]\nclock_file = \"x.clk\"\n[slot.1]\nfile = \"a.dv\"\n")) << m_Error.message;
  EXPECT_EQ(m_Description.clock.source, ClockDescription::Source::FILE);
  // Loaded over the description that just held a clock file: the source must fall back to NONE, so
  // nothing of the earlier load may survive.
  ASSERT_TRUE(Load("[slot.1]\nfile = \"a.dv\"\n")) << m_Error.message;
  EXPECT_EQ(m_Description.clock.source, ClockDescription::Source::NONE);
  EXPECT_FALSE(m_Description.clips[1].loop);
  ASSERT_TRUE(Load("[clock]\nhour = \"h.tga\"\nminute = \"m.tga\"\nsecond = \"s.tga\"\nmarker = \"c.tga\"\n"));
  ClockOptions defaults;
  EXPECT_EQ(m_Description.clock.options.precision, defaults.precision);
  EXPECT_EQ(m_Description.clock.options.handHeight, defaults.handHeight);
  EXPECT_TRUE(m_Description.clock.options.shadows);
}

TEST_F(CardDescriptionTest, EveryFaultNamesItsLine) {
  const std::string pictures = "hour = \"h.tga\"\nminute = \"m.tga\"\nsecond = \"s.tga\"\nmarker = \"c.tga\"\n";
  struct Case {
    std::string text;
    // A bad key or value is reported at its own line, but something missing has none, so the
    // table's header stands in: [slot.4] without a file gives 1. In a string over several lines
    // the offending character's line counts, not the line where the string opens.
    int line;
    // Only a part of the message, in English, the language a new CTexts starts with.
    std::string says;
    const char* why;
  } cases[] = {
      {"[slot.1]\nfil = \"a.dv\"\n", 2, "unknown key \"slot.1.fil\"", "a misspelt key"},
      {"[slot.1]\nfile = \"a.dv\"\n\n[clocks]\n", 4, "unknown key \"clocks\"", "an unknown table"},
      {"colour = 3\n", 1, "unknown key \"colour\"", "an unknown key at the top"},
      {"[slot.9]\nfile = \"a.dv\"\n", 1, "there is no slot 9", "slots end at 8"},
      {"[slot.x]\nfile = \"a.dv\"\n", 1, "there is no slot x", "a slot that is no number"},
      {"[slot.1]\nfile = \"a.dv\"\n[slot.1.more]\n", 3, "unknown key \"slot.1.more\"", "a table inside a slot"},
      {"[slot.2]\nfile = \"gone.dv\"\n", 2, "file not found: ", "a missing clip file"},
      {"[slot.2]\nfile = \"\"\n", 2, "bad value for \"slot.2.file\"", "an empty file name"},
      {"[slot.2]\nfile = 7\n", 2, "bad value for \"slot.2.file\"", "a file that is a number"},
      {"[slot.2]\nfile = \"a.dv\"\nloop = \"yes\"\n", 3, "bad value for \"slot.2.loop\": true | false", "loop as text"},
      {"[slot.0]\nfile = \"a.dv\"\nloop = true\n", 3, "unknown key \"slot.0.loop\"", "the background has no Loop"},
      {"[slot.2]\nfile = \"b.mov\"\naspect = \"5:4\"\n", 3, "bad value for \"slot.2.aspect\"", "an unknown aspect"},
      {"[slot.2]\nfile = \"b.mov\"\naudio_stream = -1\n", 3, "bad value for \"slot.2.audio_stream\"",
       "a negative stream"},
      {"[slot.2]\nfingerprint = \"abc\"\n", 2, "32 hex digits", "a short fingerprint"},
      {"[slot.2]\nfile = \"a.dv\"\nframes = -1\n", 3, "bad value for \"slot.2.frames\"", "fewer than no frames"},
      {"[slot.4]\n\n[slot.5]\nfile = \"a.dv\"\n", 1, "slot 4 names no file", "a slot without a clip"},
      {"[clock]\n" + pictures + "precision = 7\n", 6, "60 | 30 | 15 | 10 | 5 | 1", "a precision not in the list"},
      {"[clock]\n" + pictures + "height = 9\n", 6, "bad value for \"clock.height\": 1..8", "a hand height of 9"},
      {"[clock]\n" + pictures + "light_h = \"top\"\n", 6, "bad value for \"clock.light_h\"", "a vertical light"},
      {"[clock]\nhour = \"h.tga\"\nminute = \"m.tga\"\nsecond = \"s.tga\"\n", 1, "four pictures",
       "a picture missing"},
      {"[clock]\nshadows = false\n", 1, "four pictures", "options without pictures"},
      {"[clock]\nclock_file = \"x.clk\"\nprecision = 5\n", 3, "not both", "a clock file with options"},
      {"[slot.1]\nfile = \"a.dv\"\nfile = \"b.mov\"\n", 3, "not a valid description", "a key given twice"},
      {"[slot.1]\nfile = \"a.dv\nloop = true\n", 2, "not a valid description", "an unended string"},
      {"slot = 3\n", 1, "bad value for \"slot\"", "a slot list that is no table"},
      {"[[slot]]\nfile = \"a.dv\"\n", 1, "bad value for \"slot\"", "an array of tables"},
      {"[slot]\n3 = \"a.dv\"\n", 2, "bad value for \"slot.3\"", "a slot given as a plain value"},
      {"\"\" = 1\n", 1, "unknown key \"\"", "an empty quoted key"},
      // Refused before the TOML parser sees it: toml++ 3.3 mishandles such a character outside strings.
      {"[slot.1]\nfile = \"a.dv\"\nпетля = true\n", 3, "not a valid description: a character outside the ASCII",
       "a key that is not ASCII"},
      {"[slot.1]\nfile = 12ab'c\xef\xbb\xb6'\n", 2, "not a valid description", "a quote inside a bare word"},
      {"[slot.1]\nfile = \"a\\\xd0\xbf\"\n", 2, "a character outside the ASCII", "an escape made of one"},
      {"[slot.1]\nfile = \"\"\"a\\\n\n  \xef\xbb\x9f\"\"\"\n", 4, "a character outside the ASCII",
       "one right after the lines a line-ending backslash skips"},
      {"x = [\"\"\"a\n#\xef\xbb\x9f\n\"\"\"]\n", 2, "a character outside the ASCII",
       "one in a string of a list, which reads like a comment"},
      {"x = [\n1.\"\xc3\xa9\"]\n", 2, "a character outside the ASCII", "one after a number of a list"},
  };
  // The checks are EXPECT, not ASSERT, so one failing row doesn't hide the rows after it; why
  // tells them apart in the output.
  for (const Case& entry : cases) {
    EXPECT_FALSE(Load(entry.text)) << entry.why;
    EXPECT_EQ(m_Error.line, entry.line) << entry.why << ": " << m_Error.message;
    EXPECT_NE(m_Error.message.find(entry.says), std::string::npos) << entry.why << ": " << m_Error.message;
  }
}

TEST_F(CardDescriptionTest, TextOutsideAsciiIsReadInStringsAndComments) {
  WriteWholeFile(m_Dir.File("зима.dv"), "x");
  // The backslash at the line's end drops the line break and the leading spaces of the next line,
  // so slot 2's "a." and "dv" join to "a.dv".
  ASSERT_TRUE(Load("# Зимний клип, «с кавычками»\n[slot.1]\nfile = \"зима.dv\"  # и здесь\n"
                   "[slot.2]\nfile = \"\"\"a.\\\n   dv\"\"\"  # «a.dv»\n"))
      << m_Error.message;
  EXPECT_EQ(m_Description.clips[1].file, m_Dir.File("зима.dv"));
  EXPECT_EQ(m_Description.clips[2].file, m_Dir.File("a.dv"));
}

TEST_F(CardDescriptionTest, ErrorTextsNameTheFileAndLine) {
  // The bare header is enough: the slot number is refused although the table also names no file.
  EXPECT_FALSE(Load("[slot.9]\n"));
  EXPECT_EQ(DescriptionErrorText(m_Texts, m_Dir.File("card.toml"), m_Error),
            "card.toml, line 1: there is no slot 9: the slots are 0 to 8");
  EXPECT_FALSE(LoadDescription(m_Reader, m_Texts, m_Dir.File("none.toml"), m_Description, m_Error));
  // A description that can't be opened has no line to blame; 0 marks that, and the error text then
  // goes straight from the file name to the message.
  EXPECT_EQ(m_Error.line, 0);
  // rfind with position 0 tests for a prefix, so only the start of the message is fixed.
  EXPECT_EQ(DescriptionErrorText(m_Texts, m_Dir.File("none.toml"), m_Error).rfind("none.toml: ", 0), 0u);
  // Stays within this test, as gtest builds a new fixture for each one.
  m_Texts.SetLanguage(1);
  EXPECT_FALSE(Load("[slot.1]\nfil = \"a.dv\"\n"));
  EXPECT_EQ(DescriptionErrorText(m_Texts, m_Dir.File("card.toml"), m_Error),
            "card.toml, строка 2: неизвестный ключ «slot.1.fil»");
}

// What describe writes reads back as the same clips, loops and clock, titles with quotes included.
TEST_F(CardDescriptionTest, WrittenDescriptionsReadBack) {
  DescribedCard card;
  DescribedClip& background = card.clips[0];
  background.used = true;
  background.frames = 100;
  background.fingerprint = PRINT;
  background.file = "a.dv";
  // Has a fingerprint but no file, which is enough for a slot to be accepted; its file must read
  // back empty.
  DescribedClip& promo = card.clips[5];
  promo.used = true;
  promo.info.magic = CLIP_INFO_MAGIC;
  // A quote, a line break and a backslash would each spoil the TOML if written unescaped. The
  // title isn't compared afterwards; the proof is that the text still loads and the values around
  // it are intact.
  promo.info.SetName("say \"hi\"\n\\");
  promo.frames = 7;
  promo.fingerprint = PRINT;
  promo.loop = true;
  card.hasClock = true;
  card.clockFingerprint = PRINT;
  card.clockFile = "x.clk";

  ASSERT_TRUE(Load(DescriptionText(card))) << m_Error.message;
  EXPECT_EQ(m_Description.clips[0].file, m_Dir.File("a.dv"));
  // Taken from the description as written, not counted from a.dv, which holds a single byte.
  EXPECT_EQ(m_Description.clips[0].frames, 100);
  EXPECT_EQ(m_Description.clips[5].fingerprint, PRINT);
  EXPECT_TRUE(m_Description.clips[5].file.empty());
  EXPECT_TRUE(m_Description.clips[5].loop);
  EXPECT_EQ(m_Description.clips[5].frames, 7);
  // Both a clock file and a fingerprint were written: the file decides the source, and the
  // fingerprint is kept beside it.
  EXPECT_EQ(m_Description.clock.source, ClockDescription::Source::FILE);
  EXPECT_EQ(m_Description.clock.fingerprint, PRINT);
  for (int slot : {1, 2, 3, 4, 6, 7, 8}) EXPECT_FALSE(m_Description.clips[static_cast<std::size_t>(slot)].used);

  // With hasClock still set, only the fingerprint is left to identify the clock, so the source
  // changes from FILE to FINGERPRINT.
  card.clockFile.clear();
  ASSERT_TRUE(Load(DescriptionText(card))) << m_Error.message;
  EXPECT_EQ(m_Description.clock.source, ClockDescription::Source::FINGERPRINT);
}
}  // namespace
