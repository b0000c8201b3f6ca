// Clip commands through vintrel-cli with the real media layer, on a formatted sparse 1 GiB image.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <signal.h>
#include <thread>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/stat.h>

#include "app/Texts.h"
#include "card/CardLayout.h"
#include "cli/CliFixture.h"
#include "platform/CLinuxDriveAccess.h"
#include "media/MediaFixtures.h"
#include "video/DvFrame.h"

namespace {

class ClipCli : public CliFixture {
protected:
  void SetUp() override {
    CliFixture::SetUp();
    ASSERT_EQ(Run("format --yes"), 0) << Err();
  }
  // The same frames in a type-2 AVI: DV video, the sound in a stream of its own.
  std::string MakeType2Avi() {
    std::string path = m_Folder.File("type2.avi");
    EXPECT_TRUE(Ffmpeg("-i '" + MakeDvClip() + "' -c:v copy -c:a pcm_s16le '" + path + "'"));
    return path;
  }
  QImage Png(const std::string& name) { return QImage(QString::fromStdString(m_Folder.File(name))); }
};
}  // namespace

TEST_F(ClipCli, WriteReadMoveLoopDelete) {
  std::string clip = MakeDvClip();
  ASSERT_EQ(std::filesystem::file_size(clip), 5 * FRAME_SIZE);
  ASSERT_EQ(Run("write-clip 2 '" + clip + "'"), 0) << Err();
  EXPECT_TRUE(ErrHas("Write completed."));
  ASSERT_EQ(Run("info"), 0);
  EXPECT_TRUE(OutHas("slot 2 length 6 start 0 loop 0 date ")) << Out();
  EXPECT_TRUE(OutHas("title clip")) << Out();

  std::string back = m_Folder.File("back.dv");
  ASSERT_EQ(Run("read-clip 2 '" + back + "'"), 0) << Err();
  EXPECT_EQ(ReadWholeFile(back), ReadWholeFile(clip));

  ASSERT_EQ(Run("move 2 5"), 0) << Err();
  ASSERT_EQ(Run("loop 5 on"), 0) << Err();
  ASSERT_EQ(Run("info"), 0);
  EXPECT_TRUE(OutHas("slot 2 length 0")) << Out();
  EXPECT_TRUE(OutHas("slot 5 length 6 start 0 loop 1 date ")) << Out();
  EXPECT_TRUE(OutHas("title clip")) << Out();  // the title frame rebuilt for slot 5 keeps its trailer

  EXPECT_EQ(Run("delete 5"), 1);  // asked, answered No
  ASSERT_EQ(Run("delete 5 --yes"), 0) << Err();
  ASSERT_EQ(Run("info"), 0);
  EXPECT_TRUE(OutHas("slot 5 length 0")) << Out();
}

// Replacing a clip on the card or a file on disk is asked first; No leaves both as they were.
TEST_F(ClipCli, ReplacingAsksFirst) {
  std::string clip = MakeDvClip();
  ASSERT_EQ(Run("write-clip 1 '" + clip + "'"), 0) << Err();
  EXPECT_EQ(Run("write-clip 1 '" + clip + "'"), 1);
  EXPECT_TRUE(ErrHas("Replace clip at slot 01? [no: use --yes]")) << Err();
  ASSERT_EQ(Run("info"), 0);
  EXPECT_TRUE(OutHas("slot 1 length 6 start 0")) << Out();
  ASSERT_EQ(Run("write-clip 1 '" + clip + "' --yes"), 0) << Err();

  WriteWholeFile(m_Folder.File("mine.dv"), "precious");
  EXPECT_EQ(Run("read-clip 1 " + Quoted("mine.dv")), 1);
  EXPECT_EQ(ReadWholeFile(m_Folder.File("mine.dv")), "precious");
  ASSERT_EQ(Run("--yes read-clip 1 " + Quoted("mine.dv")), 0) << Err();
  EXPECT_EQ(ReadWholeFile(m_Folder.File("mine.dv")), ReadWholeFile(clip));
}

TEST_F(ClipCli, TitleFrameAndInfoJsonOfAWrittenClip) {
  // A name with JSON's special characters in it.
  std::string clip = MakeDvClip("say \"hi\\.dv");
  ASSERT_EQ(Run("write-clip 3 '" + clip + "'"), 0) << Err();
  ASSERT_EQ(Run("info --json"), 0) << Err();
  EXPECT_TRUE(OutHas("{\"slot\":3,\"length\":6,\"start\":0,\"loop\":false,\"name\":\"say \\\"hi\\\\\",\"date\":\"20"))
      << Out();
  ASSERT_EQ(Run("title-frame 3 " + Quoted("title.png")), 0) << Err();
  QImage title = Png("title.png");
  EXPECT_EQ(title.size(), QSize(720, 576));
  // The slot number and duration are drawn on the clip's middle frame: the title is not that frame.
  ASSERT_EQ(Run("decode-frame '" + clip + "' 2 " + Quoted("middle.png")), 0) << Err();
  EXPECT_NE(title, Png("middle.png"));
}

TEST_F(ClipCli, OpenClipPrintsFramesDurationAndPreview) {
  std::string clip = MakeDvClip();
  ASSERT_EQ(Run("open-clip '" + clip + "' --preview " + Quoted("preview.png")), 0) << Err();
  EXPECT_EQ(Out(), "frames 5\nseparate_audio 0\nduration 0:00:00.05   (0.6 MB)\n");
  QImage preview = Png("preview.png");
  ASSERT_EQ(preview.size(), QSize(180, 144));
  // The preview is the middle frame (2) halved twice.
  ASSERT_EQ(Run("decode-frame '" + clip + "' 2 " + Quoted("frame.png")), 0) << Err();
  QImage reduced = Png("frame.png").scaled(180, 144, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  int far = 0;
  for (int y = 0; y < 144; y += 8)
    for (int x = 0; x < 180; x += 8) far += std::abs(qGreen(preview.pixel(x, y)) - qGreen(reduced.pixel(x, y))) > 40;
  EXPECT_LT(far, 20) << "of " << (23 * 18) << " sampled pixels";
}

TEST_F(ClipCli, Type2AviOpensUnchangedOrConverts) {
  std::string avi = MakeType2Avi();
  ASSERT_EQ(Run("open-clip '" + avi + "'"), 0) << Err();
  EXPECT_EQ(Out(), "frames 5\nseparate_audio 1\nduration 0:00:00.05   (0.6 MB)\n");

  std::string converted = m_Folder.File("converted.dv");
  ASSERT_EQ(Run("open-clip '" + avi + "' --convert '" + converted + "'"), 0) << Err();
  EXPECT_EQ(Out(), "frames 5\nseparate_audio 0\nduration 0:00:00.05   (0.6 MB)\n");
  EXPECT_EQ(std::filesystem::file_size(converted), 5 * FRAME_SIZE);

  // The conversion's save dialog warns before replacing, and a raw DV file has nothing to convert.
  EXPECT_EQ(Run("open-clip '" + avi + "' --convert '" + converted + "'"), 1);
  EXPECT_EQ(Run("open-clip '" + converted + "' --convert " + Quoted("again.dv")), 1);
  EXPECT_TRUE(ErrHas("nothing converted")) << Err();
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("again.dv")));

  // write-clip takes the type-2 file as it is, without converting.
  ASSERT_EQ(Run("--yes write-clip 4 '" + avi + "'"), 0) << Err();
  ASSERT_EQ(Run("info"), 0);
  EXPECT_TRUE(OutHas("slot 4 length 6 ")) << Out();
}

TEST_F(ClipCli, DecodeFrameAtFullSize) {
  std::string clip = MakeDvClip();
  ASSERT_EQ(Run("decode-frame '" + clip + "' 4 " + Quoted("last.png")), 0) << Err();
  EXPECT_EQ(Png("last.png").size(), QSize(720, 576));
  WriteWholeFile(m_Folder.File("zeros.dv"), std::string(FRAME_SIZE, '\0'));
  struct Case {
    std::string arguments;
    int status;
  };
  const Case cases[] = {
      {"'" + clip + "' 5 " + Quoted("x.png"), 1},   // past the last frame
      {"'" + clip + "' -1 " + Quoted("x.png"), 2},
      {"'" + clip + "' two " + Quoted("x.png"), 2},
      {Quoted("missing.dv") + " 0 " + Quoted("x.png"), 1},
      {Quoted("zeros.dv") + " 0 " + Quoted("x.png"), 1},  // no DV in it
      {"'" + clip + "' 0", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(Run("decode-frame " + c.arguments), c.status) << Err();
  }
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File("x.png")));
}

TEST_F(ClipCli, RefusalsAndBadArguments) {
  struct Case {
    const char* arguments;
    int status;
  };
  const Case cases[] = {
      {"write-clip 9 x.dv", 2}, {"move 0 3", 2}, {"move 3 3", 2}, {"loop 1 maybe", 2}, {"open-clip", 2},
      {"open-clip a.dv b.dv", 2}, {"open-clip a.dv --preview", 2},
      {"read-clip 1 out.dv", 1},  // empty slot
      {"move 1 2", 1},            // empty source
      {"open-clip /nonexistent.dv", 1},
      {"write-clip 1 /nonexistent.dv", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(Run(c.arguments), c.status);
  }
}

// Files the program writes never replace the open card, a pipe or a device, and say so.
TEST_F(ClipCli, OutputsRefuseTheCardPipesAndDevices) {
  std::string clip = MakeDvClip();
  ASSERT_EQ(Run("write-clip 1 '" + clip + "'"), 0) << Err();
  std::string card = m_Folder.File("card.img");
  std::string fifo = m_Folder.File("pipe.dv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string link = m_Folder.File("card-link.img");
  std::filesystem::create_symlink(card, link);
  const std::uintmax_t cardSize = std::filesystem::file_size(card);
  struct Case {
    std::string command;
    const char* why;
    bool card;  // refused as a card, else as no regular file
  };
  const Case cases[] = {
      {"read-clip 1 '" + card + "' --yes", "the open card image", true},
      {"read-clip 1 '" + link + "' --yes", "the card through a link", true},
      {"read-clip 1 '" + fifo + "' --yes", "a named pipe (would block)", false},
      {"read-clip 1 /dev/null --yes", "a device node", false},
      {"read-clock '" + card + "' --yes", "the card, as a clock file", true},
      {"thumbnail 1 '" + fifo + "'", "a picture into a pipe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Run(c.command), 1) << Err();
    EXPECT_TRUE(ErrHas(c.card ? "It is a memory card or a card image, or it holds a disk in use."
                              : "It is not a regular file, or it is the memory card itself.")) << Err();
    EXPECT_FALSE(ErrHas("Replace it?")) << "asked before refusing: " << Err();
  }
  EXPECT_EQ(std::filesystem::file_size(card), cardSize);
  ASSERT_EQ(Run("info"), 0);
  EXPECT_TRUE(OutHas("slot 1 length 6 start 0")) << Out();
}

// No command writes its output onto the card image of the run, a card image of the settings or a
// file another program holds as a card, whether it opens a card or not; and each asks before it
// replaces any other file (--yes answers).
TEST_F(ClipCli, EveryCommandThatWritesAFileRefusesCardImagesAndAsksBeforeReplacing) {
  std::string clip = MakeDvClip();
  std::string avi = MakeType2Avi();
  ASSERT_EQ(Run("write-clip 1 '" + clip + "'"), 0) << Err();
  std::string video = m_Folder.File("video.mp4");
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=320x240:rate=25 -t 0.2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p '" +
                     video + "'"));
  std::string picture = m_Folder.File("hand.bmp");
  ASSERT_EQ(RunCommand("convert -size 720x576 xc:red BMP3:'" + picture + "'"), 0);
  ASSERT_EQ(Run("encode-picture '" + picture + "' " + Quoted("record")), 0) << Err();
  // Image2 of the settings, and a file this test process holds as a card.
  ASSERT_TRUE(CreateSparseImage(m_Folder.File("second.img"), ONE_GIB));
  WriteWholeFile(m_Folder.File("cli.ini"), "[Cards]\nImage2=" + m_Folder.File("second.img") + "\n");
  ASSERT_TRUE(CreateSparseImage(m_Folder.File("held.img"), ONE_GIB));
  std::unique_ptr<IBlockDevice> holder;
  ASSERT_EQ(OpenCardDevice(m_Folder.File("held.img"), true, holder), OPEN_OK);
  WriteWholeFile(m_Folder.File("plain.out"), "kept");

  const std::vector<std::string> commands = {
      "decode-frame '" + clip + "' 0 OUT",
      "open-clip '" + clip + "' --preview OUT",
      "open-clip '" + video + "' --convert OUT",
      "open-clip '" + avi + "' --convert OUT",
      "write-clip 2 '" + video + "' --convert OUT",
      "read-clip 1 OUT",
      "read-clock OUT",
      "thumbnail 1 OUT",
      "title-frame 1 OUT",
      "clock-preview OUT",
      "save-card OUT",
      "make-image OUT 1G",
      "load-picture '" + picture + "' OUT",
      "encode-picture '" + picture + "' OUT",
      "decode-record " + Quoted("record") + " OUT",
  };
  auto aimed = [](std::string command, const std::string& target) {
    return command.replace(command.find("OUT"), 3, "'" + target + "'");
  };
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    for (const char* target : {"card.img", "second.img", "held.img"}) {
      SCOPED_TRACE(target);
      std::uint64_t size = std::filesystem::file_size(m_Folder.File(target));
      EXPECT_EQ(Run(aimed(command, m_Folder.File(target)) + " --yes"), 1) << Err();
      EXPECT_TRUE(ErrHas("It is a memory card or a card image, or it holds a disk in use.")) << Err();
      EXPECT_EQ(std::filesystem::file_size(m_Folder.File(target)), size);
    }
    // Any other file: asked, and without a terminal or --yes the answer is No.
    EXPECT_EQ(Run(aimed(command, m_Folder.File("plain.out"))), 1) << Err();
    EXPECT_TRUE(ErrHas("plain.out' exists. Replace it? [no: use --yes]")) << Err();
    EXPECT_EQ(ReadWholeFile(m_Folder.File("plain.out")), "kept");
  }
  // --yes lets it be replaced.
  EXPECT_EQ(Run(aimed(commands[0], m_Folder.File("plain.out")) + " --yes"), 0) << Err();
  EXPECT_NE(ReadWholeFile(m_Folder.File("plain.out")), "kept");
  EXPECT_TRUE(ErrHas("plain.out' exists. Replace it? [yes]")) << Err();
}

// On a terminal the progress bar is redrawn in place; the message after it starts a line of its own.
TEST_F(ClipCli, MessageAfterTheProgressBarStartsItsOwnLine) {
  std::string clip = MakeDvClip();
  std::string command = "LC_ALL=C '" + CLI_PROGRAM + "' --settings " + Quoted("cli.ini") + " --image " +
                        Quoted("card.img") + " write-clip 1 '" + clip + "'";
  // script gives the program a terminal for its output.
  ASSERT_EQ(RunCommand("script -qec \"" + command + "\" /dev/null </dev/null >" + Quoted("tty.txt")), 0);
  std::string shown = ReadWholeFile(m_Folder.File("tty.txt"));
  std::size_t message = shown.find("Write completed.");
  ASSERT_NE(message, std::string::npos) << shown;
  EXPECT_NE(shown.find("100 %"), std::string::npos) << shown;
  ASSERT_GT(message, 0u);
  EXPECT_EQ(shown[message - 1], '\n') << shown;
}

// The card is held by another program (this test process, through the same opening code): every run
// is refused at once with the message in its language and leaves the image as it was.
TEST_F(ClipCli, ACardHeldByAnotherProgramIsRefusedAndUntouched) {
  std::string clip = MakeDvClip();
  std::string image = m_Folder.File("card.img");
  std::string before = ReadFileRange(image, 0, 64 * 1024) + ReadFileRange(image, ClusterOffset(0), CLUSTER_SIZE);
  std::unique_ptr<IBlockDevice> held;
  ASSERT_EQ(OpenCardDevice(image, true, held), OPEN_OK);
  struct Case {
    std::string arguments;
    int language;
  };
  for (const Case& c : std::vector<Case>{{"write-clip 1 '" + clip + "'", 0}, {"--lang ru format --yes", 1},
                                         {"info", 0}}) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(Run(c.arguments), 1);
    EXPECT_TRUE(ErrHas(CTexts(c.language).LoadText(10080) + "\n")) << Err();
    EXPECT_FALSE(ErrHas("vintrel-cli:")) << Err();  // nothing else said or done
  }
  EXPECT_EQ(ReadFileRange(image, 0, 64 * 1024) + ReadFileRange(image, ClusterOffset(0), CLUSTER_SIZE), before);
  held.reset();
  ASSERT_EQ(Run("write-clip 1 '" + clip + "'"), 0) << Err();
}


// A termination request or a hang-up in the middle of a compaction is Abort: the clip being moved
// onto its own clusters finishes its move, and nothing on the card is lost.
TEST_F(ClipCli, TerminationDuringACompactionLosesNothing) {
  // 200 clusters. Slot 1 (6 clusters) at 0, slot 2 (101) behind it; with slot 1 deleted the largest
  // gap is 93 clusters and 99 are free: the new clip of 98 moves slot 2 down by 6, onto itself.
  std::filesystem::remove(m_Folder.File("card.img"));
  ASSERT_TRUE(CreateSparseImage(m_Folder.File("card.img"), (DATA_AREA_SECTOR + 200ull * CLUSTER_SECTORS) * SECTOR_SIZE));
  std::string small = MakeDvClip("small.dv");
  std::string big = m_Folder.File("big.dv");
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -ac 2 -t 4 "
                     "-target pal-dv '" + big + "'"));
  ASSERT_EQ(std::filesystem::file_size(big), 100 * FRAME_SIZE);
  std::string part = m_Folder.File("part.dv");
  WriteWholeFile(part, ReadWholeFile(big).substr(0, 97 * FRAME_SIZE));
  WriteWholeFile(m_Folder.File("cli.ini"), "[Debug]\nLog=1\n");  // the log shows when the compaction starts
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
    ASSERT_EQ(Run("format --yes"), 0) << Err();
    ASSERT_EQ(Run("write-clip 1 '" + small + "'"), 0) << Err();
    ASSERT_EQ(Run("write-clip 2 '" + big + "'"), 0) << Err();
    ASSERT_EQ(Run("delete 1 --yes"), 0) << Err();
    std::filesystem::remove(m_Folder.File("cli.log"));
    pid_t pid = StartShell("export LC_ALL=C; exec '" + CLI_PROGRAM + "' --settings " + Quoted("cli.ini") +
                           " --image " + Quoted("card.img") + " write-clip 3 '" + part + "' </dev/null >" +
                           Quoted("out.txt") + " 2>" + Quoted("err.txt"));
    ASSERT_GT(pid, 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ReadWholeFile(m_Folder.File("cli.log")).find("do defrag...") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(pid, signal);
    EXPECT_EQ(WaitForExit(pid), 1) << Err();
    std::string log = ReadWholeFile(m_Folder.File("cli.log"));
    EXPECT_NE(log.find("write FAT: 1"), std::string::npos) << "the moved clip is committed";
    EXPECT_EQ(log.find("trying to read frame 97"), std::string::npos) << "stopped before the copy ended";

    std::string back = m_Folder.File("back.dv");
    ASSERT_EQ(Run("--yes read-clip 2 '" + back + "'"), 0) << Err();
    EXPECT_TRUE(ReadWholeFile(back) == ReadWholeFile(big)) << "slot 2 lost frames";
    ASSERT_EQ(Run("info"), 0) << Err();
    EXPECT_TRUE(OutHas("slot 3 length 0 ")) << Out();
  }
}

// --verify reads back what the write put on the card; verify compares a slot's frames with a file,
// from the card itself, so a cluster that changed on the card is named.
TEST_F(ClipCli, VerifyReadsTheCardBackAndNamesTheClusterThatDiffers) {
  std::string clip = MakeDvClip();
  ASSERT_EQ(Run("write-clip 2 '" + clip + "' --verify"), 0) << Err();
  EXPECT_TRUE(ErrHas("Verified: the card returned what was written.\nWrite completed.")) << Err();
  ASSERT_EQ(Run("verify 2 '" + clip + "'"), 0) << Err();
  EXPECT_TRUE(ErrHas("The clip at slot 02 is the same as the file.")) << Err();

  EXPECT_EQ(Run("verify 3 '" + clip + "'"), 1);
  EXPECT_TRUE(ErrHas("slot 3 is empty")) << Err();
  std::string longer = m_Folder.File("longer.dv");
  WriteWholeFile(longer, ReadWholeFile(clip) + ReadWholeFile(clip));
  EXPECT_EQ(Run("verify 2 '" + longer + "'"), 1);
  EXPECT_TRUE(ErrHas("The clip at slot 02 has 5 frames, the file 10.")) << Err();

  // Frame 2 lies in cluster 3 (the title frame is cluster 0).
  std::fstream image(m_Folder.File("card.img"), std::ios::in | std::ios::out | std::ios::binary);
  image.seekg(static_cast<std::streamoff>(ClusterOffset(3)) + 1000);
  char byte = static_cast<char>(image.get() ^ 0x01);
  image.seekp(static_cast<std::streamoff>(ClusterOffset(3)) + 1000);
  image.put(byte);
  image.close();
  EXPECT_EQ(Run("verify 2 '" + clip + "'"), 1);
  EXPECT_TRUE(ErrHas("The card returned different data at cluster 3: the card may be faulty or smaller than it "
                     "claims.")) << Err();
}

namespace {
int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}
}  // namespace

// The player is PAL: NTSC DV is no clip, but it converts like any other video.
TEST_F(ClipCli, NtscClipsAreRefusedAsClipsAndConverted) {
  std::string source = "-f lavfi -i testsrc=size=720x480:rate=30000/1001 -f lavfi -i sine=sample_rate=48000 ";
  std::string video = "-c:v dvvideo -pix_fmt yuv411p -frames:v 6 ";
  // Six 525/60 frames are as long as five 625/50 ones: only the frames' own header tells them apart.
  ASSERT_TRUE(Ffmpeg(source + video + "-an -f dv " + Quoted("ntsc.dv")));
  ASSERT_EQ(std::filesystem::file_size(m_Folder.File("ntsc.dv")), 5 * FRAME_SIZE);
  ASSERT_TRUE(Ffmpeg(source + video + "-c:a pcm_s16le -ac 2 -vtag dvsd " + Quoted("ntsc.avi")));
  for (const char* name : {"ntsc.dv", "ntsc.avi"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Run("write-clip 1 " + Quoted(name) + " --yes"), 1);
    EXPECT_FALSE(ErrHas("Write completed.")) << Err();
    EXPECT_TRUE(ErrHas("add --convert OUT.dv")) << Err();
    EXPECT_FALSE(ErrHas("convert file to DV format")) << Err();
    ASSERT_EQ(Run("open-clip " + Quoted(name) + " --convert " + Quoted("converted.dv") + " --yes"), 0) << Err();
    EXPECT_TRUE(OutHas("frames 5\n")) << Out();
    std::string frame = ReadFileRange(m_Folder.File("converted.dv"), 0, DIF_BLOCK_SIZE);
    EXPECT_FALSE(Is525LineHeader(reinterpret_cast<const std::uint8_t*>(frame.data())));
  }
  ASSERT_EQ(Run("info"), 0);
  EXPECT_TRUE(OutHas("slot 1 length 0")) << Out();
}

TEST_F(ClipCli, NamedPipesAreRefusedWithoutBlocking) {
  for (const char* name : {"pipe.dv", "pipe.avi", "pipe.tga", "pipe.bmp", "pipe.clk"}) {
    ASSERT_EQ(::mkfifo(m_Folder.File(name).c_str(), 0600), 0) << name;
  }
  struct Case {
    std::string arguments;
    const char* message;
  } cases[] = {
      {"open-clip " + Quoted("pipe.dv"), "Can't open file:"},
      {"open-clip " + Quoted("pipe.avi"), "Can't open file:"},
      {"decode-frame " + Quoted("pipe.dv") + " 0 " + Quoted("x.png"), "cannot open"},
      {"load-picture " + Quoted("pipe.tga") + " " + Quoted("x.png"), "Error opening file:"},
      {"load-picture " + Quoted("pipe.bmp") + " " + Quoted("x.png"), "Error opening file:"},
      {"write-clock " + Quoted("pipe.clk") + " --yes", "Error opening file:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // A reader that blocked on the pipe would be ended by timeout with status 124.
    EXPECT_EQ(RunBare("10 '" + CLI_PROGRAM + "' --settings " + Quoted("cli.ini") + " --image " + Quoted("card.img") +
                          " " + c.arguments,
                      "timeout"),
              1);
    EXPECT_TRUE(ErrHas(c.message)) << Err();
  }
}

TEST_F(ClipCli, ConvertingOntoTheSourceAsksOnce) {
  std::string avi = MakeType2Avi();
  std::string before = ReadWholeFile(avi);
  EXPECT_EQ(Run("open-clip '" + avi + "' --convert '" + avi + "' --yes"), 1);
  EXPECT_EQ(Count(Err(), "Do you want to convert file to DV format?"), 1) << Err();
  EXPECT_TRUE(ReadWholeFile(avi) == before);
}

TEST_F(ClipCli, UnreadableFrameIsToldApartFromAMissingOne) {
  std::string raw = ReadWholeFile(MakeDvClip());
  std::vector<std::string> frames;
  for (std::size_t at = 0; at < raw.size(); at += FRAME_SIZE) frames.push_back(raw.substr(at, FRAME_SIZE));
  frames[2].resize(1000);  // its chunk is not a whole frame
  WriteWholeFile(m_Folder.File("short.avi"), BuildType1Avi(frames));
  EXPECT_EQ(Run("decode-frame " + Quoted("short.avi") + " 2 " + Quoted("x.png")), 1);
  EXPECT_TRUE(ErrHas("frame 2 of '" + m_Folder.File("short.avi") + "' could not be read")) << Err();
  EXPECT_EQ(Run("decode-frame " + Quoted("short.avi") + " 5 " + Quoted("x.png")), 1);
  EXPECT_TRUE(ErrHas("has no frame 5 (it has 5)")) << Err();
  EXPECT_EQ(Run("decode-frame " + Quoted("short.avi") + " 1 " + Quoted("x.png")), 0) << Err();
}

TEST_F(ClipCli, NoKillLeavesATemporaryFileBehind) {
  std::string clip = MakeDvClip();
  std::filesystem::create_directory(m_Folder.File("tmp"));
  // Killed at moments spread over its short life, and at once when a file shows in the temp folder.
  WriteWholeFile(m_Folder.File("kill.sh"),
                 "shopt -s nullglob\n"
                 "for limit in 0 30 100 300 1000 3000 10000; do\n"
                 "  TMPDIR=" + Quoted("tmp") + " '" + CLI_PROGRAM + "' decode-frame '" + clip + "' 2 " + Quoted("x.png") +
                     " 2>/dev/null &\n"
                 "  pid=$!\n"
                 "  for ((i = 0; i < limit; i++)); do\n"
                 "    files=(" + Quoted("tmp") + "/*); ((${#files[@]})) && break\n"
                 "  done\n"
                 "  kill -9 $pid 2>/dev/null; wait $pid\n"
                 "done\n");
  RunCommand("bash " + Quoted("kill.sh"));
  EXPECT_TRUE(std::filesystem::is_empty(m_Folder.File("tmp")));
}
