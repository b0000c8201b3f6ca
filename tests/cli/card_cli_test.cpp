// The card commands and the global options of vintrel-cli, run as a program on sparse card images.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/ByteOrder.h"
#include "app/Texts.h"
#include "cli/CliFixture.h"
#include "card/CDisk.h"
#include "cli/JsonText.h"
#include "cli/TerminalText.h"

namespace {
using CardCli = CliFixture;

// Without a valid directory the free count is 0 and not 1308, and no slots are listed. The tests
// compare the whole text, so key order, spacing and the final newline are part of what the program
// must keep.
const char* const UNFORMATTED_JSON =
    "{\"capacity_mib\":1024,\"total_clusters\":1308,\"free_clusters\":0,\"directory_valid\":false,\"slots\":[],"
    "\"overlaps\":[],\"at_risk\":null,\"copy_incomplete\":false}\n";

// The same object for a freshly formatted card: all 1308 clusters are free and all nine slots are
// listed, although empty, with null for name and date. A start of 0 with length 0 means no clip,
// not a clip at cluster 0.
std::string FormattedJson() {
  std::string json = "{\"capacity_mib\":1024,\"total_clusters\":1308,\"free_clusters\":1308,\"directory_valid\":true,"
                     "\"slots\":[";
  for (int slot = 0; slot < 9; ++slot) {
    json += std::string(slot ? "," : "") + "{\"slot\":" + std::to_string(slot) +
            ",\"length\":0,\"start\":0,\"loop\":false,\"name\":null,\"date\":null}";
  }
  return json + "],\"overlaps\":[],\"at_risk\":null,\"copy_incomplete\":false}\n";
}

// A PNG begins with an 8-byte signature, then the first chunk's length and type of 4 bytes each,
// so the width is at byte 16 and the height at byte 20, high byte first. The text must hold at
// least 24 bytes.
std::uint32_t PngWidth(const std::string& png) { return ReadBig32(reinterpret_cast<const std::uint8_t*>(png.data()) + 16); }
std::uint32_t PngHeight(const std::string& png) { return ReadBig32(reinterpret_cast<const std::uint8_t*>(png.data()) + 20); }
}  // namespace

TEST_F(CardCli, MadeImageIsAnUnformattedOneGibCard) {
  std::string image = Quoted("made.img");
  ASSERT_EQ(RunBare("make-image " + image + " 1G"), 0) << Err();
  // 1G is 2^30 bytes, which is 2097152 sectors of 512.
  EXPECT_EQ(Out(), "sectors 2097152\n");
  ASSERT_EQ(RunBare("--settings " + Quoted("cli.ini") + " --image " + image + " info --json"), 0) << Err();
  EXPECT_EQ(Out(), UNFORMATTED_JSON);
}

TEST_F(CardCli, ImageSizesAndRefusals) {
  struct Case {
    std::string arguments;
    int status;
    std::uintmax_t bytes;  // size of x.img afterwards (0: not made)
  };
  // M counts MiB, s counts sectors, and a number without a unit counts bytes. Sizes that cannot be
  // used end with status 2, and no file may be left behind.
  const Case cases[] = {
      {"2048M", 0, 1ull << 31},
      {"4096s", 0, 4096 * 512},
      {"1048576", 0, 1ull << 20},
      {"513", 2, 0},    // not whole sectors
      {"1X", 2, 0},     // unknown unit
      {"-1G", 2, 0},
      {"0", 2, 0},
      {"", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Without this, the image of an earlier case would be measured in the cases that must not make
    // one.
    std::filesystem::remove(m_Folder.File("x.img"));
    EXPECT_EQ(RunBare("make-image " + Quoted("x.img") + " " + c.arguments), c.status) << Err();
    EXPECT_EQ(std::filesystem::exists(m_Folder.File("x.img")) ? std::filesystem::file_size(m_Folder.File("x.img")) : 0,
              c.bytes);
  }
  // An existing image (maybe a card's copy) is replaced only with --yes; a folder never.
  WriteWholeFile(m_Folder.File("x.img"), "keep");
  // A refused replacement is status 1, unlike the 2 for a size that makes no sense, and the old
  // content has to survive it.
  EXPECT_EQ(RunBare("make-image " + Quoted("x.img") + " 1M"), 1);
  EXPECT_EQ(ReadWholeFile(m_Folder.File("x.img")), "keep");
  EXPECT_EQ(RunBare("make-image " + Quoted("x.img") + " 1M --yes"), 0) << Err();
  EXPECT_EQ(std::filesystem::file_size(m_Folder.File("x.img")), 1u << 20);
  // The empty name makes this the path of the temporary folder itself, which --yes does not allow
  // to be replaced. The option stands before the command here and after it above; both places
  // work.
  EXPECT_EQ(RunBare("--yes make-image " + Quoted("") + " 1M"), 1);
}

TEST_F(CardCli, CardListAndDriveSelection) {
  ASSERT_EQ(Run("cards"), 0) << Err();
  EXPECT_EQ(Out(), "* CARD1  (1024 MB)\n");
  // --drive picks a card of the list: here the settings' image of drive 1.
  WriteWholeFile(m_Folder.File("cli.ini"), "[Cards]\nImage1=" + m_Folder.File("card.img") + "\n");
  // These runs leave out --image, because an image and a drive number cannot be given together.
  const std::string settings = "--settings " + Quoted("cli.ini") + " ";
  EXPECT_EQ(RunBare(settings + "--drive 1 info"), 0) << Err();
  EXPECT_EQ(RunBare(settings + "--card 1 info"), 0) << Err();  // the old spelling
  // No image file: the list shows the "Empty" text, and a command that needs the card fails.
  std::filesystem::remove(m_Folder.File("card.img"));
  ASSERT_EQ(Run("cards"), 0) << Err();
  EXPECT_EQ(Out(), "* Empty\n");
  EXPECT_EQ(Run("info"), 1);
  // The text form still prints "open 0" for a card that does not open, while the JSON form below
  // prints nothing; a script that reads JSON has to check the exit status first.
  EXPECT_EQ(Out(), "open 0\n");
  EXPECT_EQ(RunBare(settings + "--drive 1 info --json"), 1);
  EXPECT_EQ(Out(), "");
}

TEST_F(CardCli, FormatFollowsTheAnswerAndInfoShowsTheResult) {
  EXPECT_EQ(Run("format"), 1);
  EXPECT_TRUE(ErrHas("Format memory card? [no: use --yes]")) << Err();
  // The unchanged output shows that the answer No left the card as it was.
  ASSERT_EQ(Run("info --json"), 0);
  EXPECT_EQ(Out(), UNFORMATTED_JSON);

  ASSERT_EQ(Run("format --yes"), 0) << Err();
  EXPECT_TRUE(ErrHas("Formatting complete.")) << Err();
  ASSERT_EQ(Run("info --json"), 0);
  EXPECT_EQ(Out(), FormattedJson());
  ASSERT_EQ(Run("info"), 0);
  std::string expected = "open 1\ncapacity_mib 1024\ntotal_clusters 1308\nfree_clusters 1308\ndirectory_valid 1\n";
  for (int slot = 0; slot < 9; ++slot) expected += "slot " + std::to_string(slot) + " length 0 start 0 loop 0\n";
  EXPECT_EQ(Out(), expected);
}

TEST_F(CardCli, LanguageForOneRunIsNotStored) {
  // Language 1 is Russian, and text 10030 is its message for a finished format. An empty text
  // would be found in any output, so the checks below would prove nothing without the assertion
  // that follows.
  std::string russian = CTexts(1).LoadText(10030);
  ASSERT_FALSE(russian.empty());
  ASSERT_EQ(Run("--lang ru --yes format"), 0) << Err();
  EXPECT_TRUE(ErrHas(russian)) << Err();
  // A stored language would also change later runs, and the next one must answer in English again.
  EXPECT_EQ(ReadWholeFile(m_Folder.File("cli.ini")).find("Language"), std::string::npos);
  ASSERT_EQ(Run("--yes format"), 0) << Err();
  EXPECT_TRUE(ErrHas("Formatting complete.")) << Err();
}

// Without --settings the program uses vintrel.ini beside itself, the window program's file.
TEST_F(CardCli, SharesTheSettingsFileBesideTheProgram) {
  std::filesystem::path folder = m_Folder.Path() / "bin";
  std::filesystem::create_directory(folder);
  // The program is copied so that the folder beside it belongs to the test and no settings file in
  // the build folder is read or written.
  std::filesystem::copy_file(CLI_PROGRAM, folder / "vintrel-cli");
  WriteWholeFile((folder / "vintrel.ini").string(),
                 "[Cards]\nImage1=" + m_Folder.File("card.img") + "\n[Layout]\nLanguage=1\n");
  // With neither --settings nor --image given, the card and the language can only come from the
  // file beside the copy.
  ASSERT_EQ(RunBare("--yes format", (folder / "vintrel-cli").string()), 0) << Err();
  EXPECT_TRUE(ErrHas(CTexts(1).LoadText(10030))) << Err();
  // The settings file's name does not follow the program's name.
  EXPECT_FALSE(std::filesystem::exists(folder / "vintrel-cli.ini"));
}

TEST_F(CardCli, UsageErrors) {
  // Numbers are digits only: " 1", "+1" and "-0" are no slot, drive or frame.
  for (const char* arguments : {"", "nonsense", "--lang de cards", "--drive x cards", "--bogus cards", "info --xml",
                                "cards extra", "format now", "thumbnail 9 t.png", "title-frame 1",
                                "write-clip ' 1' clip.dv", "delete +1 --yes", "loop -0 on", "decode-frame c.dv ' 0' f.png"}) {
    SCOPED_TRACE(arguments);
    // Status 2 means that the command line was not understood; 1 is for a command that was refused
    // or failed. Slots run from 0 to 8, which makes 9 wrong, and title-frame lacks its output
    // file.
    EXPECT_EQ(Run(arguments), 2);
  }
  // An image is the card of the run: no drive can be chosen beside it.
  for (const char* drive : {"1", "2"}) {
    EXPECT_EQ(RunBare("--image " + Quoted("card.img") + " --drive " + drive + " cards"), 2) << drive;
  }
  // No image is given here, so the refusal must come from the number itself and not from the clash
  // checked above.
  EXPECT_EQ(RunBare("--drive ' 1' cards"), 2);
}

TEST_F(CardCli, TooSmallCardIsNotFormatted) {
  // Replaces the card made by SetUp with one that ends where cluster 0 would begin, so it has no
  // clusters at all.
  ASSERT_TRUE(CreateSparseImage(m_Folder.File("card.img"), 1728283ull * 512));
  EXPECT_EQ(Run("--yes format"), 1);
  EXPECT_TRUE(ErrHas("too small")) << Err();
}

TEST_F(CardCli, SlotPicturesOfAnEmptyCard) {
  EXPECT_EQ(Run("thumbnail 1 " + Quoted("t.png")), 1);  // not formatted
  ASSERT_EQ(Run("--yes format"), 0) << Err();
  // On a formatted card an empty slot still gets a thumbnail of the usual size, while title-frame
  // below fails for the same slot and makes no file.
  ASSERT_EQ(Run("thumbnail 1 " + Quoted("t.png")), 0) << Err();
  std::string png = ReadWholeFile(m_Folder.File("t.png"));
  // Stops the test before the width and height are read beyond the end of a short file.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(PngWidth(png), 90u);
  EXPECT_EQ(PngHeight(png), 72u);
  EXPECT_EQ(Run("title-frame 1 " + Quoted("f.png")), 1);  // empty slot: no title frame
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("f.png")));
}

TEST(JsonText, EscapesAndKeepsOutputValidUtf8) {
  struct Case {
    std::string text;
    std::string json;
    const char* why;
  };
  // EF BF BD is the UTF-8 form of U+FFFD, the replacement character. Each bad byte gets one of its
  // own: C0 AF becomes two and ED A0 80 becomes three.
  const Case cases[] = {
      {"plain", "\"plain\"", "nothing to escape"},
      {"a\"b\\c", "\"a\\\"b\\\\c\"", "quote and backslash"},
      {"tab\tnl\n\x01", "\"tab\\u0009nl\\u000a\\u0001\"", "control characters"},
      {"\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", "\"\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE\"", "Cyrillic passes through"},
      {"x\xFFy", "\"x\xEF\xBF\xBDy\"", "a byte that is never UTF-8"},
      {"\xD0", "\"\xEF\xBF\xBD\"", "a sequence cut off at the end, as a 63-byte name might be"},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", "overlong slash"},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", "a surrogate"},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.why;
}

TEST(TerminalText, EscapesControlsAndEveryByteThatIsNotUtf8) {
  struct Case {
    std::string text;
    std::string shown;
    const char* why;
  };
  // Bad bytes are shown by value here and not replaced, so nothing about the name is lost. The
  // backslash has to double for that, or a name that holds the characters \x1B could not be told
  // from an escaped control. C2 9B is valid UTF-8 and is escaped all the same, because it encodes
  // a control character.
  const Case cases[] = {
      {"\xD0\x9A\xD0\xB8 a\\b", "\xD0\x9A\xD0\xB8 a\\\\b", "Cyrillic stays, a backslash doubles"},
      {"\x1B[2J\n\x7F", "\\x1B[2J\\x0A\\x7F", "C0 controls and DEL"},
      {"\xC2\x9B", "\\xC2\\x9B", "the C1 control CSI"},
      {"\xC0\xAF", "\\xC0\\xAF", "an overlong slash"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80", "a surrogate"},
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "a value above U+10FFFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalText(c.text), c.shown) << c.why;
}

namespace {
// A damaged directory (slot 2 listed inside slot 1) whose first clip's name holds a terminal escape,
// a newline, a C1 CSI and a byte that is not UTF-8: the text output shows every one escaped, and both
// outputs name the slots that share clusters.
TEST_F(CardCli, InfoEscapesNamesAndReportsOverlappingSlots) {
  ASSERT_EQ(Run("format --yes"), 0) << Err();
  {
    // The inner block ends the disk's life before the program opens the same image.
    CDisk disk;
    ASSERT_EQ(disk.OpenDevice(OpenImageDevice(m_Folder.File("card.img")), 0), OPEN_OK);
    ASSERT_TRUE(disk.ReadFAT());
    // Slot 1 takes clusters 0 to 19 and slot 2 takes 5 to 9, so they share five clusters.
    disk.m_Slots[1].start = 0;
    disk.m_Slots[1].length = 20;
    disk.m_Slots[2].start = 5;
    disk.m_Slots[2].length = 5;
    ASSERT_TRUE(disk.WriteFAT());
    std::vector<std::uint8_t> cluster(CLUSTER_SIZE, 0);
    ClipInfo info;
    info.magic = CLIP_INFO_MAGIC;
    info.SetName("a\x1b[2Jb\nc\xc2\x9b\xff\\d \xd0\x96");
    WriteClipInfo(info, cluster.data() + CLIP_INFO_OFFSET);
    // The name is stored in the clip's first cluster, not in the directory, and slot 1 starts at
    // cluster 0. Slot 2's own first cluster, 5, stays without a trailer.
    ASSERT_TRUE(disk.WriteCluster(0, cluster.data()));
  }
  ASSERT_EQ(Run("info"), 0) << Err();
  // Only the ESC byte is escaped, which leaves [2J as plain text. The newline becomes \x0A, so a
  // name cannot break the one line per slot that this output keeps.
  EXPECT_TRUE(OutHas("slot 1 length 20 start 0 loop 0 title a\\x1B[2Jb\\x0Ac\\xC2\\x9B\\xFF\\\\d \xd0\x96\n")) << Out();
  // Each pair is reported once, the lower slot first.
  EXPECT_TRUE(OutHas("\noverlap 1 2\n")) << Out();
  ASSERT_EQ(Run("info --json"), 0) << Err();
  EXPECT_TRUE(OutHas(",\"overlaps\":[[1,2]],\"at_risk\":null,\"copy_incomplete\":false}\n")) << Out();
}
}  // namespace
