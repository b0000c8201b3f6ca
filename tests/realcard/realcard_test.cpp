// A real desktop with a card that behaves like one: the desktop stack (a private system bus, polkitd,
// udevd with its watch on disks, udisksd) over the emulated card, a loop device over the file that
// tests/emulated serves at 20 MB/s and can pull out. The programs run as the user nobody, whose
// card opens go through the disk service and polkit, as on a desktop.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <QLabel>
#include <QTimer>

#include "../ui/UiFixture.h"
#include "display/DisplayLayer.h"
#include "media/MediaLayer.h"
#include "platform/CLinuxDriveAccess.h"
#include "support/CommandOutput.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
const std::string STACK = VINTREL_SOURCE_DIR "/tests/desktop/desktop-stack.sh";
const std::string BIN = VINTREL_BINARY_DIR "/bin/";
constexpr int CARD_MIB = 1024;
constexpr long long RATE = 20000000;           // bytes per second
const std::string CARD_GONE = "The memory card was removed or has failed.";

class RealCard : public ::testing::Test {
protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the daemons, a loop device and a FUSE mount need root";
    if (!fs::exists(BIN + "vintrel_emulated_card")) GTEST_SKIP() << "built without fuse3";
    char folder[] = "/tmp/vintrel-realcard-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    m_Dir = folder;
    ::chmod(m_Dir.c_str(), 0755);
    CRun started = Capture("bash " + STACK + " start " + m_Dir + " " + std::to_string(CARD_MIB) + " other emulated " +
                           BIN + "vintrel_emulated_card rate=" + std::to_string(RATE));
    m_Started = true;
    if (started.status == 2) GTEST_SKIP() << "this machine cannot run the desktop stack: " << started.output;
    ASSERT_EQ(started.status, 0) << started.output;
    m_Device = ValueOf(started.output, "DEVICE=");
    m_Other = ValueOf(started.output, "OTHER=");
    m_Control = ValueOf(started.output, "CONTROL=");
    m_Bus = ValueOf(started.output, "BUS=");
    ASSERT_FALSE(m_Device.empty() || m_Other.empty() || m_Control.empty()) << started.output;
    Capture("bash " + STACK + " rule " + m_Dir + " yes");
    for (const char* program : {"vintrel-cli", "vintrel"}) fs::copy_file(BIN + program, m_Dir + "/" + program);
    fs::create_directories(m_Dir + "/home/config/vintrel");
    ASSERT_EQ(RunCommand("chown -R nobody " + m_Dir + "/home"), 0);
  }
  // m_Clip, for the tests that write one: 100 frames, 14.4 MB, 0.7 s of the card's time.
  void MakeClip() {
    m_Clip = m_Dir + "/clip.dv";
    ASSERT_EQ(RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                         "anullsrc=r=48000:cl=stereo -t 4 -target pal-dv " + m_Clip), 0);
    ::chmod(m_Clip.c_str(), 0644);
  }

  void TearDown() override {
    if (m_Window > 0) {
      ::kill(m_Window, SIGKILL);
      Capture("wait");
    }
    if (!m_Started) return;
    CRun stopped = Capture("bash " + STACK + " stop " + m_Dir);
    EXPECT_EQ(stopped.status, 0) << stopped.output;
    std::error_code error;
    fs::remove_all(m_Dir, error);
  }

  std::string AsNobody(const std::string& command) const {
    return "runuser -u nobody -- env DBUS_SYSTEM_BUS_ADDRESS=" + m_Bus + " HOME=" + m_Dir + "/home XDG_CONFIG_HOME=" +
           m_Dir + "/home/config XDG_STATE_HOME=" + m_Dir + "/home/state QT_QPA_PLATFORM=offscreen " + command;
  }
  CRun Cli(const std::string& arguments) const {
    return Capture(AsNobody(m_Dir + "/vintrel-cli --settings " + m_Dir + "/home/vintrel.ini --image " + m_Device + " " +
                            arguments) + " </dev/null");
  }
  void Control(const std::string& command) const { std::ofstream(m_Control) << command << "\n"; }
  // Records the calls to the disk service and polkit's checks on the private bus into DIR/calls.txt.
  void StartBusMonitor() const {
    std::string monitor = "dbus-monitor --address " + m_Bus +
                          " \"type='method_call',destination='org.freedesktop.UDisks2'\""
                          " \"type='method_call',interface='org.freedesktop.PolicyKit1.Authority'\"";
    RunCommand("(" + monitor + " >" + m_Dir + "/calls.txt 2>&1 & echo $! >" + m_Dir + "/monitor.pid)");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // it has subscribed
  }
  std::string BusCalls() const { return ReadWholeFile(m_Dir + "/calls.txt"); }
  void StopBusMonitor() const { RunCommand("kill " + ValueOf("=" + ReadWholeFile(m_Dir + "/monitor.pid"), "=") + " 2>/dev/null"); }
  std::uint64_t Written() const { return EmulatedCardFigure(m_Control, "written"); }


  std::string m_Dir, m_Device, m_Other, m_Control, m_Bus, m_Clip;
  bool m_Started = false;
  pid_t m_Window = -1;
};

// The card is pulled out in the middle of a clip: the command says so (not that the card is
// write-protected), fails, and ends at once.
TEST_F(RealCard, ACardPulledMidWriteIsReportedAsRemovedInTheCommandLine) {
  ASSERT_NO_FATAL_FAILURE(MakeClip());
  ASSERT_EQ(Cli("format --yes").status, 0);
  Control("reset");
  CRun write;
  std::thread command([&] { write = Cli("write-clip 1 " + m_Clip + " --yes"); });
  // Pulled by hand once a third of the clip is on the card.
  bool started = WaitFor([&] { return Written() > 5000000; }, 20);
  Control("pull");
  auto pulled = Clock::now();
  command.join();
  double seconds = std::chrono::duration<double>(Clock::now() - pulled).count();
  ASSERT_TRUE(started) << write.output;
  EXPECT_NE(write.status, 0) << write.output;
  EXPECT_EQ(Count(write.output, CARD_GONE), 1u) << write.output;
  EXPECT_EQ(write.output.find("write-protected"), std::string::npos) << write.output;
  EXPECT_LT(seconds, 2.0);
}

// Ctrl-C in the middle of a clock at the card's pace (44 s of the card's time) ends the command
// within about a second, and what the card still takes afterwards is the little that was unwritten.
TEST_F(RealCard, CtrlCStopsAClockWriteAtTheCardsPace) {
  ASSERT_EQ(Cli("format --yes").status, 0);
  std::string clock = m_Dir + "/clock.clk";
  std::ofstream(clock).close();
  fs::resize_file(clock, 884736000);  // 43200 records of 20480 bytes
  ::chmod(clock.c_str(), 0644);
  Control("reset");
  std::string pidFile = m_Dir + "/home/cli.pid";  // nobody writes it
  CRun write;
  std::thread command([&] {
    write = Capture(AsNobody("sh -c 'echo $$ >" + pidFile + "; exec " + m_Dir + "/vintrel-cli --settings " + m_Dir +
                             "/home/vintrel.ini --image " + m_Device + " write-clock " + clock + " --yes' </dev/null"));
  });
  bool started = WaitFor([&] { return Written() > 30000000; }, 20);  // 1.5 s of the card's time
  std::string pid = ValueOf("=" + ReadWholeFile(pidFile), "=");
  auto pressed = Clock::now();
  RunCommand("kill -INT " + pid);
  command.join();
  double seconds = std::chrono::duration<double>(Clock::now() - pressed).count();
  std::uint64_t atEnd = Written();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(started) << write.output;
  EXPECT_NE(write.status, 0) << write.output;
  EXPECT_NE(write.output.find("Operation aborted."), std::string::npos) << write.output;
  std::printf("Ctrl-C to the end: %.3f s; the card took %llu bytes of %llu before and %llu after\n", seconds,
              static_cast<unsigned long long>(atEnd), 884736000ull, static_cast<unsigned long long>(Written() - atEnd));
  EXPECT_LT(seconds, 1.5);
  EXPECT_LT(Written() - atEnd, 8u << 20);
}

// One command, one polkit check (a password prompt where the policy asks for one): the listing that
// finds the card asks none, since the disk service tells the card's size from its properties.
TEST_F(RealCard, ACommandAsksPolkitOnceAndAListingNever) {
  StartBusMonitor();
  CRun cards = Cli("cards");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::size_t afterCards = Count(BusCalls(), "member=CheckAuthorization");
  CRun info = Cli("info");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::size_t afterInfo = Count(BusCalls(), "member=CheckAuthorization");
  StopBusMonitor();
  EXPECT_NE(cards.output.find("CARD1  (1024 MB)"), std::string::npos) << cards.output;
  EXPECT_EQ(info.status, 0) << info.output;
  EXPECT_EQ(afterCards, 0u) << BusCalls();
  EXPECT_EQ(afterInfo - afterCards, 1u) << BusCalls();
}

// A card another program holds (opened exclusively and locked, as this program holds a card) is
// listed as in use and refused with the message, not taken for a missing card.
TEST_F(RealCard, ADeviceHeldByAnotherProgramIsInUse) {
  std::string holder = "python3 -c 'import os, fcntl, time; fd = os.open(\"" + m_Device +
                       "\", os.O_RDWR | os.O_EXCL); fcntl.flock(fd, fcntl.LOCK_EX); open(\"" + m_Dir +
                       "/held\", \"w\").close(); time.sleep(30)'";
  ASSERT_EQ(RunCommand("(" + holder + " & echo $! >" + m_Dir + "/holder.pid)"), 0);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(m_Dir + "/held"); }, 10));
  CRun cards = Capture("env DBUS_SYSTEM_BUS_ADDRESS=" + m_Bus + " " + m_Dir + "/vintrel-cli --settings " + m_Dir +
                       "/root.ini --image " + m_Device + " cards");
  CRun info = Cli("info");
  RunCommand("kill " + ValueOf("=" + ReadWholeFile(m_Dir + "/holder.pid"), "="));
  EXPECT_NE(cards.output.find("CARD1  (in use)"), std::string::npos) << cards.output;
  EXPECT_NE(info.status, 0);
  EXPECT_NE(info.output.find("The memory card is in use by another program."), std::string::npos) << info.output;
}

// The window in this process (as root) on the emulated card, with its udev monitor.
class RealCardWindow : public RealCard {
protected:
  void SetUp() override {
    RealCard::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    TestApplication();
    UseEnglish();
    m_Media.Provide(m_Services);
    m_Display.Provide(m_Services);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_Bus.c_str(), 1);  // the stack's disk service makes it a card
    m_Drives = std::make_unique<CLinuxDriveAccess>();
    m_Drives->SetImage(1, m_Device);
    m_Drives->SetImagesOnly(true);
    m_Window = std::make_unique<CTestWin>(m_Drives.get(), m_Services, &m_Dialogs);
    CLinuxDriveAccess* drives = m_Drives.get();
    ASSERT_TRUE(m_Window->StartDeviceMonitor(
        [drives](const std::string& name, std::uint64_t) { return drives->IsCardCandidate(name); }));
    m_Window->show();
    m_Window->OnStartTimer();
    CDisk& disk = m_Window->Session().m_Disk;
    ASSERT_TRUE(disk.m_Open);
    disk.Format();
    ASSERT_TRUE(disk.WriteFAT());
    m_Window->UpdateControls();
  }
  void TearDown() override {
    m_Window.reset();
    m_Drives.reset();
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    RealCard::TearDown();
  }
  void Pump(double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  void OpenClip(const std::string& clip) {
    m_Window->Session().m_ClipPath = clip;
    ASSERT_EQ(m_Window->Session().m_Clip.Open(clip, true), 0);
    m_Window->UpdateControls();
  }
  void ClickWriteClip() { static_cast<QPushButton*>(m_Window->Control(2004))->click(); }

  CScriptedDialogs m_Dialogs;
  CTestFiles m_FileSystem;
  CMediaLayer m_Media{m_FileSystem.files};
  CDisplayLayer m_Display;
  CServices m_Services{m_FileSystem.files};
  std::unique_ptr<CLinuxDriveAccess> m_Drives;
  std::unique_ptr<CTestWin> m_Window;
};

// Twenty change events of a disk that is no card, as a busy desktop sends them: no rescan, the
// highlighted clock background slot stays highlighted, and Write clip writes there (it used to land
// in the first free slot, 03, after the rescans had cleared the selection).
TEST_F(RealCardWindow, ABurstOfAnotherDisksEventsKeepsTheSelectionTheCommandActsOn) {
  ASSERT_NO_FATAL_FAILURE(MakeClip());
  CDisk& disk = m_Window->Session().m_Disk;
  for (int slot : {1, 2}) {
    disk.m_Slots[static_cast<std::size_t>(slot)].start = slot * 10;
    disk.m_Slots[static_cast<std::size_t>(slot)].length = 5;
  }
  disk.UpdateFree();
  ASSERT_TRUE(disk.WriteFAT());
  m_Window->UpdateControls();
  m_Window->SlotList()->item(0)->setSelected(true);
  std::size_t boxes = m_Window->m_Boxes.size();
  for (int i = 0; i < 20; ++i) RunCommand("udevadm trigger --action=change " + m_Other);
  Pump(1.5);
  EXPECT_EQ(m_Window->SlotList()->GetSelectedSlot(), 0);
  EXPECT_TRUE(m_Window->SlotList()->item(0)->isSelected());
  EXPECT_EQ(m_Window->m_Boxes.size(), boxes);  // no rescan read the placed slots again
  OpenClip(m_Clip);
  m_Window->m_Answers = {QMessageBox::Yes};  // replace the clock background
  ClickWriteClip();
  EXPECT_GT(disk.m_Slots[0].length, 0);
  EXPECT_EQ(disk.m_Slots[3].length, 0);
}

// The card pulled out while the window writes a clip: it says so, and what the card held is no
// longer shown (slots, thumbnails, sizes), since none of it can be read any more.
TEST_F(RealCardWindow, ACardPulledMidWriteIsReportedAndClearedInTheWindow) {
  ASSERT_NO_FATAL_FAILURE(MakeClip());
  OpenClip(m_Clip);
  m_Window->SlotList()->item(1)->setSelected(true);
  QTimer puller;
  QObject::connect(&puller, &QTimer::timeout, [&] {
    if (Written() > 5000000) Control("pull");
  });
  Control("reset");
  puller.start(20);
  ClickWriteClip();
  puller.stop();
  std::vector<std::string> texts;
  for (const RecordedBox& box : m_Window->m_Boxes) texts.push_back(box.text);
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& text) { return text.rfind(CARD_GONE, 0) == 0; }), 1)
      << ::testing::PrintToString(texts);
  for (const std::string& text : texts) EXPECT_EQ(text.find("write-protected"), std::string::npos) << text;
  EXPECT_FALSE(m_Window->Session().m_Disk.m_Open);
  EXPECT_EQ(static_cast<QLabel*>(m_Window->Control(1005))->text().toStdString(), "");
  EXPECT_EQ(m_Window->SlotList()->item(1)->text().toStdString(), "01");
}

// The window idle on the card for 30 s while udevd watches the disk: after the first discovery it
// rescans nothing, asks the disk service nothing and so polkit nothing (each rescan used to close
// the card it had written, which udev announced as a change, which the window took for a new card).
TEST_F(RealCard, AnIdleWindowLeavesTheCardAndTheDesktopAlone) {
  std::string config = m_Dir + "/home/config/vintrel";
  std::ofstream(config + "/vintrel.ini") << "[Cards]\nImage1=" << m_Device << "\n[Debug]\nLog=1\n";
  RunCommand("chown -R nobody " + config);
  std::string calls = m_Dir + "/calls.txt";
  StartBusMonitor();
  ASSERT_EQ(RunCommand("(" + AsNobody(m_Dir + "/vintrel") + " >" + m_Dir + "/window.txt 2>&1 & echo $! >" + m_Dir + "/window.pid)"), 0);
  std::string log = config + "/vintrel.log";
  auto discovered = [&] { return Count(ReadWholeFile(log), "CDisk::ReadFAT()") >= 1; };
  ASSERT_TRUE(WaitFor(discovered, 20)) << ReadWholeFile(m_Dir + "/window.txt");
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the first discovery's own calls end
  std::size_t callsBefore = ReadWholeFile(calls).size();
  std::string logBefore = ReadWholeFile(log);
  std::this_thread::sleep_for(std::chrono::seconds(30));
  std::string logAfter = ReadWholeFile(log).substr(logBefore.size());
  std::string callsAfter = ReadWholeFile(calls).substr(callsBefore);
  std::size_t rescans = Count(logAfter, "CDisk::ReadFAT()");
  std::size_t serviceCalls = Count(callsAfter, "destination=org.freedesktop.UDisks2");
  std::size_t polkitChecks = Count(callsAfter, "member=CheckAuthorization");
  std::printf("idle window, 30 s: %zu rescans, %zu disk-service calls, %zu polkit checks\n", rescans, serviceCalls,
              polkitChecks);
  EXPECT_EQ(rescans, 0u) << logAfter;
  EXPECT_EQ(serviceCalls, 0u) << callsAfter;
  EXPECT_EQ(polkitChecks, 0u) << callsAfter;
  // And a termination request still ends it at once.
  std::string pid = ValueOf("=" + ReadWholeFile(m_Dir + "/window.pid"), "=");
  ASSERT_EQ(RunCommand("kill -TERM " + pid), 0);
  // Ended: gone, or a zombie nobody has reaped yet.
  std::string ended = "test ! -e /proc/" + pid + " || grep -q '^[0-9]* ([^)]*) Z' /proc/" + pid + "/stat";
  EXPECT_TRUE(WaitFor([&] { return RunCommand(ended) == 0; }, 3));
  RunCommand("kill -9 " + pid + " 2>/dev/null");
  StopBusMonitor();
}
}  // namespace
