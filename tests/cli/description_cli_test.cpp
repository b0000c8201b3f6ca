// Card descriptions through vintrel-cli with the real media layer on formatted sparse 1 GiB images:
// describe, plan and apply, their refusals, and many cards at once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "app/CContentHash.h"
#include "card/CardLayout.h"
#include "cli/CliFixture.h"
#include "video/CDataFile.h"
#include "video/DvFrame.h"

namespace {

// The fingerprint of a raw DV file's frames, as a description gives it.
std::string FramesPrint(const std::string& path) {
  std::string bytes = ReadWholeFile(path);
  CContentHash hash;
  // The whole file goes into the hash in one piece. A clip on the card also has a title frame in
  // front, so describe can only give this same value by leaving that frame out.
  hash.Add(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return hash.Text();
}

class DescriptionCli : public CliFixture {
protected:
  void SetUp() override {
    CliFixture::SetUp();
    // The cache folder lies in the test's own folder, so programs that follow XDG_CACHE_HOME
    // neither read nor fill the cache of the user who runs the tests.
    m_Environment = " XDG_CACHE_HOME=" + Quoted("cache");
    // A fatal failure in SetUp keeps the test body from running, so the tests can count on a
    // formatted card.
    ASSERT_EQ(Run("format --yes"), 0) << Err();
  }
};
}  // namespace

// Works from the printed text to the saved files: first both output forms without a path, then
// saving into a folder, then saving again over what is there.
TEST_F(DescriptionCli, DescribeNamesTheClipsByFingerprintAndSavesThemBeside) {
  std::string promo = MakeDvClip("promo.dv", 6);
  // Clips of 4 and 6 frames differ in length and in bytes, so swapped slots would show in both the
  // frame count and the fingerprint.
  std::string background = MakeDvClip("back.dv", 4, "testsrc2");
  ASSERT_EQ(Run("write-clip 0 '" + background + "'"), 0) << Err();
  ASSERT_EQ(Run("write-clip 3 '" + promo + "'"), 0) << Err();
  ASSERT_EQ(Run("loop 3 on"), 0) << Err();

  ASSERT_EQ(Run("describe"), 0) << Err();
  std::string text = Out();
  // Matched as one string, so the order of the keys and the line breaks count as well as the
  // values.
  EXPECT_NE(text.find("[slot.0]\nframes = 4\nfingerprint = \"" + FramesPrint(background) + "\"\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("[slot.3]\nframes = 6\nfingerprint = \"" + FramesPrint(promo) + "\"\nloop = true\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("[clock]"), std::string::npos) << "a clock area never written is not described";
  // No clip has been saved yet, so there is no file to name; the saved description further down
  // does have this key.
  EXPECT_EQ(text.find("file ="), std::string::npos);

  ASSERT_EQ(Run("describe --json"), 0) << Err();
  // The line is checked in two pieces around the date, whose value this test leaves open.
  EXPECT_NE(Out().find("{\"slot\":3,\"name\":\"promo\",\"date\":"), std::string::npos) << Out();
  EXPECT_NE(Out().find("\"frames\":6,\"fingerprint\":\"" + FramesPrint(promo) + "\",\"loop\":true,\"file\":null}"),
            std::string::npos)
      << Out();

  // Saved: the clips beside the description, bytes as written, dated as on the card.
  ASSERT_EQ(Run("describe " + Quoted("kept/card.toml")), 1) << "no such folder";
  // describe does not create the folder itself: the command that just failed succeeds once it
  // exists.
  std::filesystem::create_directory(m_Folder.File("kept"));
  ASSERT_EQ(Run("describe " + Quoted("kept/card.toml")), 0) << Err();
  EXPECT_EQ(ReadWholeFile(m_Folder.File("kept/promo.dv")), ReadWholeFile(promo));
  EXPECT_EQ(ReadWholeFile(m_Folder.File("kept/back.dv")), ReadWholeFile(background));
  std::string saved = ReadWholeFile(m_Folder.File("kept/card.toml"));
  // The clip is named without a folder because it lies beside the description.
  EXPECT_NE(saved.find("[slot.3]\nfile = \"promo.dv\"\n"), std::string::npos) << saved;
  struct stat original {}, copy {};
  ASSERT_EQ(::stat(promo.c_str(), &original), 0);
  ASSERT_EQ(::stat(m_Folder.File("kept/promo.dv").c_str(), &copy), 0);
  std::tm a{}, b{};
  localtime_r(&original.st_mtime, &a);
  localtime_r(&copy.st_mtime, &b);
  // Only the local calendar day is compared; a difference in the time of day would pass.
  EXPECT_EQ(std::make_tuple(a.tm_year, a.tm_mon, a.tm_mday), std::make_tuple(b.tm_year, b.tm_mon, b.tm_mday));

  // Again: the description is replaced only with --yes; files that hold the same are kept.
  EXPECT_EQ(Run("describe " + Quoted("kept/card.toml")), 1);
  // promo.dv now differs from the card's clip while back.dv still matches. With --yes the run
  // succeeds, reports the differing file and puts the clip's bytes back.
  WriteWholeFile(m_Folder.File("kept/promo.dv"), "other");
  EXPECT_EQ(Run("describe " + Quoted("kept/card.toml") + " --yes"), 0) << Err();
  EXPECT_TRUE(ErrHas("exists and holds something else")) << Err();
  EXPECT_EQ(ReadWholeFile(m_Folder.File("kept/promo.dv")), ReadWholeFile(promo));
}

namespace {
// The modification time of a file, to the nanosecond: an image that was not written keeps it.
std::int64_t ModifiedNs(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return -1;
  // The cast comes before the multiplication so that it is done in 64 bits: 2 s and 5 ns give
  // 2000000005.
  return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// Three cards: drive 1 made by hand, drives 2 and 3 blank, all of them images named in the settings.
class DescriptionCardsCli : public DescriptionCli {
protected:
  void SetUp() override {
    DescriptionCli::SetUp();
    std::string cards = "[Cards]\n";
    for (int drive = 1; drive <= 3; ++drive) {
      std::string image = m_Folder.File("card" + std::to_string(drive) + ".img");
      // ASSERT_TRUE expands to an if with its own else, so the else on the next line belongs to
      // the test of drive. Drive 1 takes over the card that the base class has already formatted.
      if (drive > 1) ASSERT_TRUE(CreateSparseImage(image, ONE_GIB));
      else std::filesystem::rename(m_Folder.File("card.img"), image);
      cards += "Image" + std::to_string(drive) + "=" + image + "\n";
    }
    // The settings must be written before the first OnDrive call, which finds the images through
    // them.
    WriteWholeFile(m_Folder.File("cli.ini"), cards);
    for (int drive = 2; drive <= 3; ++drive) ASSERT_EQ(OnDrive(drive, "format --yes"), 0) << Err();
  }
  int OnDrive(int drive, const std::string& arguments) {
    return RunBare("--settings " + Quoted("cli.ini") + " --drive " + std::to_string(drive) + " " + arguments);
  }
  // No drive is given in front of the command, so that apply can name several with its own --drive
  // options.
  int OnCards(const std::string& arguments) { return RunBare("--settings " + Quoted("cli.ini") + " " + arguments); }
  std::string Image(int drive) const { return m_Folder.File("card" + std::to_string(drive) + ".img"); }
};
}  // namespace

TEST_F(DescriptionCardsCli, ACardDescribedIsMadeOnOtherCardsOnceAndThenLeftAlone) {
  std::string promo = MakeDvClip("promo.dv", 6);
  std::string background = MakeDvClip("back.dv", 4, "testsrc2");
  ASSERT_EQ(OnDrive(1, "write-clip 0 '" + background + "'"), 0) << Err();
  ASSERT_EQ(OnDrive(1, "write-clip 4 '" + promo + "'"), 0) << Err();
  ASSERT_EQ(OnDrive(1, "loop 4 on"), 0) << Err();
  // A clock of a few records: the rest of its area stays as it was never written.
  ASSERT_TRUE(CreateSparseImage(m_Folder.File("few.clk"), 884736000));
  // Three blocks of 20480 bytes written at block 100 fill bytes 2048000 to 2109439. conv=notrunc
  // keeps the file at its full 884736000 bytes, which is 43200 such blocks.
  WriteWholeFile(m_Folder.File("record"), std::string(20480 * 3, '\x42'));
  ASSERT_EQ(RunCommand("dd status=none conv=notrunc bs=20480 seek=100 if=" + Quoted("record") + " of=" +
                       Quoted("few.clk")),
            0);
  ASSERT_EQ(OnDrive(1, "write-clock " + Quoted("few.clk") + " --yes"), 0) << Err();
  std::filesystem::create_directory(m_Folder.File("shop"));
  ASSERT_EQ(OnDrive(1, "describe " + Quoted("shop/card.toml")), 0) << Err();
  ASSERT_EQ(OnDrive(1, "describe"), 0) << Err();
  // This text holds the fingerprints, so comparing it with the other cards' text later compares
  // their contents too.
  std::string original = Out();

  ASSERT_EQ(OnCards("apply " + Quoted("shop/card.toml") + " --drive 2 --drive 3"), 1) << "asks first";
  // A frame takes 144000 bytes: 4 frames are 576000 bytes, shown as 0.6 MB, and 6 are 864000,
  // shown as 0.9 MB. Slots that stay empty are listed as well.
  EXPECT_TRUE(ErrHas("slot 0: write back.dv (4 frames, 0.6 MB)\nslot 1: empty\n")) << Err();
  EXPECT_TRUE(ErrHas("slot 4: write promo.dv (6 frames, 0.9 MB), loop on\n")) << Err();
  EXPECT_TRUE(ErrHas("clock: write clock.clk\n")) << Err();
  EXPECT_EQ(Out(), "CARD2\tfailed\nCARD3\tfailed\n");
  ASSERT_EQ(OnCards("apply " + Quoted("shop/card.toml") + " --drive 2 --drive 3 --verify --yes"), 0) << Err();
  EXPECT_EQ(Out(), "CARD2\tdone\nCARD3\tdone\n");
  EXPECT_TRUE(ErrHas("Verified: the card returned what was written.")) << Err();
  for (int drive : {2, 3}) {
    ASSERT_EQ(OnDrive(drive, "describe"), 0) << Err();
    EXPECT_EQ(Out(), original) << "drive " << drive;
  }

  // Again: nothing to do, and the images are not written at all.
  std::int64_t before = ModifiedNs(Image(2));
  // Even with --yes, apply compares first and writes only what differs.
  ASSERT_EQ(OnDrive(2, "apply " + Quoted("shop/card.toml") + " --yes"), 0) << Err();
  EXPECT_TRUE(ErrHas("nothing to do")) << Err();
  ASSERT_EQ(OnDrive(2, "plan " + Quoted("shop/card.toml")), 0) << Err();
  EXPECT_TRUE(OutHas("slot 0: keep\n")) << Out();
  EXPECT_TRUE(OutHas("clock: keep\n")) << Out();
  EXPECT_EQ(ModifiedNs(Image(2)), before);
}

// apply's --drive takes the numbers the --drive before the command takes, up to 1000.
TEST_F(DescriptionCardsCli, ApplyTakesTheDrivesTheRunTakes) {
  WriteWholeFile(m_Folder.File("card.toml"), "");
  // Exit status 1 shows that 1000 was accepted as a number and only the card was missing; a number
  // that is refused gives 2, as below.
  EXPECT_EQ(OnCards("apply " + Quoted("card.toml") + " --drive 1000 --yes"), 1) << Err();
  EXPECT_TRUE(ErrHas("there is no card on drive 1000")) << Err();
  EXPECT_EQ(Out(), "CARD1000\tfailed\n");
  // The inner quotes are for the shell, so the program receives a space followed by 1.
  for (const char* drive : {"1001", "' 1'", "+1", ""}) {
    EXPECT_EQ(OnCards("apply " + Quoted("card.toml") + " --drive " + drive), 2) << drive;
  }
}

TEST_F(DescriptionCardsCli, AMalformedDescriptionChangesNoCard) {
  // A card of 50 clusters, and a clip of 60 frames that cannot fit on it.
  ASSERT_TRUE(CreateSparseImage(Image(2), (DATA_AREA_SECTOR + 50 * CLUSTER_SECTORS) * SECTOR_SIZE));
  ASSERT_EQ(OnDrive(2, "format --yes"), 0) << Err();
  std::string promo = MakeDvClip("promo.dv", 6);
  std::string frames = ReadWholeFile(promo), huge;
  // Ten copies of the 6 frames make the 60 frames.
  for (int i = 0; i < 10; ++i) huge += frames;
  WriteWholeFile(m_Folder.File("huge.dv"), huge);
  ASSERT_EQ(OnDrive(2, "write-clip 1 '" + promo + "'"), 0) << Err();
  // A clip needs one cluster per frame and one for its title frame, so the last case needs 7 + 61
  // = 68 clusters. The clip already in slot 1 is not counted. Several cases put a valid slot
  // before the faulty one, so a program that wrote while still reading the description would be
  // noticed.
  struct Case {
    std::string text;
    std::string says;
  } cases[] = {
      {"[slot.1]\nfile = \"promo.dv\"\ncolour = \"red\"\n", "card.toml, line 3: unknown key \"slot.1.colour\""},
      {"[slot.2]\nfile = \"promo.dv\"\n\n[slot.9]\nfile = \"promo.dv\"\n", "card.toml, line 4: there is no slot 9"},
      {"[slot.2]\nfile = \"lost.dv\"\n", "card.toml, line 2: file not found: "},
      {"[slot.2]\nfile = \"promo.dv\"\nloop = 1\n", "card.toml, line 3: bad value for \"slot.2.loop\""},
      {"[slot.2]\nfile = \"promo.dv\"\n[slot.3]\nfile = \"huge.dv\"\n",
       "card.toml, line 4: the clips do not fit on this card: they need 68 clusters, it has 50"},
  };
  // Taken after the format and the write-clip above, which change the image themselves.
  std::int64_t before = ModifiedNs(Image(2));
  for (const Case& entry : cases) {
    WriteWholeFile(m_Folder.File("card.toml"), entry.text);
    // With --yes given, a missing confirmation cannot be the reason for the refusal.
    EXPECT_EQ(OnDrive(2, "apply " + Quoted("card.toml") + " --yes"), 1) << entry.text;
    EXPECT_TRUE(ErrHas(entry.says)) << Err();
  }
  // One check after the loop covers all the cases, since a write in any of them would have moved
  // the time.
  EXPECT_EQ(ModifiedNs(Image(2)), before);
}
