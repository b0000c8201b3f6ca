// Cards for an ordinary desktop user, against the real daemons: each test starts a system bus of its
// own, polkitd, udevd and udisksd, and a loop device over a sparse image that udev presents as an SD
// card reader, then runs vintrel-cli as the user nobody, who cannot open the device node itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "card/CardLayout.h"
#include "card/CopyPlan.h"
#include "card/IBlockDevice.h"
#include "platform/CLinuxDriveAccess.h"
#include "support/CMemoryDevice.h"
#include "support/CommandOutput.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {
const std::string STACK = VINTREL_SOURCE_DIR "/tests/desktop/desktop-stack.sh";
const std::string CLI = VINTREL_BINARY_DIR "/bin/vintrel-cli";
const std::string EMULATED_CARD = VINTREL_BINARY_DIR "/bin/vintrel_emulated_card";
constexpr int CARD_MIB = 1024;  // room for the clock area and a few clusters
// The Linux hint (the password prompt and the polkit rule), not an administrator login.
const std::string NO_RIGHTS = "No rights to access memory card!\nThe system's password prompt was refused or dismissed, or there is no disk service (UDisks2) to ask. Press Refresh to be asked again, or ask the administrator for the polkit rule for card readers that Vintrel's README explains.";
const std::string AGENT_PROMPT = "AUTHENTICATING FOR org.freedesktop.udisks2.open-device";

std::string Quote(const std::string& text) { return "'" + text + "'"; }

class DesktopCard : public ::testing::Test {
protected:
  void SetUp() override { Start(""); }

  void Start(const std::string& options) {
    if (::geteuid() != 0) GTEST_SKIP() << "starting the system's daemons and a loop device needs root";
    char folder[] = "/tmp/vintrel-desktop-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    m_Dir = folder;
    ::chmod(m_Dir.c_str(), 0755);  // nobody reaches the program and the card image
    CRun started = Capture("bash " + STACK + " start " + m_Dir + " " + std::to_string(CARD_MIB) + " " + options);
    m_Started = true;
    if (started.status == 2) GTEST_SKIP() << "this machine cannot run the desktop stack: " << started.output;
    ASSERT_EQ(started.status, 0) << started.output;
    std::size_t at = started.output.find("DEVICE=");
    ASSERT_NE(at, std::string::npos) << started.output;
    m_Device = started.output.substr(at + 7, started.output.find('\n', at) - at - 7);
    m_Bus = "unix:path=" + m_Dir + "/system_bus_socket";
    // The build folder may be out of nobody's reach; a copy of the program beside the card is not.
    fs::copy_file(CLI, m_Dir + "/vintrel-cli");
    fs::create_directory(m_Dir + "/home");
    ASSERT_EQ(::chown((m_Dir + "/home").c_str(), 65534, 65534), 0);
  }

  void TearDown() override { Stop(); }

  // A test's second stack: false where it could not be started (the test is then skipped or failed).
  bool Restart(const std::string& options) {
    Stop();
    Start(options);
    return !IsSkipped() && !HasFatalFailure();
  }

  void Stop() {
    if (!m_Started) return;
    m_Started = false;
    if (fs::exists(m_Dir + "/home/tmux")) Capture(AsNobody("tmux -S " + m_Dir + "/home/tmux kill-server"));
    CRun stopped = Capture("bash " + STACK + " stop " + m_Dir);
    EXPECT_EQ(stopped.status, 0) << stopped.output;
    std::error_code error;
    fs::remove_all(m_Dir, error);
  }

  void Rule(const std::string& result) {
    CRun set = Capture("bash " + STACK + " rule " + m_Dir + " " + result);
    ASSERT_EQ(set.status, 0) << set.output;
  }

  std::string Environment() const { return "env DBUS_SYSTEM_BUS_ADDRESS=" + m_Bus + " HOME=" + m_Dir + "/home "; }
  // SHELL is set because tmux runs commands with it, falling back to nobody's login shell (nologin)
  // where the caller has none, as under CI.
  std::string AsNobody(const std::string& command) const {
    return "runuser -u nobody -- " + Environment() + "SHELL=/bin/sh " + command;
  }

  std::string CliCommand(const std::string& arguments) const {
    return m_Dir + "/vintrel-cli --settings " + m_Dir + "/home/vintrel.ini --image " + m_Device + " " + arguments;
  }
  CRun Cli(const std::string& arguments) const { return Capture(AsNobody(CliCommand(arguments)) + " </dev/null"); }

  // Runs the program on a terminal of its own (a detached tmux session of nobody's).
  void StartOnTerminal(const std::string& arguments) {
    std::string tmux = "tmux -S " + m_Dir + "/home/tmux ";
    CRun started = Capture(AsNobody(tmux + "new-session -d -x 160 -y 50 " + Quote(Environment() + CliCommand(arguments) + "; sleep 60")));
    ASSERT_EQ(started.status, 0) << started.output;
  }
  std::string Screen() const {
    return Capture(AsNobody("tmux -S " + m_Dir + "/home/tmux capture-pane -p -J -S -100")).output;
  }
  void Type(const std::string& keys) const {
    Capture(AsNobody("tmux -S " + m_Dir + "/home/tmux send-keys " + keys));
  }

  std::string CardBytes(std::uint64_t offset, std::size_t size) const {
    return ReadFileRange(m_Dir + "/card.img", offset, size);
  }
  std::string MountPoint() const { return Capture("findmnt -rn -o TARGET -S " + m_Device).output; }
  // A short PAL DV clip beside the card, readable by nobody.
  std::string MakeClip(const std::string& duration) const {
    std::string clip = m_Dir + "/clip.dv";
    EXPECT_EQ(RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                         "anullsrc=r=48000:cl=stereo -t " + duration + " -target pal-dv " + clip), 0);
    ::chmod(clip.c_str(), 0644);
    return clip;
  }

  // Makes a file system on the card and mounts it, as a desktop's automounter would; returns the mount point.
  std::string MountCard() const {
    std::string mountPoint = m_Dir + "/mnt";
    fs::create_directory(mountPoint);
    EXPECT_EQ(RunCommand("mkfs.ext4 -q -F " + m_Device + " && mount " + m_Device + " " + mountPoint), 0);
    // udisks reads the file system from udev's probe of the change.
    EXPECT_EQ(RunCommand("udevadm trigger --action=change --settle " + m_Device), 0);
    EXPECT_TRUE(WaitFor([&] {
      return Capture("DBUS_SYSTEM_BUS_ADDRESS=" + m_Bus + " dbus-send --system --print-reply "
                     "--dest=org.freedesktop.UDisks2 /org/freedesktop/UDisks2/block_devices/" + m_Device.substr(5) +
                     " org.freedesktop.DBus.Properties.Get string:org.freedesktop.UDisks2.Filesystem string:MountPoints")
                 .output.find(mountPoint) != std::string::npos;
    }));
    return mountPoint;
  }

  std::string m_Dir, m_Device, m_Bus;
  bool m_Started = false;
};

// Tests whose cases each need a stack of their own start it themselves.
class DesktopCardPerCase : public DesktopCard {
protected:
  void SetUp() override {}
};

// Counterfeit cards in the reader: the emulated card claims 1024 MiB, but a request at or above its
// real size lands at its offset modulo that size, and it writes and reads at a card's pace (20 MB/s).
class CounterfeitDesktopCard : public DesktopCard {
protected:
  void SetUp() override {
    if (!fs::exists(EMULATED_CARD)) GTEST_SKIP() << "the emulated card was not built (no fuse3)";
    // Its upper half lands on its lower half.
    Start(Emulated("real_size=512M,rate=20M,read_rate=20M"));
  }
  static std::string Emulated(const std::string& options) { return "emulated " + EMULATED_CARD + " " + options; }
};

TEST_F(DesktopCard, AllowedUserOpensThroughTheDiskServiceFormatsAndMovesAClipByteForByte) {
  Rule("yes");
  // The node itself stays closed to the user: every open below went through the disk service.
  EXPECT_NE(Capture(AsNobody("dd if=" + m_Device + " of=/dev/null count=1")).status, 0);
  CRun format = Cli("format --yes");
  ASSERT_EQ(format.status, 0) << format.output;
  std::string clip = MakeClip("120ms");
  CRun write = Cli("write-clip 1 " + clip + " --yes");
  ASSERT_EQ(write.status, 0) << write.output;
  CRun read = Cli("read-clip 1 " + m_Dir + "/home/back.dv --yes");
  ASSERT_EQ(read.status, 0) << read.output;
  EXPECT_EQ(ReadWholeFile(m_Dir + "/home/back.dv"), ReadWholeFile(clip));
}

TEST_F(DesktopCard, WriteProtectedCardOpensThroughTheDiskServiceForReading) {
  Rule("yes");
  ASSERT_EQ(Cli("format --yes").status, 0);
  ASSERT_EQ(RunCommand("blockdev --setro " + m_Device), 0);
  std::string before = CardBytes(0, 1 << 20);
  CRun info = Cli("info");
  EXPECT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("directory_valid 1"), std::string::npos) << info.output;
  CRun format = Cli("format --yes");
  EXPECT_NE(format.status, 0);
  EXPECT_NE(format.output.find("Please ensure that memory card is not write-protected."), std::string::npos)
      << format.output;
  EXPECT_EQ(CardBytes(0, 1 << 20), before);
}

TEST_F(DesktopCard, CardHeldThroughTheDiskServiceIsExclusive) {
  Rule("yes");
  ASSERT_EQ(Cli("format --yes").status, 0);
  // The first program holds the card while it waits at its question on the terminal.
  StartOnTerminal("format");
  ASSERT_TRUE(WaitFor([&] { return Screen().find("Format memory card?") != std::string::npos; })) << Screen();
  std::string before = CardBytes(0, 512);
  // Exclusive for everyone, root included: the descriptor was opened with O_EXCL.
  int handle = ::open(m_Device.c_str(), O_RDWR | O_EXCL | O_CLOEXEC);
  EXPECT_LT(handle, 0);
  if (handle >= 0) ::close(handle);
  CRun second = Cli("info");
  EXPECT_NE(second.status, 0) << second.output;
  EXPECT_EQ(Count(second.output, NO_RIGHTS), 0u) << second.output;
  Type("n Enter");
  EXPECT_EQ(CardBytes(0, 512), before);
}

// Without a rule polkit would ask for a password, and no agent runs; a NO rule refuses outright.
// Either way: one message, the card unavailable, nothing on it changed.
TEST_F(DesktopCard, RefusedOrUnanswerableAuthorisationGivesTheOneMessageAndChangesNothing) {
  for (const char* rule : {"none", "no"}) {
    SCOPED_TRACE(rule);
    Rule(rule);
    std::string before = CardBytes(0, 1 << 20);
    CRun format = Cli("format --yes");
    EXPECT_NE(format.status, 0);
    EXPECT_EQ(Count(format.output, NO_RIGHTS), 1u) << format.output;
    // No terminal: no text agent and so no prompt.
    EXPECT_EQ(Count(format.output, "AUTHENTICATING"), 0u) << format.output;
    EXPECT_EQ(format.output.find("org.freedesktop"), std::string::npos) << format.output;
    // Listing asks for nothing: the disk service tells the card's size without a password.
    CRun cards = Cli("cards");
    EXPECT_NE(cards.output.find("CARD1  (1024 MB)"), std::string::npos) << cards.output;
    EXPECT_EQ(cards.output.find("No rights"), std::string::npos) << cards.output;
    EXPECT_EQ(CardBytes(0, 1 << 20), before);
  }
}

TEST_F(DesktopCard, OnATerminalTheCommandLineAsksForThePasswordThere) {
  Rule("none");
  StartOnTerminal("info");
  EXPECT_TRUE(WaitFor([&] { return Screen().find(AGENT_PROMPT) != std::string::npos; })) << Screen();
}

TEST_F(DesktopCard, MountedCardIsUnmountedOnlyWhenTheUserAgrees) {
  Rule("yes");
  std::string mountPoint = MountCard();
  ASSERT_FALSE(HasFailure());

  // Listing the cards is no command on this card: nothing is asked, nothing unmounted, even with --yes.
  CRun listed = Cli("--yes cards");
  EXPECT_EQ(listed.status, 0) << listed.output;
  EXPECT_EQ(listed.output.find("mounted at"), std::string::npos) << listed.output;
  EXPECT_EQ(MountPoint(), mountPoint + "\n");

  // The question names the card: its number, size and model, then the mount points.
  CRun declined = Cli("info");
  EXPECT_NE(declined.status, 0);
  EXPECT_NE(declined.output.find("CARD1  (1024 MB, Vintrel Test Reader) holds a file system that is mounted at:\n\n" +
                                 mountPoint + "\n"),
            std::string::npos) << declined.output;
  EXPECT_EQ(MountPoint(), mountPoint + "\n");
  EXPECT_EQ(Count(declined.output, NO_RIGHTS), 0u) << declined.output;

  // A program working in the file system keeps it busy: the user is told, and it stays mounted.
  CRun holder = Capture("cd " + mountPoint + " && (sleep 60 >/dev/null 2>&1 & echo $!)");
  int holderPid = std::atoi(holder.output.c_str());
  ASSERT_GT(holderPid, 0);
  CRun busy = Cli("--yes info");
  ::kill(holderPid, SIGKILL);
  EXPECT_NE(busy.status, 0);
  EXPECT_NE(busy.output.find("The file system at " + mountPoint + " is in use and cannot be unmounted."),
            std::string::npos) << busy.output;
  EXPECT_EQ(busy.output.find("org.freedesktop"), std::string::npos) << busy.output;
  EXPECT_EQ(MountPoint(), mountPoint + "\n");

  ASSERT_TRUE(WaitFor([&] { return !fs::exists("/proc/" + std::to_string(holderPid) + "/cwd"); }));
  CRun agreed = Cli("--yes info");
  EXPECT_EQ(agreed.status, 0) << agreed.output;
  EXPECT_NE(agreed.output.find("open 1"), std::string::npos) << agreed.output;
  EXPECT_EQ(MountPoint(), "");
}

// A user who may open the node itself (root here) meets the mounted card as O_EXCL's EBUSY, not as a
// refusal: the same question comes, and with --yes the card is unmounted and opens.
TEST_F(DesktopCard, MountedCardIsOfferedForUnmountingAlsoToAUserWhoMayOpenTheNode) {
  std::string mountPoint = MountCard();
  ASSERT_FALSE(HasFailure());
  std::string cli = Environment() + CliCommand("");
  CRun declined = Capture(cli + "info </dev/null");
  EXPECT_NE(declined.status, 0);
  EXPECT_NE(declined.output.find("holds a file system that is mounted at:\n\n" + mountPoint + "\n"), std::string::npos)
      << declined.output;
  EXPECT_EQ(MountPoint(), mountPoint + "\n");
  CRun agreed = Capture(cli + "--yes info </dev/null");
  EXPECT_EQ(agreed.status, 0) << agreed.output;
  EXPECT_NE(agreed.output.find("open 1"), std::string::npos) << agreed.output;
  EXPECT_EQ(MountPoint(), "");
}
// What the desktop counts as removable decides, also against the kernel's flags: a reader whose sysfs
// says "fixed" is a card, and a disk udisks marks as a system disk never is, not even for root.
TEST_F(DesktopCardPerCase, DesktopFlagsDecideWhichDisksAreCards) {
  struct Case {
    const char* stack;        // start option of the stack
    const char* sysRemovable; // what the kernel's flag says
    int expected;
  };
  const Case cases[] = {{"system", "1", OPEN_NO_CARD}, {"", "0", OPEN_OK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stack);
    if (!Restart(c.stack)) return;
    // A disk tree in which the loop device is the whole disk "sdz" (drive 1).
    CTempDir tree;
    fs::create_directories(tree.Path() / "sys/block/sdz");
    fs::create_directories(tree.Path() / "dev");
    WriteWholeFile((tree.Path() / "sys/block/sdz/removable").string(), std::string(c.sysRemovable) + "\n");
    fs::create_symlink(m_Device, tree.Path() / "dev/sdz");
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_Bus.c_str(), 1);
    {
      CLinuxDriveAccess drives((tree.Path() / "sys").string(), (tree.Path() / "dev").string(), "sda");
      std::unique_ptr<IBlockDevice> device;
      EXPECT_EQ(drives.OpenDrive(1, device), c.expected);
    }
    {
      // The same judgement for the device named as an image (a loop device: only the desktop's
      // view makes it a card).
      CLinuxDriveAccess drives;
      drives.SetImage(1, m_Device);
      drives.SetImagesOnly(true);
      std::unique_ptr<IBlockDevice> device;
      EXPECT_EQ(drives.OpenDrive(1, device), c.expected);
    }
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
}

TEST_F(CounterfeitDesktopCard, ACardSmallerThanItClaimsIsRefusedByFormatAndAClipItDoesNotKeepLeavesTheDirectory) {
  Rule("yes");
  std::string before = CardBytes(0, 1 << 20);
  auto started = std::chrono::steady_clock::now();
  CRun format = Cli("format --yes");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("format of a 1024 MB card that holds 512 MB, at 20 MB/s: refused after %.1f s\n", seconds);
  EXPECT_EQ(format.status, 1) << format.output;
  EXPECT_NE(format.output.find("This memory card reports 1024 MB but really holds only about 512 MB"), std::string::npos)
      << format.output;
  EXPECT_EQ(CardBytes(0, 1 << 20), before) << "the card was changed";
  CRun info = Cli("info");
  EXPECT_NE(info.output.find("directory_valid 0"), std::string::npos) << info.output;

  // Its real end is cluster 2, which lands on the directory and the first clock records. Formatted
  // elsewhere, it takes a clip that --verify then finds it does not hold.
  if (!Restart(Emulated("real_size=" + std::to_string(ClusterOffset(2))))) return;
  Rule("yes");
  std::uint8_t directory[SECTOR_SIZE];
  EncodeEmptyDirectory(directory);
  WriteWholeFile(m_Dir + "/directory", std::string(reinterpret_cast<const char*>(directory), SECTOR_SIZE));
  ASSERT_EQ(RunCommand("dd status=none conv=notrunc if=" + m_Dir + "/directory of=" + m_Dir + "/card.img && blockdev --flushbufs " + m_Device), 0);
  std::string clip = MakeClip("120ms");
  CRun write = Cli("write-clip 1 " + clip + " --verify --yes");
  EXPECT_EQ(write.status, 1) << write.output;
  EXPECT_EQ(write.output.find("Write completed."), std::string::npos) << write.output;
  EXPECT_NE(write.output.find("The card returned different data at cluster 2"), std::string::npos) << write.output;
  EXPECT_NE(write.output.find("The clip at slot 01 was taken off the card's directory"), std::string::npos)
      << write.output;
  info = Cli("info");
  EXPECT_NE(info.output.find("slot 1 length 0 "), std::string::npos) << info.output;
}

// The card image the loop device is made of holds a disk in use: no command writes over it, be it as
// its output or as a copy's target.
TEST_F(DesktopCard, AFileThatBacksALoopDeviceIsNeverWrittenOver) {
  std::string clip = MakeClip("80ms");
  std::string other = m_Dir + "/other.img";
  ASSERT_TRUE(CreateSparseImage(other, ONE_GIB));
  std::string cli = CLI + " --settings " + m_Dir + "/root.ini --image " + other + " ";
  ASSERT_EQ(Capture(cli + "format --yes").status, 0);
  std::string card = m_Dir + "/card.img";
  std::string before = CardBytes(0, 1 << 20);
  CRun decoded = Capture(cli + "decode-frame " + clip + " 0 " + card + " --yes");
  EXPECT_EQ(decoded.status, 1) << decoded.output;
  EXPECT_NE(decoded.output.find("it holds a disk in use"), std::string::npos) << decoded.output;
  CRun copied = Capture(cli + "copy-card --to-image " + card + " --yes");
  EXPECT_EQ(copied.status, 1) << copied.output;
  EXPECT_NE(copied.output.find(card + "\tin-use"), std::string::npos) << copied.output;
  EXPECT_EQ(std::filesystem::file_size(card), static_cast<std::uintmax_t>(CARD_MIB) << 20);
  EXPECT_EQ(CardBytes(0, 1 << 20), before);
}
}  // namespace
