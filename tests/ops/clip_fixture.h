// Shared set-up of the clip operation tests: a made-up card of a chosen number of clusters on a sparse
// image or in memory (with fault injection and a record of every write), a scripted host, a fake frame codec and
// raw clip files whose frames carry their index.
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/ByteOrder.h"
#include "clock/CPicture.h"
#include "ops/CCardSession.h"
#include "ops/CServices.h"
#include "support/CMemoryDevice.h"
#include "support/CRecordingDevice.h"
#include "support/CScriptedHost.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "video/DvFrame.h"
#include "video/IFrameCodec.h"

// Decodes a frame into pixels that carry the frame's first four bytes; encodes by keeping a copy of
// the picture and writing TITLE_MARK and the source's mark into the frame.
class CFakeFrameCodec : public IFrameCodec {
public:
  static constexpr std::uint32_t TITLE_MARK = 0x7171E000;
  int m_DecodeResult = MEDIA_DONE;
  int m_EncodeResult = MEDIA_DONE;
  std::uint32_t m_LastDecodedMark = 0;
  CPicture m_LastEncoded;

  bool IsDirectX8Present() override { return true; }
  int DecodeDvFrame(const std::uint8_t* frame, std::uint32_t* pixels) override {
    if (m_DecodeResult != MEDIA_DONE) return m_DecodeResult;
    m_LastDecodedMark = ReadLittle32(frame);
    std::uint32_t grey = 0x00404040u;
    for (std::size_t i = 0; i < static_cast<std::size_t>(DV_WIDTH) * DV_HEIGHT; ++i) pixels[i] = grey;
    pixels[0] = m_LastDecodedMark & 0x00FFFFFFu;
    return MEDIA_DONE;
  }
  int EncodeDvFrame(const std::uint32_t* pixels, std::uint8_t* frame) override {
    if (m_EncodeResult != MEDIA_DONE) return m_EncodeResult;
    m_LastEncoded.Create(DV_WIDTH, DV_HEIGHT);
    std::memcpy(m_LastEncoded.GetBits(), pixels, static_cast<std::size_t>(DV_WIDTH) * DV_HEIGHT * 4);
    std::memset(frame, 0, FRAME_SIZE);
    WriteLittle32(frame, TITLE_MARK);
    WriteLittle32(frame + 4, m_LastDecodedMark);
    return MEDIA_DONE;
  }
  int ConvertAviToDv(const std::string&, const std::string&, int) override { return MEDIA_GRAPH_FAILED; }
};

// Records every text it is asked to draw.
class CRecordingPainter : public ITextPainter {
public:
  struct Drawn {
    std::string text;
    int size, x, y, alignment;
  };
  std::vector<Drawn> m_Drawn;
  void DrawOutlinedText(CPicture&, const std::string& face, int size, int x, int y, int alignment,
                        std::uint32_t textColour, std::uint32_t outlineColour, const std::string& text) override {
    EXPECT_EQ(face, "Arial");
    EXPECT_EQ(textColour, 0xFFFFFFu);
    EXPECT_EQ(outlineColour, 0u);
    m_Drawn.push_back({text, size, x, y, alignment});
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Drawn& drawn : m_Drawn) texts.push_back(drawn.text);
    return texts;
  }
};

// A frame whose first four bytes say which frame it is, passing the DV frame test.
inline std::vector<std::uint8_t> MarkedFrame(std::uint32_t mark) {
  std::vector<std::uint8_t> frame(FRAME_SIZE, 0x11);
  WriteLittle32(frame.data(), mark);
  frame[4320] = 0x70;
  frame[4323] = 0x50;
  return frame;
}
constexpr std::uint32_t FILE_FRAME_MARK = 0xF0000000;  // | frame index
constexpr std::uint32_t CARD_FRAME_MARK = 0xC0000000;  // | cluster number

class ClipCardTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_Services.codec = &m_Codec;
    m_Services.painter = &m_Painter;
  }

  // Where a test card lives: a sparse image file, or memory for the sweeps that repeat an operation
  // hundreds of times (the same card code runs on both; memory needs no disk syncs).
  enum class Medium { IMAGE_FILE, MEMORY };

  // A formatted card with the given number of data clusters.
  void OpenCard(std::int32_t clusters, Medium medium = Medium::IMAGE_FILE) {
    std::uint64_t bytes = (DATA_AREA_SECTOR + static_cast<std::uint64_t>(clusters) * CLUSTER_SECTORS) * SECTOR_SIZE;
    m_Medium = medium;
    std::unique_ptr<IBlockDevice> device;
    if (medium == Medium::MEMORY) {
      m_Memory = std::make_unique<CMemoryDevice>(bytes);
      device = m_Memory->Share();
    } else {
      ASSERT_TRUE(CreateSparseImage(m_Dir.File("card.img"), bytes));
      device = OpenImageDevice(m_Dir.File("card.img"));
    }
    auto recording = std::make_unique<CRecordingDevice>(std::move(device));
    m_Writes = recording->SharedWrites();
    auto faulty = std::make_unique<CFaultyDevice>(std::move(recording));
    m_Faulty = faulty.get();
    ASSERT_EQ(m_Session.m_Disk.OpenDevice(std::move(faulty), 0), OPEN_OK);
    ASSERT_EQ(m_Session.m_Disk.m_TotalClusters, clusters);
    m_Session.m_Disk.Format();
    ASSERT_TRUE(m_Session.m_Disk.WriteFAT());
    m_Writes->clear();
  }

  // The card as a second opener finds it, past the session's device and its faults.
  std::unique_ptr<IBlockDevice> ReopenCard() {
    if (m_Medium == Medium::MEMORY) return m_Memory->Share();
    return OpenImageDevice(m_Dir.File("card.img"));
  }

  // Puts a clip of length clusters at start into slot; every cluster carries CARD_FRAME_MARK | cluster.
  void PlaceClip(int slot, std::int32_t start, std::int32_t length) {
    for (std::int32_t c = start; c < start + length; ++c) WriteMarkedCluster(c, CARD_FRAME_MARK | c);
    SlotInfo& info = m_Session.m_Disk.m_Slots[static_cast<std::size_t>(slot)];
    info.start = start;
    info.length = length;
    ASSERT_TRUE(m_Session.m_Disk.WriteFAT());
    m_Writes->clear();
  }

  void WriteMarkedCluster(std::int32_t cluster, std::uint32_t mark) {
    std::vector<std::uint8_t> buffer(CLUSTER_SIZE, 0);
    std::vector<std::uint8_t> frame = MarkedFrame(mark);
    std::memcpy(buffer.data(), frame.data(), FRAME_SIZE);
    ASSERT_TRUE(m_Session.m_Disk.WriteCluster(cluster, buffer.data()));
  }

  std::uint32_t ClusterMark(std::int32_t cluster) {
    std::vector<std::uint8_t> buffer(CLUSTER_SIZE);
    EXPECT_TRUE(m_Session.m_Disk.ReadCluster(cluster, buffer.data()));
    return ReadLittle32(buffer.data());
  }
  std::vector<std::uint8_t> ReadClusterBytes(std::int32_t cluster) {
    std::vector<std::uint8_t> buffer(CLUSTER_SIZE);
    EXPECT_TRUE(m_Session.m_Disk.ReadCluster(cluster, buffer.data()));
    return buffer;
  }

  // A raw DV file of frames frames marked first, first + 1, ...
  std::string MakeClipFile(const std::string& name, int frames, std::uint32_t first = FILE_FRAME_MARK) {
    std::string path = m_Dir.File(name);
    std::string bytes;
    for (int i = 0; i < frames; ++i) {
      std::vector<std::uint8_t> frame = MarkedFrame(first + static_cast<std::uint32_t>(i));
      bytes.append(reinterpret_cast<const char*>(frame.data()), frame.size());
    }
    WriteWholeFile(path, bytes);
    return path;
  }
  // A raw DV file of frames frames (FILE_FRAME_MARK | index), opened as the current clip.
  void OpenClip(const std::string& name, int frames) {
    m_Session.m_ClipPath = MakeClipFile(name, frames);
    ASSERT_EQ(m_Session.m_Clip.Open(m_Session.m_ClipPath, true), 0);
  }

  // The directory as the card holds it.
  std::vector<SlotInfo> CardSlots() {
    CDisk& disk = m_Session.m_Disk;
    std::vector<SlotInfo> memory = disk.m_Slots;
    EXPECT_TRUE(disk.ReadFAT());
    std::vector<SlotInfo> card = disk.m_Slots;
    disk.m_Slots = memory;
    disk.UpdateFree();
    return card;
  }

  // Forgets recorded calls and scripted answers between the cases of a table.
  void ResetHost() {
    m_Host.m_Calls.clear();
    m_Host.m_Messages.clear();
    m_Host.m_MessageTexts.clear();
    m_Host.m_Percents.clear();
    m_Host.m_Answers.clear();
    m_Host.m_Files.clear();
    m_Host.m_Pumps = 0;
    m_Host.m_AbortAfterPumps = -1;
    m_Host.m_OnAbort = nullptr;
  }

  // Index of the first recorded write at offset (-1 when none).
  int FirstWriteAt(std::uint64_t offset) {
    for (std::size_t i = 0; i < m_Writes->size(); ++i) {
      if ((*m_Writes)[i].offset == offset) return static_cast<int>(i);
    }
    return -1;
  }

  CTempDir m_Dir;
  CScriptedHost m_Host;
  CTestFiles m_FileSystem;
  CServices m_Services{m_FileSystem.files};
  CCardSession m_Session{m_Host, nullptr, m_Services};
  CFakeFrameCodec m_Codec;
  CRecordingPainter m_Painter;
  CFaultyDevice* m_Faulty = nullptr;
  std::shared_ptr<std::vector<RecordedWrite>> m_Writes;
  Medium m_Medium = Medium::IMAGE_FILE;
  std::unique_ptr<CMemoryDevice> m_Memory;  // the card's bytes when it lives in memory
};
