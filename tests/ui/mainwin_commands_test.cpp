/*
 * Works the main window through its own controls and checks what it shows, asks and stores. The
 * tests set the session's state directly or through the fixture's helpers, call UpdateControls to
 * carry it to the screen, and read the controls by their numeric ids. File dialogs and, except in
 * the last test, message boxes are recorded instead of run, with queued answers for the user. An
 * operation runs inside the click that starts it, so a click, signal or timer meant for the middle
 * of it has to be set up beforehand.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <csignal>

#include "ops/SlotViews.h"
#include "support/WindowCaptions.h"
#include "support/TempDir.h"
#include "ui/CElidedLabel.h"
#include "ui/MainWinLayout.h"
#include "ui/SessionEnd.h"
#include "video/DvFrame.h"
#include "video/IFrameCodec.h"
#include "UiFixture.h"

namespace {
class MainWinCommandsTest : public UiFixture {
protected:
  // The id must be that of a QLabel, as the cast is not checked.
  std::string Label(int id) { return static_cast<QLabel*>(m_Window->Control(id))->text().toStdString(); }
  bool Enabled(int id) { return m_Window->Control(id)->isEnabled(); }
  // A raw DV file of frames copies of the stored blank frame.
  std::string MakeClip(const std::string& name, int frames) {
    std::string frame = ReadWholeFile(std::string(VINTREL_SOURCE_DIR) + "/resources/binary/130.bin");
    std::string bytes;
    for (int i = 0; i < frames; ++i) bytes += frame;
    std::string path = m_Dir.File(name);
    WriteWholeFile(path, bytes);
    return path;
  }
};

// Reports the codec as present but fails each conversion. That is enough here, where only the
// enabling of the Preview button depends on it.
class CPresentCodec : public IFrameCodec {
public:
  bool IsDirectX8Present() override { return true; }
  int DecodeDvFrame(const std::uint8_t*, std::uint32_t*) override { return MEDIA_GRAPH_FAILED; }
  int EncodeDvFrame(const std::uint32_t*, std::uint8_t*) override { return MEDIA_GRAPH_FAILED; }
  int ConvertAviToDv(const std::string&, const std::string&, int) override { return MEDIA_GRAPH_FAILED; }
};

TEST_F(MainWinCommandsTest, ControlsAreEnabledByTheTable) {
  struct Case {
    const char* why;
    bool formatted, clip, busy, codec, refreshLock;
    int selected;
    // The ids that must be enabled; every other id in the commands list must be disabled, so a row
    // checks both sides.
    std::vector<int> enabled;
  };
  // Slots: 0 and 3 hold clips, 3 loops; 5 is empty.
  const std::vector<Case> cases = {
      {"unformatted card: Format, Open clip, Refresh, the card and language lists", false, false, false, false, false, -1,
       {1004, 2002, 2006, 2021, 1013}},
      {"formatted, nothing selected: the clock commands and the slot list", true, false, false, false, false, -1,
       {1004, 2002, 2006, 2021, 1013, 1010, 2017, 2020, 2019}},
      {"used slot 3 selected: the slot commands and Loop", true, false, false, false, false, 3,
       {1004, 2002, 2006, 2021, 1013, 1010, 2017, 2020, 2019, 2005, 2008, 2001, 2025}},
      {"slot 0 selected: no Loop", true, false, false, false, false, 0,
       {1004, 2002, 2006, 2021, 1013, 1010, 2017, 2020, 2019, 2005, 2008, 2001}},
      {"empty slot 5 selected: no slot commands", true, false, false, false, false, 5,
       {1004, 2002, 2006, 2021, 1013, 1010, 2017, 2020, 2019}},
      {"clip open: Write clip; Preview needs the codec", true, true, false, false, false, -1,
       {1004, 2002, 2006, 2021, 1013, 1010, 2017, 2020, 2019, 2004}},
      {"clip open with the codec: Preview", true, true, false, true, false, -1,
       {1004, 2002, 2006, 2021, 1013, 1010, 2017, 2020, 2019, 2004, 2007}},
      {"refresh lock: no Refresh", true, false, false, false, true, -1,
       {1004, 2002, 2006, 1013, 1010, 2017, 2020, 2019}},
      {"busy: nothing but the always enabled Abort", true, true, true, true, false, 3, {}},
  };
  // Abort (2003) is not in this list, which is why the busy row can expect nothing enabled.
  const std::vector<int> commands = {1010, 1004, 2002, 2004, 2006, 2007, 2021, 2005, 2008, 2001, 2025,
                                     2017, 2020, 2019, 1013};
  CPresentCodec codec;
  CNoFrameCodec missing;
  Open();
  std::string clip = MakeClip("clip.dv", 3);
  for (const Case& row : cases) {
    CCardSession& session = m_Window->Session();
    // One window serves all rows, so each starts from an unformatted card and builds up its own
    // state.
    session.m_Disk.m_DirectoryValid = false;
    if (row.formatted) {
      FormatCard();
      // The arguments are slot, first cluster and length: slot 0 takes clusters 0 to 3 and slot 3
      // takes 4 to 7.
      PlaceClip(0, 0, 4);
      PlaceClip(3, 4, 4, true);
    }
    // The row before may have left its clip open.
    session.m_Clip.Close();
    if (row.clip) {
      ASSERT_EQ(session.m_Clip.Open(clip, true), 0);
    }
    // The cast gives both branches one type; pointers to two sibling classes have no common type
    // of their own.
    m_Services.codec = row.codec ? static_cast<IFrameCodec*>(&codec) : &missing;
    session.m_RefreshLock = row.refreshLock;
    m_Window->SlotList()->clearSelection();
    if (row.selected >= 0) Select(row.selected);
    // Set after the selection, which is made while the window is idle; UpdateControls then applies
    // the whole row at once.
    session.m_Busy = row.busy;
    m_Window->UpdateControls();
    for (int id : commands) {
      bool expected = std::find(row.enabled.begin(), row.enabled.end(), id) != row.enabled.end();
      EXPECT_EQ(Enabled(id), expected) << row.why << ": control " << id;
    }
    bool loopChecked = static_cast<QPushButton*>(m_Window->Control(2025))->isChecked();
    // In the busy row slot 3 is selected and loops, yet the button must not be down.
    EXPECT_EQ(loopChecked, row.selected == 3 && !row.busy) << row.why;
    session.m_Busy = false;
  }
  m_Services.codec = &missing;
}

TEST_F(MainWinCommandsTest, LabelsShowClipCardAndFreeSpace) {
  Open();
  EXPECT_EQ(Label(1006), "Not formatted");
  // The size of the card is known without a directory, so it shows even while the free space reads
  // "Not formatted".
  EXPECT_EQ(Label(1005), FormatDuration(m_Window->Session().m_Disk.m_TotalClusters, false));
  EXPECT_EQ(Label(1001), "");
  FormatCard();
  CDisk& disk = m_Window->Session().m_Disk;
  // Filling the card down to 5 free clusters leaves nothing usable.
  PlaceClip(1, 0, disk.m_TotalClusters - 5);
  EXPECT_EQ(Label(1006), "0:00:00.00   (0.0 MB)");
  // Shown whole, so no tool tip repeats it.
  EXPECT_EQ(m_Window->SlotList()->item(1)->toolTip().toStdString(), "");
  std::string clip = MakeClip("holiday.dv", 2);
  // The path and the open clip are set separately: the label's name comes from the path, without
  // folder and extension, and the length from the clip.
  m_Window->Session().m_ClipPath = clip;
  ASSERT_EQ(m_Window->Session().m_Clip.Open(clip, true), 0);
  m_Window->UpdateControls();
  EXPECT_EQ(Label(1001), "holiday");
  // The last field of a duration counts frames, so two frames read .02.
  EXPECT_EQ(Label(1002), "0:00:00.02   (0.2 MB)");
  m_CardPresent = false;
  // Reports the removal after the card is gone; the size labels empty and the rows fall back to
  // their bare captions, a name for slot 0 and two digits for the rest.
  m_Window->OnDeviceChange(0x8004, 0);
  EXPECT_EQ(Label(1005), "");
  EXPECT_EQ(Label(1006), "");
  EXPECT_EQ(m_Window->SlotList()->item(0)->text().toStdString(), "Clock background");
  EXPECT_EQ(m_Window->SlotList()->item(8)->text().toStdString(), "08");
}

TEST_F(MainWinCommandsTest, ALongClipFileNameIsCutAtItsEndAndShownWholeAsATip) {
  Open();
  auto* label = static_cast<CElidedLabel*>(m_Window->Control(1001));
  const std::string longName = "2026-07-14 Summer holiday at the lake with the whole family, part 3";
  for (const std::string& name : {std::string("holiday"), longName}) {
    std::string clip = MakeClip(name + ".dv", 2);
    m_Window->Session().m_ClipPath = clip;
    ASSERT_EQ(m_Window->Session().m_Clip.Open(clip, true), 0);
    m_Window->UpdateControls();
    // ShownText is what is painted after cutting, while text() keeps the whole name.
    QString shown = label->ShownText();
    EXPECT_EQ(label->text().toStdString(), name);
    if (name == longName) {
      // Takes off the ellipsis (U+2026), one character. What is left must be the start of the name
      // and at least 10 characters long, so a label cut down to almost nothing fails.
      QString start = shown.chopped(1);
      EXPECT_TRUE(shown.endsWith(QChar(0x2026)) && start.size() >= 10 && QString::fromStdString(name).startsWith(start))
          << shown.toStdString();
      // Measured in the label's own font, the cut text has to fit inside its frame.
      EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
      EXPECT_EQ(label->toolTip().toStdString(), name);
    } else {
      EXPECT_EQ(shown.toStdString(), name);
      // A name that fits gets no tip, and so the tip appears only when something is hidden.
      EXPECT_EQ(label->toolTip(), "");
    }
  }
}

TEST_F(MainWinCommandsTest, ProgressIsShownOnlyBetweenBeginAndEndAndAbortSetsTheFlag) {
  CTestWin& window = Open();
  // isVisible is false for each child of a hidden window, so without this the checks below could
  // not succeed.
  window.show();
  CCardSession& session = window.Session();
  auto* percent = static_cast<QLabel*>(window.Control(1009));
  EXPECT_FALSE(window.Control(1008)->isVisible());
  session.BeginProgress(200);
  window.UpdateControls();
  for (int id : {1008, 1009, 2003}) EXPECT_TRUE(window.Control(id)->isVisible()) << id;
  EXPECT_TRUE(window.Control(2003)->isEnabled());
  EXPECT_FALSE(window.Control(2006)->isEnabled());
  session.SetProgress(85);
  // 85 of 200 is 42.5 percent, and the fraction is dropped. The bar itself keeps the raw value 85
  // in its range of 200.
  EXPECT_EQ(percent->text().toStdString(), "42 %");
  EXPECT_EQ(static_cast<QProgressBar*>(window.Control(1008))->value(), 85);
  // The click waits in the queue until the operation pumps.
  QTimer::singleShot(0, static_cast<QPushButton*>(window.Control(2003)), &QPushButton::click);
  EXPECT_FALSE(session.m_Abort);
  // Dispatches the waiting click and returns true because that click asked for an abort.
  EXPECT_TRUE(session.PumpMessages());
  session.EndProgress();
  // EndProgress hides the three controls by itself; no UpdateControls is called in between.
  for (int id : {1008, 1009, 2003}) EXPECT_FALSE(window.Control(id)->isVisible()) << id;
}

TEST_F(MainWinCommandsTest, AbortDuringAClipWriteEndsWithOperationAborted) {
  Open().show();
  FormatCard();
  std::string clip = MakeClip("long.dv", 40);
  m_Window->Session().m_ClipPath = clip;
  ASSERT_EQ(m_Window->Session().m_Clip.Open(clip, true), 0);
  m_Window->UpdateControls();
  Select(1);
  // Must be queued first: the next click returns only when the write has ended, and the write
  // delivers this one while it pumps messages.
  QTimer::singleShot(0, static_cast<QPushButton*>(m_Window->Control(2003)), &QPushButton::click);
  static_cast<QPushButton*>(m_Window->Control(2004))->click();
  ASSERT_FALSE(m_Window->m_Boxes.empty());
  EXPECT_EQ(m_Window->m_Boxes.back().text, "Operation aborted.");
  // An aborted operation has to leave the session idle, or the commands would stay disabled.
  EXPECT_FALSE(m_Window->Session().m_Busy);
  EXPECT_TRUE(m_Window->Control(2006)->isEnabled());
}

TEST_F(MainWinCommandsTest, DeviceChangesRefreshTheCardListOnlyWhenIdle) {
  Open();
  auto* cards = static_cast<QComboBox*>(m_Window->Control(1004));
  ASSERT_EQ(cards->count(), 1);
  EXPECT_EQ(cards->itemText(0).toStdString(), "CARD1  (1024 MB)");
  m_SecondCard = true;
  m_Window->Session().m_Busy = true;
  m_Window->OnDeviceChange(0x8000, 0);
  // An arrival during an operation leaves the list alone, so the card in use is not changed under
  // it.
  EXPECT_EQ(cards->count(), 1);
  m_Window->Session().m_Busy = false;
  m_Window->OnDeviceChange(0x8001, 0);  // not an arrival or removal
  EXPECT_EQ(cards->count(), 1);
  m_Window->OnDeviceChange(0x8000, 0);
  EXPECT_EQ(cards->count(), 2);
}

// Every caption of the window, English then Russian; the list must reach all of them both ways.
using Caption = TextInBothLanguages;
const auto& CAPTIONS = WINDOW_CAPTIONS;

// Tries buttons, then group boxes, and takes anything else for a label without a check, so the ids
// passed in must be of these three kinds.
std::string CaptionOf(QWidget* control) {
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return WithoutMnemonic(button->text()).toStdString();
  if (auto* group = qobject_cast<QGroupBox*>(control)) return WithoutMnemonic(group->title()).toStdString();
  return WithoutMnemonic(static_cast<QLabel*>(control)->text()).toStdString();
}

TEST_F(MainWinCommandsTest, LanguageListSwitchesCaptionsAndIsStored) {
  // Without a card the card list shows its placeholder entry, which is translated too and is
  // checked below in both languages.
  m_CardPresent = false;
  Open();
  // Fails when a control with a caption is added to one table but not to the other.
  ASSERT_EQ(std::size(CAPTIONS), CAPTION_CONTROL_IDS.size());
  auto* languages = static_cast<QComboBox*>(m_Window->Control(1013));
  // The index in this list is the language number. Changing it emits the signal that a user's
  // choice would, so captions and profile are updated before the call returns.
  languages->setCurrentIndex(1);
  for (const Caption& caption : CAPTIONS) EXPECT_EQ(CaptionOf(m_Window->Control(caption.id)), caption.russian) << caption.id;
  EXPECT_EQ(static_cast<QComboBox*>(m_Window->Control(1004))->itemText(0).toStdString(), "Нет");
  EXPECT_EQ(m_Window->SlotList()->item(0)->text().toStdString(), "Фон часов ");
  EXPECT_EQ(m_Window->windowTitle().toStdString(), "Vintrel") << "the title exists once";
  // The fallback of -1 differs from both languages, so a setting that was not stored would show
  // up.
  EXPECT_EQ(m_Profile.GetInt("Layout", "Language", -1), 1);
  // Going back shows that no caption is left behind in Russian.
  languages->setCurrentIndex(0);
  for (const Caption& caption : CAPTIONS) EXPECT_EQ(CaptionOf(m_Window->Control(caption.id)), caption.english) << caption.id;
  EXPECT_EQ(static_cast<QComboBox*>(m_Window->Control(1004))->itemText(0).toStdString(), "Empty");
  EXPECT_EQ(m_Profile.GetInt("Layout", "Language", -1), 0);
}

TEST_F(MainWinCommandsTest, StoredRussianShowsRussianCaptionsFromTheStart) {
  // Written before Open, since the window takes its language from the profile when it starts.
  m_Profile.WriteInt("Layout", "Language", 1);
  Open();
  EXPECT_EQ(static_cast<QComboBox*>(m_Window->Control(1013))->currentIndex(), 1);
  for (const Caption& caption : CAPTIONS) EXPECT_EQ(CaptionOf(m_Window->Control(caption.id)), caption.russian) << caption.id;
}

TEST_F(MainWinCommandsTest, MessageBoxesHaveTheirKindsIconsAndAnswers) {
  struct Case {
    MsgKind kind;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
  };
  const Case cases[] = {
      {MsgKind::ERROR, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok},
      {MsgKind::WARNING, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok},
      {MsgKind::INFORMATION, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok},
      {MsgKind::QUESTION, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes},
      {MsgKind::QUESTION_DEFAULT_NO, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
  };
  Open();
  for (const Case& row : cases) {
    m_Window->m_Boxes.clear();
    // Assigned rather than added, because a box with only OK may leave the Yes of its row unused.
    m_Window->m_Answers = {QMessageBox::Yes};
    int answer = m_Window->Session().ShowMessage(10038, row.kind);
    ASSERT_EQ(m_Window->m_Boxes.size(), 1u);
    EXPECT_EQ(m_Window->m_Boxes[0].icon, row.icon);
    EXPECT_EQ(m_Window->m_Boxes[0].buttons, row.buttons);
    EXPECT_EQ(m_Window->m_Boxes[0].defaultButton, row.defaultButton);
    EXPECT_EQ(m_Window->m_Boxes[0].text, "Operation aborted.");
    // The queued Yes counts only for a box that has a Yes button; the others return ID_OK.
    EXPECT_EQ(answer, row.buttons & QMessageBox::Yes ? ID_YES : ID_OK);
  }
  EXPECT_EQ(m_Window->windowTitle().toStdString(), "Vintrel");
}

TEST_F(MainWinCommandsTest, MessageBoxButtonsFollowTheLanguageList) {
  Open();
  auto* languages = static_cast<QComboBox*>(m_Window->Control(1013));
  languages->setCurrentIndex(1);
  m_Window->Session().ShowMessage(10038, MsgKind::QUESTION);
  languages->setCurrentIndex(0);
  m_Window->Session().ShowMessage(10038, MsgKind::QUESTION);
  ASSERT_EQ(m_Window->m_Boxes.size(), 2u);
  EXPECT_EQ(m_Window->m_Boxes[0].text, "Операция прервана.");
  ASSERT_EQ(m_Window->m_Boxes[0].buttonTexts.size(), 2u);
  // Yes and No; OK reads the same in both languages.
  for (const std::string& text : m_Window->m_Boxes[0].buttonTexts) {
    EXPECT_TRUE(IsRussian(QString::fromStdString(text))) << text;
  }
  std::vector<std::string> english = m_Window->m_Boxes[1].buttonTexts;
  // Sorted so that the check does not depend on the order in which the box lists its buttons.
  std::sort(english.begin(), english.end());
  EXPECT_EQ(english, (std::vector<std::string>{"&No", "&Yes"}));
}

TEST_F(MainWinCommandsTest, OpenClipRunsTheOpenDialogWithTheCurrentClipFile) {
  m_Profile.WriteString("General", "File", "/clips/old.dv");
  Open();
  static_cast<QPushButton*>(m_Window->Control(2006))->click();
  ASSERT_EQ(m_Dialogs.m_Requests.size(), 1u);
  EXPECT_FALSE(m_Dialogs.m_Requests[0].save);
  EXPECT_EQ(m_Dialogs.m_Requests[0].filter, GetFileDialogRequest(m_Services.texts, FileDialog::OPEN_CLIP).filter);
  // The stored path becomes the session's clip path and is offered as the starting name, although
  // no clip has been opened from it.
  EXPECT_EQ(m_Dialogs.m_InitialNames[0], "/clips/old.dv");
  // Cancelled: nothing changes.
  EXPECT_EQ(m_Window->Session().m_ClipPath, "/clips/old.dv");
  EXPECT_FALSE(m_Window->Session().m_Clip.IsOpen());
}
}  // namespace

namespace {
// A termination request (a real SIGTERM, as a logout sends) in the middle of a clip write: the write
// is aborted, nobody is asked or told anything, and the window closes once the operation has ended.
// When idle, the window closes at once.
TEST_F(MainWinCommandsTest, TheEndOfTheSessionAbortsAndCloses) {
  Open().show();
  FormatCard();
  // Must exist before the signal is raised: by default SIGTERM would end the test process. The
  // lambda captures the fixture, not the window, so it reaches the window that is open when the
  // signal is handled.
  CSessionEnd sessionEnd([this] { m_Window->EndSession(); });
  std::string clip = MakeClip("long.dv", 40);
  m_Window->Session().m_ClipPath = clip;
  ASSERT_EQ(m_Window->Session().m_Clip.Open(clip, true), 0);
  m_Window->UpdateControls();
  Select(1);
  // Delivered by the first events the write dispatches.
  ASSERT_EQ(::raise(SIGTERM), 0);
  static_cast<QPushButton*>(m_Window->Control(2004))->click();
  // The same abort by the button reports "Operation aborted."; here a box would wait for a user
  // who is leaving.
  EXPECT_TRUE(m_Window->m_Boxes.empty());
  // The aborted write has not been entered in the directory, so the slot is still empty.
  EXPECT_EQ(m_Window->Session().m_Disk.m_Slots[1].length, 0);
  // The window cannot close while the click is still running its command, so the closing comes
  // with the next events.
  QCoreApplication::processEvents();
  EXPECT_FALSE(m_Window->isVisible());

  Open().show();
  CSessionEnd idleEnd([this] { m_Window->EndSession(); });
  // A hangup is handled like SIGTERM, this time with no operation running.
  ASSERT_EQ(::raise(SIGHUP), 0);
  // The signal reaches the window through the event loop and may need several rounds; the limit of
  // 10 lets a failure end the loop.
  for (int i = 0; i < 10 && m_Window->isVisible(); ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(m_Window->isVisible());
}
}  // namespace

namespace {
// A window whose questions are real message boxes, run modally.
class CModalBoxWin : public CMainWin {
public:
  using CMainWin::CMainWin;

protected:
  // exec runs an event loop of its own, in which the timer of the test can fire while the question
  // is open. A recorded box would return at once and leave nothing to cancel.
  int RunMessageBox(QMessageBox& box) override { return box.exec(); }
};

// The end of the session while a question waits for an answer: the question is cancelled (No), the
// command that asked ends, and the window closes; it used to wait for an answer nobody would give.
TEST_F(MainWinCommandsTest, TheEndOfTheSessionCancelsAnOpenQuestion) {
  CModalBoxWin window(&m_Drives, m_Services, &m_Dialogs);
  window.show();
  // Called directly in place of the start timer; it opens the card, without which Format would be
  // disabled and ask nothing.
  window.OnStartTimer();
  ASSERT_TRUE(window.Session().m_Disk.m_Open);
  // Started before the click, which does not return until the question is closed, and late enough
  // for the box to be open. With the window as its context the timer is dropped if the window is
  // destroyed first.
  QTimer::singleShot(100, &window, [&window] { window.EndSession(); });
  static_cast<QPushButton*>(window.Control(2002))->click();  // asks whether to format
  EXPECT_FALSE(window.Session().m_Disk.m_DirectoryValid);    // answered No: nothing formatted
  for (int i = 0; i < 10 && window.isVisible(); ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(window.isVisible());
}
}  // namespace
