// Turns the evidence of a card's clusters, taken in card order, into the clips they hold: a clip is a
// title cluster and the frames after it, up to the next title cluster, the first cluster that is no
// frame or carries another trailer, the end of the card, or the frame where the recording time stops
// running on (the frames of an older clip). Frames without a title are claimed only where nothing else
// can explain them. Pure logic: the scan that reads the clusters lives in the operations.
#pragma once
#include <cstdint>
#include <vector>

#include "card/ClusterEvidence.h"

// Why a found clip ends where it does.
enum class ClipEnd {
  CARD_END,    // the last cluster of the card
  NOT_FRAME,   // the next cluster holds no DV frame
  NEXT_TITLE,  // the next cluster is another clip's title
  TRAILER,     // the next cluster carries a trailer that is no clip info
  TIME_BREAK,  // the next frame's recording time does not follow on
  LONGEST,     // a directory entry cannot list a longer clip
  TITLE,       // where its title frame's picture and duration say (it was found longer)
};

// Why a found clip may not be what it seems; NONE for a certain one.
enum class ClipDoubt {
  NONE,
  NO_TIME,   // its frames do not all carry a recording time, so older frames may follow unnoticed
  PICTURE,   // its title frame does not show its middle frame: it may end elsewhere
  COPY,      // another clip has the same title cluster (a moved clip's old place, or a deleted one)
  SHORTENED, // found longer than its title frame shows; shortened to the length the title was drawn for
};

struct FoundClip {
  std::int32_t start = 0;   // the title cluster
  std::int32_t length = 0;  // clusters, title included (at least 2)
  bool titled = true;       // false: found by its frames alone, without a clip info trailer
  ClipInfo info;            // titled clips
  ClipEnd end = ClipEnd::CARD_END;
  ClipDoubt doubt = ClipDoubt::NONE;
  int copyOf = -1;               // COPY: the index of the first clip with the same title cluster
  std::uint64_t titleHash = 0;   // filled by the scan that checks the title frames

  bool IsCertain() const { return doubt == ClipDoubt::NONE; }
  std::int32_t Frames() const { return length - 1; }
};

// At most this many clips are kept; the rest are only counted (a card lists nine).
constexpr std::size_t MAX_FOUND_CLIPS = 256;

class CClipFinder {
public:
  explicit CClipFinder(std::int32_t totalClusters) : m_Total(totalClusters) {}

  // cluster: increasing, below the card's total; clusters passed over hold nothing (BLANK).
  void Add(std::int32_t cluster, const ClusterEvidence& evidence);
  // Closes the last run at the end of the card. Clips in card order.
  std::vector<FoundClip> Finish();
  // Clips found beyond MAX_FOUND_CLIPS.
  std::int32_t Dropped() const { return m_Dropped; }

private:
  struct Run {
    bool open = false;
    bool titled = false;
    bool cleanStart = false;   // untitled: nothing but blank or a foreign trailer before it
    bool timeGap = false;      // some step between its frames could not be told
    std::int32_t start = 0;
    std::int32_t last = 0;
    ClipInfo info;
    DvRecordingTime time;      // of the last frame
  };

  void Close(ClipEnd end);
  void Open(std::int32_t cluster, bool titled, const ClusterEvidence& evidence);
  void Keep(const FoundClip& clip);
  void AddFrame(std::int32_t cluster, const ClusterEvidence& evidence);

  std::int32_t m_Total;
  std::int32_t m_Next = 0;       // the cluster expected next
  bool m_CleanBefore = true;     // the cluster before m_Next ends every run (or there is none)
  Run m_Run;
  std::vector<FoundClip> m_Clips;
  std::int32_t m_Dropped = 0;
};
