// Power cuts during every operation that changes the card: the card is rebuilt as it would be after
// each prefix of the operation's writes, and its directory and clips are checked there.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "card/Directory.h"
#include "clip_fixture.h"
#include "ops/CardDiscovery.h"
#include "ops/CompactionResume.h"
#include "ops/ClipReading.h"
#include "ops/ClipWriting.h"
#include "ops/SlotViews.h"
#include "support/CMemoryJournalStore.h"

namespace {
constexpr std::int32_t CARD_CLUSTERS = 40;
constexpr int NEW_CLIP = 9;  // the clip an operation writes from a file

// Frame f of clip c carries CLIP_MARK | c << 16 | f in bytes no operation changes.
constexpr std::uint32_t CLIP_MARK = 0xC0000000;
std::uint32_t FrameMark(int clip, int frame) {
  return CLIP_MARK | static_cast<std::uint32_t>(clip) << 16 | static_cast<std::uint32_t>(frame);
}
int ClipOfMark(std::uint32_t mark) { return (mark & 0xF0000000) == CLIP_MARK ? static_cast<int>(mark >> 16 & 0xFFF) : -1; }

struct PlacedClip {
  int slot;
  std::int32_t start;
  std::int32_t length;  // clusters, title frame included
};

// What the prefixes of one operation's writes did to the card.
struct CutReport {
  int prefixes = 0;
  int invalidDirectory = 0;
  int lostMovingClip = 0;  // the cut fell inside that clip's own move onto overlapping clusters (title included)
  int lostOther = 0;       // any other clip missing or damaged: a fault in the order of writes
  int staleTitle = 0;      // a listed clip, not being moved, whose first cluster is not its own title frame
  std::vector<std::string> faults;
};

class PowerCut : public ClipCardTest {
protected:
  // A formatted card whose every write from the very first is recorded; a second, blank card of the
  // same size is the base the prefixes are laid over. Both in memory, or both sparse image files.
  void OpenRecordedCard(Medium medium = Medium::MEMORY) {
    std::uint64_t bytes = (DATA_AREA_SECTOR + static_cast<std::uint64_t>(CARD_CLUSTERS) * CLUSTER_SECTORS) * SECTOR_SIZE;
    std::unique_ptr<IBlockDevice> card;
    if (medium == Medium::MEMORY) {
      m_Base = std::make_unique<CMemoryDevice>(bytes);
      card = std::make_unique<CMemoryDevice>(bytes);
    } else {
      ASSERT_TRUE(CreateSparseImage(m_Dir.File("card.img"), bytes));
      ASSERT_TRUE(CreateSparseImage(m_Dir.File("blank.img"), bytes));
      m_Base = OpenImageDevice(m_Dir.File("blank.img"));
      card = OpenImageDevice(m_Dir.File("card.img"));
    }
    auto recording = std::make_unique<CRecordingDevice>(std::move(card));
    m_Writes = recording->SharedWrites();
    m_Flushes = recording->SharedFlushCount();
    ASSERT_EQ(m_Session.m_Disk.OpenDevice(std::move(recording), 0), OPEN_OK);
    m_Session.m_Disk.Format();
    ASSERT_TRUE(m_Session.m_Disk.WriteFAT());
    ASSERT_TRUE(m_Session.m_Disk.WriteBlankFrame());
  }

  // Clip c of length clusters in its slot: a title frame made the way the title code makes it (the
  // fake codec's mark, the middle frame's mark, a trailer) and frames marked with the clip.
  void Place(const PlacedClip& clip, int id) {
    std::vector<std::uint8_t> title(CLUSTER_SIZE, 0);
    WriteLittle32(title.data(), CFakeFrameCodec::TITLE_MARK);
    WriteLittle32(title.data() + 4, FrameMark(id, (clip.length - 1) / 2));
    ClipInfo info;
    info.magic = CLIP_INFO_MAGIC;
    info.SetName("clip" + std::to_string(id));
    WriteClipInfo(info, title.data() + CLIP_INFO_OFFSET);
    ASSERT_TRUE(m_Session.m_Disk.WriteCluster(clip.start, title.data()));
    for (int frame = 0; frame + 1 < clip.length; ++frame) WriteMarkedCluster(clip.start + 1 + frame, FrameMark(id, frame));
    SlotInfo& slot = m_Session.m_Disk.m_Slots[static_cast<std::size_t>(clip.slot)];
    slot.start = clip.start;
    slot.length = clip.length;
    slot.info = info;
    m_Frames[id] = clip.length - 1;
  }

  // The clips of the table; clip ids are their slot numbers.
  void PlaceAll(const std::vector<PlacedClip>& clips) {
    for (const PlacedClip& clip : clips) Place(clip, clip.slot);
    ASSERT_TRUE(m_Session.m_Disk.WriteFAT());
  }

  void OpenNewClip(int frames) {
    std::string bytes;
    for (int frame = 0; frame < frames; ++frame) {
      std::vector<std::uint8_t> marked = MarkedFrame(FrameMark(NEW_CLIP, frame));
      bytes.append(reinterpret_cast<const char*>(marked.data()), marked.size());
    }
    m_Session.m_ClipPath = m_Dir.File("new.dv");
    WriteWholeFile(m_Session.m_ClipPath, bytes);
    ASSERT_EQ(m_Session.m_Clip.Open(m_Session.m_ClipPath, true), 0);
    m_Frames[NEW_CLIP] = frames;
  }

  // Slot -> clip id as the directory and the clusters on the card say.
  std::map<int, int> ClipsBySlot() {
    std::map<int, int> clips;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
      const SlotInfo& info = m_Session.m_Disk.m_Slots[static_cast<std::size_t>(slot)];
      if (info.length > 1 && !m_Damaged.count(slot)) clips[slot] = ClipOfMark(ClusterMark(info.start + 1));
    }
    return clips;
  }

  // Runs the operation, then rebuilds the card after every prefix of its writes and checks it.
  CutReport RunAndCut(const std::function<void()>& operation) {
    std::size_t before = m_Writes->size();
    std::map<int, int> oldClips = ClipsBySlot();
    std::vector<SlotInfo> oldSlots = m_Session.m_Disk.m_Slots;
    operation();
    std::map<int, int> newClips = ClipsBySlot();
    CutReport report;
    for (std::size_t count = before; count <= m_Writes->size(); ++count) {
      CheckPrefix(count, oldClips, newClips, DirectoryBefore(count, oldSlots), DirectoryAfter(count), report);
    }
    return report;
  }

  // The directory last written before the first count writes (the old one when none was).
  std::vector<SlotInfo> DirectoryBefore(std::size_t count, const std::vector<SlotInfo>& oldSlots) {
    std::vector<SlotInfo> slots = oldSlots;
    for (std::size_t i = 0; i < count; ++i) DecodeIfDirectory((*m_Writes)[i], slots);
    return slots;
  }
  // The next directory the operation writes at or after write count (empty when none follows).
  std::vector<SlotInfo> DirectoryAfter(std::size_t count) {
    std::vector<SlotInfo> slots;
    for (std::size_t i = count; i < m_Writes->size() && slots.empty(); ++i) DecodeIfDirectory((*m_Writes)[i], slots);
    return slots;
  }
  static void DecodeIfDirectory(const RecordedWrite& write, std::vector<SlotInfo>& slots) {
    if (write.offset == 0 && write.bytes.size() == SECTOR_SIZE) {
      EXPECT_TRUE(DecodeDirectory(write.bytes.data(), CARD_CLUSTERS, slots)) << "a directory the card rejects was written";
    }
  }

  void CheckPrefix(std::size_t count, const std::map<int, int>& oldClips, const std::map<int, int>& newClips,
                   const std::vector<SlotInfo>& lastDirectory, const std::vector<SlotInfo>& nextDirectory,
                   CutReport& report) {
    ++report.prefixes;
    CDisk disk;
    ASSERT_EQ(disk.OpenDevice(std::make_unique<COverlayDevice>(*m_Base, *m_Writes, count), 0), OPEN_OK);
    if (!disk.ReadFAT()) {
      ++report.invalidDirectory;
      return;
    }
    std::set<int> listed;
    bool staleTitle = false;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
      const SlotInfo& info = disk.m_Slots[static_cast<std::size_t>(slot)];
      if (info.length == 0 || m_Damaged.count(slot)) continue;
      int clip = -1;
      bool intact = HoldsOwnFrames(disk, info, clip) && IsExpectedIn(slot, clip, oldClips, newClips);
      bool moving = !nextDirectory.empty() && nextDirectory[static_cast<std::size_t>(slot)].start != info.start &&
                    nextDirectory[static_cast<std::size_t>(slot)].length == info.length &&
                    lastDirectory[static_cast<std::size_t>(slot)].start == info.start;
      if (moving && !(intact && HoldsTitle(disk, info, clip))) {
        ++report.lostMovingClip;
        listed.insert(oldClips.count(slot) ? oldClips.at(slot) : -1);
      } else if (intact) {
        listed.insert(clip);
        if (!HoldsTitle(disk, info, clip)) staleTitle = true;
      } else {
        ++report.lostOther;
        report.faults.push_back("after write " + std::to_string(count) + ": slot " + std::to_string(slot) + " damaged");
      }
    }
    if (staleTitle) ++report.staleTitle;
    // A clip the operation keeps must stay listed at every moment.
    for (const auto& [slot, clip] : oldClips) {
      bool kept = false;
      for (const auto& entry : newClips) kept = kept || entry.second == clip;
      if (kept && !listed.count(clip)) {
        ++report.lostOther;
        report.faults.push_back("after write " + std::to_string(count) + ": clip " + std::to_string(clip) + " unlisted");
      }
    }
  }

  bool HoldsOwnFrames(CDisk& disk, const SlotInfo& info, int& clip) {
    std::vector<std::uint8_t> buffer(CLUSTER_SIZE);
    for (int frame = 0; frame + 1 < info.length; ++frame) {
      if (!disk.ReadCluster(info.start + 1 + frame, buffer.data())) return false;
      std::uint32_t mark = ReadLittle32(buffer.data());
      if (frame == 0) clip = ClipOfMark(mark);
      if (clip < 0 || mark != FrameMark(clip, frame)) return false;
    }
    return clip >= 0 && m_Frames[clip] == info.length - 1;
  }
  static bool IsExpectedIn(int slot, int clip, const std::map<int, int>& oldClips, const std::map<int, int>& newClips) {
    auto holds = [&](const std::map<int, int>& clips) { return clips.count(slot) && clips.at(slot) == clip; };
    return holds(oldClips) || holds(newClips);
  }
  bool HoldsTitle(CDisk& disk, const SlotInfo& info, int clip) {
    std::vector<std::uint8_t> buffer(CLUSTER_SIZE);
    if (!disk.ReadCluster(info.start, buffer.data())) return false;
    ClipInfo trailer = ReadClipInfoBytes(buffer.data() + CLIP_INFO_OFFSET);
    return ReadLittle32(buffer.data()) == CFakeFrameCodec::TITLE_MARK && ClipOfMark(ReadLittle32(buffer.data() + 4)) == clip &&
           trailer.IsValid();
  }

  // Every directory write has a flush between it and the data before it and after it, and the
  // operation ends flushed: with a write cache, only this order makes the prefixes above the truth.
  void ExpectDirectoryFenced(std::size_t before) {
    const std::vector<RecordedWrite>& writes = *m_Writes;
    for (std::size_t i = before; i < writes.size(); ++i) {
      if (writes[i].offset != 0) continue;
      if (i > before) {
        EXPECT_GT(writes[i].flushesBefore, writes[i - 1].flushesBefore) << "write " << i - before;
      }
      if (i + 1 < writes.size()) {
        EXPECT_GT(writes[i + 1].flushesBefore, writes[i].flushesBefore) << "write " << i - before;
      }
    }
    if (writes.size() > before) {
      EXPECT_GT(*m_Flushes, writes.back().flushesBefore) << "the last write is not flushed";
    }
  }

  // Entries of a damaged directory that list clusters of other clips: they hold no clip of their own.
  void ListDamaged(const std::vector<PlacedClip>& entries) {
    for (const PlacedClip& entry : entries) {
      SlotInfo& slot = m_Session.m_Disk.m_Slots[static_cast<std::size_t>(entry.slot)];
      slot.start = entry.start;
      slot.length = entry.length;
      m_Damaged.insert(entry.slot);
    }
    ASSERT_TRUE(m_Session.m_Disk.WriteFAT());
  }

  std::set<int> m_Damaged;
  std::unique_ptr<IBlockDevice> m_Base;
  std::shared_ptr<std::size_t> m_Flushes;
  std::map<int, int> m_Frames;  // clip id -> frames
};

// Gaps of 4, 3, 6 and 2 clusters; slot 2 and slot 3 move onto clusters they overlap, slot 4 does not.
const std::vector<PlacedClip> FRAGMENTED = {{1, 0, 6}, {2, 10, 12}, {3, 25, 4}, {4, 35, 3}};

struct Operation {
  const char* name;
  int newClipFrames;  // frames of the clip file opened first (0: none)
  std::function<void(CCardSession&, CScriptedHost&)> run;
  bool movesOverlapping;  // a clip's own move may be cut; nothing else may be lost
};

void Report(const char* name, const CutReport& report) {
  std::printf("power cut: %-34s %3d prefixes, %2d lose the clip being moved, %2d lose another clip, %2d show a stale "
              "title, %d invalid directory\n",
              name, report.prefixes, report.lostMovingClip, report.lostOther, report.staleTitle,
              report.invalidDirectory);
}

TEST_F(PowerCut, NoPrefixOfAnyOperationLosesAClipItKeeps) {
  const std::vector<Operation> operations = {
      // 15 clusters: every gap is smaller, all free space is needed
      {"write with compaction (empty slot)", 14,
       [](CCardSession& session, CScriptedHost& host) {
         host.m_SelectedSlot = 5;
         OnWriteClip(session);
       },
       true},
      {"write with compaction (replace)", 15,
       [](CCardSession& session, CScriptedHost& host) {
         host.m_SelectedSlot = 1;
         host.m_Answers.push_back(ID_YES);
         OnWriteClip(session);
       },
       true},
      {"write into a gap", 5,  // the 6-cluster gap at 29
       [](CCardSession& session, CScriptedHost& host) {
         host.m_SelectedSlot = 6;
         OnWriteClip(session);
       },
       false},
      {"delete", 0,
       [](CCardSession& session, CScriptedHost& host) {
         host.m_SelectedSlot = 2;
         host.m_Answers.push_back(ID_YES);
         OnDeleteClip(session);
       },
       false},
      {"move to an empty slot", 0, [](CCardSession& session, CScriptedHost&) { MoveSlot(session, 2, 6); }, false},
      {"swap", 0, [](CCardSession& session, CScriptedHost&) { MoveSlot(session, 2, 3); }, false},
      {"loop on", 0,
       [](CCardSession& session, CScriptedHost& host) {
         host.m_SelectedSlot = 3;
         OnLoopToggled(session, true);
       },
       false},
      {"format", 0,
       [](CCardSession& session, CScriptedHost& host) {
         host.m_Answers.push_back(ID_YES);
         OnFormat(session);
       },
       false},
  };
  for (const Operation& operation : operations) {
    SCOPED_TRACE(operation.name);
    m_Frames.clear();
    // The first on image files, the way a card image is written; the others in memory.
    OpenRecordedCard(&operation == &operations.front() ? Medium::IMAGE_FILE : Medium::MEMORY);
    PlaceAll(FRAGMENTED);
    ResetHost();
    if (operation.newClipFrames > 0) OpenNewClip(operation.newClipFrames);
    std::size_t before = m_Writes->size();
    CutReport report = RunAndCut([&] { operation.run(m_Session, m_Host); });
    Report(operation.name, report);

    EXPECT_EQ(report.invalidDirectory, 0);
    EXPECT_EQ(report.lostOther, 0) << ::testing::PrintToString(report.faults);
    EXPECT_EQ(report.staleTitle, 0) << "a clip listed before its title frame is written";
    if (!operation.movesOverlapping) {
      EXPECT_EQ(report.lostMovingClip, 0);
    }
    ExpectDirectoryFenced(before);
    m_Session.m_Disk.Close();
  }
}

// The figures of the compactions above depend on overlap: a clip moved onto clusters it does not
// occupy survives any cut, one moved onto its own clusters is lost only while its own move runs.
TEST_F(PowerCut, OnlyOverlappingMovesCanLoseTheirClip) {
  struct Case {
    const char* why;
    std::vector<PlacedClip> clips;
    bool overlapping;
    std::vector<PlacedClip> damaged = {};
  };
  const std::vector<Case> cases = {
      {"slot 2 moves 20 clusters down, its length is 4", {{1, 0, 6}, {2, 26, 4}}, false},
      {"slot 2 moves 4 clusters down, its length is 20", {{1, 0, 6}, {2, 10, 20}}, true},
      // Gaps of 4 and 6, 8 clusters counted free: slot 2 and the entry inside it move as one block.
      {"slot 3 is listed inside slot 2, which moves 4 down", {{1, 0, 6}, {2, 10, 24}}, true, {{3, 12, 2}}},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.why);
    m_Frames.clear();
    m_Damaged.clear();
    OpenRecordedCard();
    PlaceAll(item.clips);
    ListDamaged(item.damaged);
    ResetHost();
    std::int32_t free = m_Session.m_Disk.m_FreeClusters;
    OpenNewClip(free - 1);
    CutReport report = RunAndCut([&] {
      m_Host.m_SelectedSlot = 5;
      OnWriteClip(m_Session);
    });
    Report(item.why, report);
    EXPECT_EQ(m_Host.m_Messages.back(), 10039);
    EXPECT_EQ(report.lostOther, 0) << ::testing::PrintToString(report.faults);
    for (const PlacedClip& entry : item.damaged) {
      // Carried with the clip it lies in, at the same place inside it.
      const SlotInfo& outer = m_Session.m_Disk.m_Slots[static_cast<std::size_t>(item.clips.back().slot)];
      EXPECT_EQ(m_Session.m_Disk.m_Slots[static_cast<std::size_t>(entry.slot)].start - outer.start,
                entry.start - item.clips.back().start);
    }
    if (item.overlapping) {
      EXPECT_GT(report.lostMovingClip, 0);
    } else {
      EXPECT_EQ(report.lostMovingClip, 0);
    }
    m_Session.m_Disk.Close();
  }
}

// The same cuts with the move journal: the card and the journal are cut together at every step of
// either, the card is opened again (which resumes a journalled move), and then every clip must read
// back exactly as it was written. Each resume is cut at every step of its own too, and opened again.
class PowerCutResume : public PowerCut {
protected:
  using ClusterPrints = std::vector<std::vector<std::uint8_t>>;  // every cluster of a clip, title first
  using Records = std::map<std::string, std::vector<std::uint8_t>>;

  struct ResumeReport {
    int states = 0;        // cut points: prefixes of the card's writes and the journal's changes together
    int resumed = 0;       // of which a journal was finished on opening
    int resumeCuts = 0;    // cut points inside those resumes
    int clipsLost = 0;     // a clip the operation keeps missing or not byte for byte
    int movingLost = 0;    // of those, the clip whose move was cut
    int journalsLeft = 0;  // a journal still there after the card was opened
    std::vector<std::string> faults;
  };
  // What a check expects of the clips: the slots before and after the operation, by their clusters.
  struct Expected {
    std::map<int, ClusterPrints> before, after;
    std::vector<int> moving;
  };
  // The writes and journal changes one resume made, over the card and journal it started from.
  struct ResumeRecord {
    std::shared_ptr<std::vector<RecordedWrite>> writes;
    std::shared_ptr<std::size_t> flushes;
    std::vector<JournalEvent> events;
  };

  ClusterPrints PrintsOf(CDisk& disk, const SlotInfo& info) {
    ClusterPrints prints;
    std::vector<std::uint8_t> buffer(CLUSTER_SIZE);
    for (std::int32_t c = 0; c < info.length; ++c) {
      prints.push_back(disk.ReadCluster(info.start + c, buffer.data()) ? buffer : std::vector<std::uint8_t>());
    }
    return prints;
  }
  std::map<int, ClusterPrints> AllPrints(CDisk& disk) {
    std::map<int, ClusterPrints> prints;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
      const SlotInfo& info = disk.m_Slots[static_cast<std::size_t>(slot)];
      if (info.length != 0) prints[slot] = PrintsOf(disk, info);
    }
    return prints;
  }

  // The journal keeps pace with the card: each change is made after a flush that follows the last
  // card write before it, so no device cache can reorder the two.
  static void ExpectJournalFenced(const std::vector<RecordedWrite>& writes, const std::vector<JournalEvent>& events) {
    for (const JournalEvent& event : events) {
      if (event.cardWrites == 0) continue;
      EXPECT_GT(event.cardFlushes, writes[event.cardWrites - 1].flushesBefore)
          << "journal change after card write " << event.cardWrites << " without a flush between";
    }
  }

  // Every cut point of a run of card writes and journal changes, in the order they were made: calls
  // cut(card writes, journal changes) from (first, 0) to (all, all).
  static void ForEachCut(std::size_t first, std::size_t writes, const std::vector<JournalEvent>& events,
                         const std::function<void(std::size_t, std::size_t)>& cut) {
    std::size_t cardWrites = first;
    std::size_t journalEvents = 0;
    for (;;) {
      cut(cardWrites, journalEvents);
      if (journalEvents < events.size() && events[journalEvents].cardWrites <= cardWrites) ++journalEvents;
      else if (cardWrites < writes) ++cardWrites;
      else break;
    }
  }
  static Records Apply(Records records, const std::vector<JournalEvent>& events, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (events[i].bytes) records[events[i].name] = *events[i].bytes;
      else records.erase(events[i].name);
    }
    return records;
  }

  // Opens the card on device with these journals and checks every clip. Kept slots must hold their old
  // clip; the written slot may also hold the new one. With record, the resume's own writes and
  // journal changes are kept there.
  void OpenAndCheck(std::unique_ptr<IBlockDevice> device, const Records& records, const Expected& expected,
                    const std::string& where, ResumeRecord* record, ResumeReport& report) {
    CMemoryJournalStore journals;
    journals.m_Records = records;
    if (record) {
      auto recording = std::make_unique<CRecordingDevice>(std::move(device));
      record->writes = recording->SharedWrites();
      record->flushes = recording->SharedFlushCount();
      journals.m_CardWrites = [record] { return record->writes->size(); };
      journals.m_CardFlushes = [record] { return *record->flushes; };
      device = std::move(recording);
    }
    CCardSession opened(m_Host, nullptr, m_Services);
    opened.m_Journals = &journals;
    ASSERT_EQ(opened.m_Disk.OpenDevice(std::move(device), 0), OPEN_OK);
    ASSERT_TRUE(opened.m_Disk.ReadFAT());
    m_Host.m_Messages.clear();
    ResumeInterruptedMove(opened);
    if (record) record->events = journals.m_Events;
    std::size_t shown = static_cast<std::size_t>(std::count(m_Host.m_Messages.begin(), m_Host.m_Messages.end(), 10140));
    EXPECT_LE(shown, 1u) << where;
    // The journal is always here: no clip is ever named as at risk.
    EXPECT_EQ(std::count(m_Host.m_Messages.begin(), m_Host.m_Messages.end(), 10221), 0) << where;
    report.resumed += record && shown == 1 ? 1 : 0;
    report.journalsLeft += journals.m_Records.empty() ? 0 : 1;
    ASSERT_TRUE(opened.m_Disk.ReadFAT());  // what the card itself now says
    std::map<int, ClusterPrints> now = AllPrints(opened.m_Disk);
    for (const auto& [slot, prints] : expected.before) {
      bool listed = now.count(slot) != 0;
      bool keptBefore = listed && now[slot] == prints;
      bool isNew = listed && expected.after.count(slot) && now[slot] == expected.after.at(slot);
      bool replaced = !expected.after.count(slot) || expected.after.at(slot) != prints;
      if (keptBefore || isNew || (replaced && !listed)) continue;
      ++report.clipsLost;
      if (std::count(expected.moving.begin(), expected.moving.end(), slot)) ++report.movingLost;
      report.faults.push_back(where + ": slot " + std::to_string(slot));
    }
    for (const auto& [slot, prints] : expected.after) {
      if (expected.before.count(slot) || !now.count(slot) || now[slot] == prints) continue;
      ++report.clipsLost;
      report.faults.push_back(where + ": new clip in slot " + std::to_string(slot) + " listed but damaged");
    }
  }

  // The card cut after cardWrites writes with the journal after journalEvents changes; when opening it
  // resumed a move, that resume is cut at each of its own steps and the card opened once more.
  void CheckCut(std::size_t cardWrites, const std::vector<JournalEvent>& events, std::size_t journalEvents,
                const Expected& expected, ResumeReport& report) {
    ++report.states;
    std::string where = "card write " + std::to_string(cardWrites) + ", journal change " + std::to_string(journalEvents);
    Records records = Apply({}, events, journalEvents);
    ResumeRecord resume;
    OpenAndCheck(std::make_unique<COverlayDevice>(*m_Base, *m_Writes, cardWrites), records, expected, where, &resume,
                 report);
    if (resume.writes->empty()) return;
    ExpectJournalFenced(*resume.writes, resume.events);
    COverlayDevice cut(*m_Base, *m_Writes, cardWrites);
    ForEachCut(0, resume.writes->size(), resume.events, [&](std::size_t writes, std::size_t changes) {
      ++report.resumeCuts;
      OpenAndCheck(std::make_unique<COverlayDevice>(cut, *resume.writes, writes), Apply(records, resume.events, changes),
                   expected, where + ", resume cut at write " + std::to_string(writes), nullptr, report);
    });
  }
};

TEST_F(PowerCutResume, EveryCutOfACompactionWithOverlappingMovesResumesWithNoClipLost) {
  struct Case {
    const char* why;
    std::vector<PlacedClip> clips;
    int slot;        // written
    int frames;      // of the new clip
    std::vector<int> moving;  // slots that move onto their own clusters
  };
  const std::vector<Case> cases = {
      // slots 2 and 3 move onto clusters they occupy, slot 4 does not; all free space is needed
      {"two overlapping moves and one clear of itself", FRAGMENTED, 5, 14, {2, 3}},
      {"replacing slot 1 frees the front, every clip moves", FRAGMENTED, 1, 15, {2, 3}},
      // shift 4 under a length of 20: the journal moves on four times within the one move
      {"a long clip moved a short way", {{1, 0, 6}, {2, 10, 20}}, 5, 13, {2}},
      // a damaged directory: slot 3 is listed over the last 2 clusters of slot 2; they move as one block
      {"two clips sharing clusters move as one block", {{1, 0, 6}, {2, 10, 20}, {3, 28, 5}}, 5, 8, {2, 3}},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.why);
    m_Frames.clear();
    OpenRecordedCard();
    PlaceAll(item.clips);
    ResetHost();
    OpenNewClip(item.frames);
    CMemoryJournalStore journals;
    journals.m_CardWrites = [this] { return m_Writes->size(); };
    journals.m_CardFlushes = [this] { return *m_Flushes; };
    m_Session.m_Journals = &journals;
    Expected expected;
    expected.before = AllPrints(m_Session.m_Disk);
    expected.moving = item.moving;
    std::size_t first = m_Writes->size();
    m_Host.m_SelectedSlot = item.slot;
    m_Host.m_Answers.push_back(ID_YES);
    OnWriteClip(m_Session);
    m_Session.m_Journals = nullptr;
    ASSERT_EQ(m_Host.m_Messages.back(), 10039);
    EXPECT_TRUE(journals.m_Records.empty()) << "a committed move left its journal";
    expected.after = AllPrints(m_Session.m_Disk);
    ExpectJournalFenced(*m_Writes, journals.m_Events);

    ResumeReport report;
    ForEachCut(first, m_Writes->size(), journals.m_Events, [&](std::size_t writes, std::size_t changes) {
      CheckCut(writes, journals.m_Events, changes, expected, report);
    });
    std::printf("power cut + resume: %-52s %3d cut points, %2d journal changes, %2d resumed, %3d cuts inside the "
                "resumes, %d clips lost, %d of the clip being moved\n",
                item.why, report.states, static_cast<int>(journals.m_Events.size()), report.resumed, report.resumeCuts,
                report.clipsLost, report.movingLost);
    EXPECT_EQ(report.clipsLost, 0) << ::testing::PrintToString(report.faults);
    EXPECT_EQ(report.movingLost, 0);
    EXPECT_EQ(report.journalsLeft, 0);
    EXPECT_GT(report.resumed, 0) << "no cut fell inside a journalled move";
    m_Session.m_Disk.Close();
  }
}
}  // namespace
