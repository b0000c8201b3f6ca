// Card discovery and selection over image files standing for physical drives.
#include "discovery_fixture.h"
#include <sys/inotify.h>
#include <unistd.h>


#include "ops/CardDiscovery.h"
#include "platform/CLinuxDriveAccess.h"

namespace {
constexpr int NO_RIGHTS_TEXT = 10200;  // the Linux hint

// Keeps the calls that redraw the slot list, in their original order, so a test can compare the
// whole sequence without the other host calls in between.
std::vector<std::string> SlotCalls(const std::vector<std::string>& calls) {
  std::vector<std::string> kept;
  for (const std::string& call : calls) {
    if (call.rfind("thumbnail", 0) == 0 || call.rfind("label", 0) == 0 || call.rfind("clear-selection", 0) == 0 ||
        call.rfind("clock-preview", 0) == 0 || call.rfind("scroll", 0) == 0) {
      kept.push_back(call);
    }
  }
  return kept;
}
}  // namespace

TEST_F(DiscoveryTest, ListsCardsByDriveNumberAndKeepsTheSelectionOnRefresh) {
  AddCard(2);
  AddCard(4);
  DiscoverCards(m_Session, false);
  EXPECT_EQ(ListTexts(), (std::vector<std::string>{"CARD2  (1024 MB)", "CARD4  (1024 MB)"}));
  // The list item holds the drive number less one: drive 2 is shown as CARD2 and stored as 1.
  EXPECT_EQ(m_Host.m_CardList[0].drive, 1);
  EXPECT_EQ(m_Host.m_CardList[1].drive, 3);
  EXPECT_EQ(m_Host.m_CardListSelected, 0);
  EXPECT_FALSE(m_Session.m_NoCard);
  EXPECT_TRUE(m_Session.m_Disk.m_Open);
  EXPECT_FALSE(m_Session.m_Disk.m_DirectoryValid);  // blank image: not formatted
  // Drives 1 to 15 only; never the system disk.
  std::set<int> expected;
  for (int drive = 1; drive <= 15; ++drive) expected.insert(drive);
  EXPECT_EQ(m_Asked, expected);

  OnCardSelectionChanged(m_Session, 1);
  // Reset here so that the count covers the refresh alone; 15 then means that every probe ran
  // while the session was marked busy.
  m_ProbesWhileBusy = 0;
  DiscoverCards(m_Session, true);
  EXPECT_EQ(m_ProbesWhileBusy, 15);
  // Drives open exclusively, so a card still held by the session would make its own drive look in
  // use during the refresh.
  EXPECT_EQ(m_OpensWithCardOpen, 0);
  EXPECT_EQ(m_Host.m_CardListSelected, 1);
  EXPECT_EQ(m_Session.m_SelectedCard, 1);
  EXPECT_TRUE(m_Session.m_Disk.m_Open);
  EXPECT_FALSE(m_Session.m_Busy);
  EXPECT_TRUE(m_Host.m_Messages.empty());
}

// The selected index 1 no longer exists after the first removal, so the selection falls back to
// index 0. After the second removal the list holds one placeholder row with drive -1, not zero
// rows.
TEST_F(DiscoveryTest, RefreshAfterTheSelectedCardWasRemoved) {
  AddCard(2);
  AddCard(4);
  DiscoverCards(m_Session, false);
  OnCardSelectionChanged(m_Session, 1);
  RemoveCard(4);
  DiscoverCards(m_Session, true);
  EXPECT_EQ(ListTexts(), std::vector<std::string>{"CARD2  (1024 MB)"});
  EXPECT_EQ(m_Host.m_CardListSelected, 0);
  EXPECT_TRUE(m_Session.m_Disk.m_Open);

  RemoveCard(2);
  DiscoverCards(m_Session, true);
  EXPECT_EQ(ListTexts(), std::vector<std::string>{"Empty"});
  EXPECT_EQ(m_Host.m_CardList[0].drive, -1);
  EXPECT_TRUE(m_Session.m_NoCard);
  EXPECT_FALSE(m_Session.m_Disk.m_Open);
  EXPECT_TRUE(m_Host.m_Messages.empty());
}

TEST_F(DiscoveryTest, MissingRightsAreReportedOnlyByTheFirstDiscovery) {
  struct Case {
    const char* reason;
    bool denied;
    bool withCard;
    bool refresh;
    bool message;
    bool retries = false;  // a password prompt may lift the refusal: Refresh stays available
  };
  // A refusal matters to the user when no card was found and this is the first discovery; a found
  // card or a refresh keeps it quiet.
  const Case cases[] = {
      {"no card, no access problem", false, false, false, false},
      {"no card, a drive refused", true, false, false, true},
      {"refresh: the same without a message", true, false, true, false},
      {"a card found despite a refusal", true, true, false, false},
      {"a refusal the disk service may lift", true, false, false, true, true},
  };
  for (const Case& test : cases) {
    // The cases share one session, so images, the refresh lock and host records must be reset, or
    // a lock set by the second case would still be there in the third.
    m_Images.clear();
    if (test.withCard) AddCard(5);
    m_Drives.m_DeniedDrive = test.denied ? 3 : -1;
    m_Drives.m_Retries = test.retries;
    m_Session.m_RefreshLock = false;
    ClearHost();
    DiscoverCards(m_Session, test.refresh);
    EXPECT_EQ(m_Host.Called("message " + std::to_string(NO_RIGHTS_TEXT)), test.message) << test.reason;
    // The lock goes with the message unless a retry could help: the second case locks Refresh, the
    // last one shows the same message and leaves it available.
    EXPECT_EQ(m_Session.m_RefreshLock, test.message && !test.retries) << test.reason;
    EXPECT_EQ(ListTexts().front(), test.withCard ? "CARD5  (1024 MB)" : "Empty") << test.reason;
  }
}

TEST_F(DiscoveryTest, SelectingAFormattedCardFillsTheSlotList) {
  AddCard(1, 50);
  AddCard(2, 0);  // too small for the layout: listed, never formatted
  DiscoverCards(m_Session, false);
  EXPECT_EQ(ListTexts(), (std::vector<std::string>{"CARD1  (850 MB)", "CARD2  (843 MB)"}));
  // Discovery has left the first card open, so this formats CARD1, and WriteFAT puts the directory
  // on its image where the selection below reads it back. CARD2 stays blank.
  m_Session.m_Disk.Format();
  ASSERT_TRUE(m_Session.m_Disk.WriteFAT());
  ClearHost();
  OnCardSelectionChanged(m_Session, 0);
  EXPECT_TRUE(m_Session.IsCardReady());
  std::vector<std::string> expected;
  // The order is part of the check: each slot gets its thumbnail, label and cleared selection
  // before the next slot starts.
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    expected.push_back("thumbnail " + std::to_string(slot));
    expected.push_back("label " + std::to_string(slot));
    expected.push_back("clear-selection " + std::to_string(slot));
  }
  // The clock preview is reloaded from the card (a formatted card always gets a picture).
  expected.push_back("clock-preview");
  expected.push_back("scroll 0");
  EXPECT_EQ(SlotCalls(m_Host.m_Calls), expected);
  // The wait state must enclose all other host calls, so it has to be switched off after the last
  // redraw.
  EXPECT_EQ(m_Host.m_Calls.front(), "wait-on");
  EXPECT_EQ(m_Host.m_Calls.back(), "wait-off");

  OnCardSelectionChanged(m_Session, 1);
  EXPECT_TRUE(m_Session.m_Disk.m_Open);
  // A card without room for a single cluster still opens without a message; it just has no valid
  // directory.
  EXPECT_EQ(m_Session.m_Disk.m_TotalClusters, 0);
  EXPECT_FALSE(m_Session.m_Disk.m_DirectoryValid);
  EXPECT_TRUE(m_Host.m_Messages.empty());
}

TEST_F(DiscoveryTest, ACardThatCannotBeReopenedShowsAsNotFormatted) {
  AddCard(3, 20);
  DiscoverCards(m_Session, false);
  m_Session.m_Disk.Format();
  ASSERT_TRUE(m_Session.m_Disk.WriteFAT());
  // The list still shows the card, but opening its drive now yields no device. The earlier
  // formatted state must not survive in the session, or IsCardReady would be true with nothing
  // open.
  RemoveCard(3);  // pulled out between discovery and selection
  OnCardSelectionChanged(m_Session, 0);
  EXPECT_FALSE(m_Session.m_Disk.m_Open);
  EXPECT_FALSE(m_Session.IsCardReady());
  EXPECT_TRUE(m_Host.m_Messages.empty());
}

// A card that another open description holds (another program; here a second opening in this
// process, which flock treats the same): listed as in use, refused with a message, left closed.
TEST_F(DiscoveryTest, ACardHeldElsewhereIsListedInUseAndLeftClosed) {
  std::string image = AddCard(1);
  CLinuxDriveAccess drives;
  drives.SetImage(1, image);
  drives.SetImagesOnly(true);
  CCardSession session(m_Host, &drives, m_Services);
  std::unique_ptr<IBlockDevice> held;
  ASSERT_EQ(OpenCardDevice(image, true, held), OPEN_OK);
  DiscoverCards(session, false);
  EXPECT_EQ(ListTexts(), std::vector<std::string>{"CARD1  (in use)"});
  EXPECT_EQ(m_Host.m_Messages, std::vector<int>{10080});
  EXPECT_FALSE(session.m_Disk.m_Open);

  held.reset();
  ClearHost();
  DiscoverCards(session, true);
  EXPECT_EQ(ListTexts(), std::vector<std::string>{"CARD1  (1024 MB)"});
  EXPECT_TRUE(m_Host.m_Messages.empty());
  ASSERT_TRUE(session.m_Disk.m_Open);
  // Now this session holds it.
  EXPECT_EQ(OpenCardDevice(image, true, held), OPEN_IN_USE);
}

namespace {
// A refresh finds the same card (drive, size and directory): the highlighted slot stays highlighted,
// so the next command acts on it. A card whose directory changed meanwhile is another card.
TEST_F(DiscoveryTest, ARefreshOfTheSameCardKeepsTheSelectedSlot) {
  AddCard(1, 50);
  DiscoverCards(m_Session, false);
  m_Session.m_Disk.Format();
  ASSERT_TRUE(m_Session.m_Disk.WriteFAT());
  m_Host.m_SelectedSlot = 2;
  ClearHost();
  DiscoverCards(m_Session, true);
  EXPECT_TRUE(m_Host.Called("select 2"));
  EXPECT_EQ(m_Host.m_SelectedSlot, 2);

  m_Session.m_Disk.m_Slots[3].length = 1;  // written by someone else: another directory
  m_Session.m_Disk.m_Slots[3].start = 0;
  ASSERT_TRUE(m_Session.m_Disk.WriteFAT());
  m_Session.m_Disk.ClearSlot(3);
  ClearHost();
  DiscoverCards(m_Session, true);
  EXPECT_FALSE(m_Host.Called("select 2"));
}

// Listing the cards only reads them: udev announces a "change" of a disk whenever a descriptor that
// was opened for writing closes, and the window would take each one for a new card. inotify sees the
// same closes udev's watch sees.
TEST_F(DiscoveryTest, ListingTheCardsNeverOpensOneForWriting) {
  std::string image = AddCard(1, 50);
  CLinuxDriveAccess drives;
  drives.SetImage(1, image);
  drives.SetImagesOnly(true);
  CCardSession session(m_Host, &drives, m_Services);
  int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, image.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0);
  FillCardList(session, false);
  EXPECT_EQ(ListTexts(), std::vector<std::string>{"CARD1  (850 MB)"});
  alignas(inotify_event) char events[4096];
  ssize_t got = ::read(watch, events, sizeof events);
  bool closedAfterWriting = false, closedAfterReading = false;
  for (ssize_t at = 0; at < got;) {
    auto* event = reinterpret_cast<inotify_event*>(events + at);
    closedAfterWriting = closedAfterWriting || (event->mask & IN_CLOSE_WRITE);
    closedAfterReading = closedAfterReading || (event->mask & IN_CLOSE_NOWRITE);
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  ::close(watch);
  EXPECT_TRUE(closedAfterReading);
  EXPECT_FALSE(closedAfterWriting);
}
}  // namespace
