// Cards for the recovery tests, built with the real operations and the real media and display layers:
// clips made by ffmpeg (each its own picture source and time code) written, deleted, moved and
// compacted on a sparse image, whose directory the tests then damage.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "card/CDisk.h"
#include "display/DisplayLayer.h"
#include "media/MediaLayer.h"
#include "ops/CCardSession.h"
#include "ops/ClipReading.h"
#include "ops/ClipWriting.h"
#include "ops/ITextPainter.h"
#include "support/CMemoryDevice.h"
#include "support/CScriptedHost.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "video/DvFrame.h"
#include "video/IFrameCodec.h"

// Raw DV from an ffmpeg test source with silent audio (so every frame passes the DV frame test),
// starting at the given time code.
inline bool MakeRecoveryClip(const std::string& source, int frames, const std::string& timeCode, const std::string& path) {
  std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i '" + source +
                        "=size=720x576:rate=25' -f lavfi -i anullsrc=r=48000:cl=stereo -t " +
                        std::to_string(frames * 40) + "ms -timecode " + timeCode + " -target pal-dv '" + path + "'";
  return RunCommand(command) == 0 &&
         std::filesystem::file_size(path) == static_cast<std::uint64_t>(frames) * FRAME_SIZE;
}

class RecoveryCardTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_Media.Provide(m_Services);
    m_Display.Provide(m_Services);
    ASSERT_TRUE(m_Media.Codec().IsDirectX8Present()) << "the media layer cannot decode and encode DV here";
  }
  void TearDown() override {
    m_Session.m_Clip.Close();
    m_Session.m_Disk.Close();
  }

  // A formatted card of the given number of data clusters.
  void OpenCard(std::int32_t clusters) {
    m_Image = m_Dir.File("card.img");
    ASSERT_TRUE(CreateSparseImage(m_Image, (DATA_AREA_SECTOR + static_cast<std::uint64_t>(clusters) * CLUSTER_SECTORS) *
                                               SECTOR_SIZE));
    ASSERT_EQ(m_Session.m_Disk.OpenDevice(OpenImageDevice(m_Image), 0), OPEN_OK);
    m_Session.m_Disk.Format();
    ASSERT_TRUE(m_Session.m_Disk.WriteFAT());
    ASSERT_TRUE(m_Session.m_Disk.WriteBlankFrame());
  }

  // A clip file named name.dv; time codes of different clips lie hours apart.
  std::string Clip(const std::string& name, const std::string& source, int frames, int hour) {
    std::string path = m_Dir.File(name + ".dv");
    char timeCode[16];
    std::snprintf(timeCode, sizeof timeCode, "%02d:00:00:00", hour);
    EXPECT_TRUE(MakeRecoveryClip(source, frames, timeCode, path)) << name;
    return path;
  }

  // Writes a clip file into slot with the real clip writing (compacting the card when it must).
  void Write(int slot, const std::string& path) {
    m_Session.m_ClipPath = path;
    ASSERT_EQ(m_Session.m_Clip.Open(path, true), 0);
    m_Host.m_SelectedSlot = slot;
    m_Host.m_Answers.assign(4, ID_YES);
    OnWriteClip(m_Session);
    ASSERT_EQ(m_Host.m_Messages.back(), 10039) << "the write of " << path << " did not complete";
    m_Files[slot] = path;
  }
  void Delete(int slot) {
    ASSERT_TRUE(DeleteSlot(m_Session, slot, true));
    m_Files.erase(slot);
  }
  void Move(int from, int to) {
    MoveSlot(m_Session, from, to);
    std::swap(m_Files[from], m_Files[to]);
    if (m_Files[from].empty()) m_Files.erase(from);
  }

  // The sector as it is on the card, and written over.
  std::vector<std::uint8_t> DirectorySector() {
    std::string sector = ReadFileRange(m_Image, 0, SECTOR_SIZE);
    return {sector.begin(), sector.end()};
  }
  void WriteSector(const std::vector<std::uint8_t>& sector) {
    IBlockDevice* device = m_Session.m_Disk.GetDevice();
    std::size_t moved = 0;
    int error = 0;
    ASSERT_TRUE(device->Seek(0));
    ASSERT_TRUE(device->Write(sector.data(), SECTOR_SIZE, moved, error));
    ASSERT_TRUE(device->Flush());
    m_Session.m_Disk.m_DirectoryValid = false;
  }

  // Every frame of the clip at start, length on the card against its file, byte for byte.
  ::testing::AssertionResult FramesMatchFile(std::int32_t start, std::int32_t length, const std::string& path) {
    std::string file = ReadWholeFile(path);
    if (file.size() != static_cast<std::size_t>(length - 1) * FRAME_SIZE) {
      return ::testing::AssertionFailure() << path << " holds " << file.size() / FRAME_SIZE << " frames, not "
                                           << length - 1;
    }
    std::vector<std::uint8_t> cluster(CLUSTER_SIZE);
    for (std::int32_t i = 0; i + 1 < length; ++i) {
      if (!m_Session.m_Disk.ReadCluster(start + 1 + i, cluster.data())) return ::testing::AssertionFailure() << "read";
      if (std::memcmp(cluster.data(), file.data() + static_cast<std::size_t>(i) * FRAME_SIZE, FRAME_SIZE) != 0) {
        return ::testing::AssertionFailure() << "frame " << i << " of " << path << " differs";
      }
    }
    return ::testing::AssertionSuccess();
  }

  CTempDir m_Dir;
  CScriptedHost m_Host;
  CTestFiles m_FileSystem;
  CMediaLayer m_Media{m_FileSystem.files};
  CDisplayLayer m_Display;
  CServices m_Services{m_FileSystem.files};
  CCardSession m_Session{m_Host, nullptr, m_Services};
  std::string m_Image;
  std::map<int, std::string> m_Files;  // the clip file of every used slot
};
