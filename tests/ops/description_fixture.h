// Shared set-up of the description tests: the clip tests' card and fake codec, clip files whose frames
// carry a mark of their own, clips put on the card with exactly those frames, and a description file
// beside them read through the real TOML reader.
#pragma once
#include "app/Texts.h"
#include "clip_fixture.h"
#include "ops/DescriptionApply.h"
#include "toml/CTomlDescriptionReader.h"

class DescriptionCardTest : public ClipCardTest {
protected:
  void SetUp() override {
    ClipCardTest::SetUp();
    m_Services.texts.SetLanguage(0);
    m_Services.descriptionReader = &m_Reader;
    m_Services.cacheFolder = m_Dir.File("cache");
    m_Services.clockThreads = 2;
  }

  // The bases of the tests' frame marks (a frame's mark is base | its index).
  static constexpr std::uint32_t A = 0xA0000000, B = 0xB0000000, C = 0xC1000000, D = 0xD0000000, E = 0xE0000000;

  // A 200-cluster card with A (5 frames) in slot 1, B (5) in slot 2 and C (4, looped) in slot 3, and
  // the files a.dv, b.dv and d.dv (6 frames of D, on no card) beside it.
  void OpenCardWithThreeClips() {
    OpenCard(200);
    PutClip(1, 0, A, 5);
    PutClip(2, 10, B, 5);
    PutClip(3, 20, C, 4, true);
    MakeClipFile("a.dv", 5, A);
    MakeClipFile("b.dv", 5, B);
    MakeClipFile("d.dv", 6, D);
  }

  // The frames of MakeClipFile(name, frames, base) as slot's clip at start, after a title cluster.
  void PutClip(int slot, std::int32_t start, std::uint32_t base, int frames, bool loop = false) {
    WriteMarkedCluster(start, CFakeFrameCodec::TITLE_MARK);
    for (int i = 0; i < frames; ++i) WriteMarkedCluster(start + 1 + i, base | static_cast<std::uint32_t>(i));
    SlotInfo& info = m_Session.m_Disk.m_Slots[static_cast<std::size_t>(slot)];
    info.start = start;
    info.length = frames + 1;
    info.loop = loop ? 1 : 0;
    ASSERT_TRUE(m_Session.m_Disk.WriteFAT());
    m_Writes->clear();
  }
  void Describe(const std::string& text) { WriteWholeFile(m_Dir.File("card.toml"), text); }
  bool Prepare() { return PrepareDescription(m_Session, m_Dir.File("card.toml"), m_Prepared); }
  SlotChange Change(int slot) const { return m_Prepared.plan.steps[static_cast<std::size_t>(slot)].change; }
  std::uint64_t BytesWritten() const {
    std::uint64_t bytes = 0;
    for (const RecordedWrite& write : *m_Writes) bytes += write.bytes.size();
    return bytes;
  }
  // The last message shown, as the user read it.
  std::string LastMessage() const { return m_Host.m_MessageTexts.empty() ? "" : m_Host.m_MessageTexts.back(); }

  CTomlDescriptionReader m_Reader;
  PreparedDescription m_Prepared;
};
