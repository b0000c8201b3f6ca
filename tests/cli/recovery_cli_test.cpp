// vintrel-cli recover on a card image whose directory was overwritten: the listing, --json, --apply
// with and without slot choices, the saved directory that restore-card puts back, and the refusals.
#include <fstream>
#include <random>
#include <regex>

#include "CliFixture.h"
#include "app/Texts.h"
#include "card/CardLayout.h"
#include "platform/CLinuxDriveAccess.h"

namespace {
// Checks finding the clips again when the card's directory sector no longer describes them. The
// fixture formats an image, writes two clips through the CLI and then overwrites the first sector
// with noise, keeping a copy of that noise. Both tests compare the sector on disk with the copy to
// tell whether a run wrote to it. One test follows a recovery through listing, applying, undoing
// and applying again; the other goes through runs that must be refused and leave the sector alone.
class RecoveryCli : public CliFixture {
protected:
  // Two clips (5 and 4 frames, time codes an hour apart), then the directory overwritten at random.
  void SetUp() override {
    CliFixture::SetUp();
    ASSERT_EQ(Run("format --yes"), 0) << Err();
    const char* sources[] = {"testsrc", "smptebars"};
    for (int i = 0; i < 2; ++i) {
      // The file name matters: the listing later shows clip1 and clip2 as the titles.
      std::string path = MakeDvClip("clip" + std::to_string(i + 1) + ".dv", 5 - i, sources[i],
                                    "-timecode 0" + std::to_string(i + 1) + ":00:00:00");
      ASSERT_EQ(Run("write-clip " + std::to_string(i + 1) + " '" + path + "'"), 0) << Err();
    }
    // A fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 random(29);
    m_Damaged.resize(SECTOR_SIZE);
    for (char& byte : m_Damaged) byte = static_cast<char>(random());
    WriteSector(m_Damaged);
  }
  void WriteSector(const std::string& sector) {
    // Opening with in and out together keeps the rest of the image; out alone would truncate it
    // and lose the clips that recover has to find.
    std::fstream image(m_Folder.File("card.img"), std::ios::in | std::ios::out | std::ios::binary);
    image.write(sector.data(), static_cast<std::streamsize>(sector.size()));
  }
  std::string Sector() { return ReadFileRange(m_Folder.File("card.img"), 0, SECTOR_SIZE); }
  std::string m_Damaged;
};

TEST_F(RecoveryCli, ListsTheClipsAndWritesADirectoryAfterSavingTheOldOne) {
  ASSERT_EQ(Run("recover"), 0) << Err();
  // The dates are the clip files' own (today's).
  EXPECT_EQ(std::regex_replace(Out(), std::regex(" date [0-9]{4}-[0-9]{2}-[0-9]{2}"), ""),
            "total_clusters 1308\n"
            "clip 1 start 0 end 5 frames 5 duration 0:00:00.05 certain 1 doubt none ends next-title title clip1\n"
            "clip 2 start 6 end 10 frames 4 duration 0:00:00.04 certain 1 doubt none ends not-frame title clip2\n");
  ASSERT_EQ(Run("recover --json"), 0) << Err();
  // Clusters 0 to 5 inclusive make length 6, one more than the 5 frames, which is why clip 2
  // starts at 6.
  EXPECT_TRUE(std::regex_search(Out(), std::regex(R"(^\{"total_clusters":1308,"clips":\[\{"clip":1,"start":0,"end":5,)"
                                                  R"("length":6,"frames":5,.*"name":"clip2".*\],"dropped":0\}\n$)")))
      << Out();

  // Asked, not answered: nothing written.
  EXPECT_EQ(Run("recover --apply"), 1);
  EXPECT_EQ(Sector(), m_Damaged);
  // Crossed slot choices, so a directory that merely followed the order of the clips would fail
  // below.
  ASSERT_EQ(Run("recover --apply --slot 0=2 --slot 4=1 --backup '" + m_Folder.File("old.card") + "' --verify --yes"), 0) << Err();
  EXPECT_TRUE(OutHas("slot 0 clip 2\nslot 4 clip 1\nbackup " + m_Folder.File("old.card") + "\n")) << Out();
  EXPECT_TRUE(ErrHas("Verified")) << Err();
  ASSERT_EQ(Run("info"), 0) << Err();
  // Clip 2 runs from cluster 6 to 10, hence length 5 in slot 0.
  EXPECT_TRUE(OutHas("slot 0 length 5 start 6 loop 0")) << Out();
  EXPECT_TRUE(OutHas("slot 4 length 6 start 0 loop 0")) << Out();
  EXPECT_TRUE(OutHas("slot 1 length 0")) << Out();

  // Undone: the sector as it was found.
  ASSERT_EQ(Run("restore-card '" + m_Folder.File("old.card") + "' --yes"), 0) << Err();
  // The noise is back, so the next recovery starts from the same damage.
  EXPECT_EQ(Sector(), m_Damaged);
  // By default into slots 1 and up, the old directory into the state folder.
  ASSERT_EQ(Run("recover --apply --yes --json"), 0) << Err();
  std::smatch backup;
  // The match results point into the searched string, so it needs a named copy that outlives the
  // search.
  std::string out = Out();
  ASSERT_TRUE(std::regex_search(out, backup, std::regex(R"re("backup":"([^"]+)")re"))) << Out();
  // rfind from position 0 tests for a prefix; the rest of the file name is left open.
  EXPECT_EQ(backup[1].str().rfind(m_Folder.File("state") + "/vintrel/directory-", 0), 0u) << backup[1];
  EXPECT_TRUE(OutHas(R"("slots":[{"slot":1,"clip":1},{"slot":2,"clip":2}])")) << Out();
}

TEST_F(RecoveryCli, RefusesWhatCannotBeDone) {
  // Status 2 goes with the usage text, status 1 with a message about the particular choice.
  const struct {
    std::string arguments;
    int status;
    std::string error;
    const char* why;
  } cases[] = {
      {"recover --slot 1=1", 2, "usage:", "slots without --apply"},
      {"recover --apply --slot 9=1 --yes", 2, "usage:", "no slot 9"},
      {"recover --apply --slot 1=0 --yes", 2, "usage:", "clips count from 1"},
      {"recover --apply --slot 1=3 --yes", 1, "there is no clip 3", "two clips were found"},
      {"recover --apply --slot 1=1 --slot 2=1 --yes", 1, "clip 1 is named for two slots", "one clip, two slots"},
      {"recover --apply --slot 1=1 --slot 1=2 --yes", 1, "a slot is named for two clips", "one slot, two clips"},
      {"recover --apply --backup '" + m_Folder.File("card.img") + "' --yes", 1, "It is a memory card or a card image",
       "the card itself is no place for the old directory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.arguments), c.status) << c.why;
    EXPECT_TRUE(ErrHas(c.error)) << c.why << ": " << Err();
    // Also guarantees that the next case meets the same damaged sector.
    EXPECT_EQ(Sector(), m_Damaged) << c.why;
  }
  // A card another program holds is not even read.
  std::unique_ptr<IBlockDevice> held;
  // held must stay in scope to the end, since destroying it would release the card before the run.
  ASSERT_EQ(OpenCardDevice(m_Folder.File("card.img"), true, held), OPEN_OK);
  // With --yes given, the failure cannot come from an unanswered question.
  EXPECT_EQ(Run("recover --apply --yes"), 1);
  EXPECT_TRUE(ErrHas(CTexts().LoadText(10080))) << Err();
  EXPECT_EQ(Sector(), m_Damaged);
}
}  // namespace
