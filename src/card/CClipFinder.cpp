#include "card/CClipFinder.h"

namespace {
// Untitled frames are claimed only with at least one step between two of their frames that runs on
// (the first cluster stands for the title frame, which another program drew).
constexpr std::int32_t MIN_UNTITLED_LENGTH = 3;
}  // namespace

void CClipFinder::Add(std::int32_t cluster, const ClusterEvidence& evidence) {
  if (cluster < m_Next || cluster >= m_Total) return;
  if (cluster > m_Next) {
    Close(ClipEnd::NOT_FRAME);
    m_CleanBefore = true;
  }
  switch (evidence.kind) {
    case ClusterKind::TITLE:
      Close(ClipEnd::NEXT_TITLE);
      Open(cluster, true, evidence);
      break;
    case ClusterKind::FOREIGN: Close(ClipEnd::TRAILER); break;
    case ClusterKind::BLANK: Close(ClipEnd::NOT_FRAME); break;
    case ClusterKind::FRAME: AddFrame(cluster, evidence); break;
  }
  m_CleanBefore = evidence.kind == ClusterKind::BLANK || evidence.kind == ClusterKind::FOREIGN;
  m_Next = cluster + 1;
}

std::vector<FoundClip> CClipFinder::Finish() {
  Close(m_Next < m_Total ? ClipEnd::NOT_FRAME : ClipEnd::CARD_END);
  m_Next = m_Total;
  return m_Clips;
}

void CClipFinder::AddFrame(std::int32_t cluster, const ClusterEvidence& evidence) {
  if (m_Run.open && m_Run.last - m_Run.start + 1 == static_cast<std::int32_t>(MAX_CLIP_CLUSTERS)) {
    Close(ClipEnd::LONGEST);
    m_CleanBefore = false;
  }
  if (!m_Run.open) {
    Open(cluster, false, evidence);
    return;
  }
  // The first frame after a title is compared with nothing: the title frame is drawn, not recorded.
  if (cluster - m_Run.start > 1) {
    TimeStep step = CompareRecordingTimes(m_Run.time, evidence.time);
    if (step == TimeStep::BREAKS) {
      Close(ClipEnd::TIME_BREAK);
      m_CleanBefore = false;  // what follows is the rest of an older recording
      Open(cluster, false, evidence);
      return;
    }
    if (step == TimeStep::UNKNOWN) m_Run.timeGap = true;
  }
  m_Run.last = cluster;
  m_Run.time = evidence.time;
}

void CClipFinder::Open(std::int32_t cluster, bool titled, const ClusterEvidence& evidence) {
  m_Run = Run();
  m_Run.open = true;
  m_Run.titled = titled;
  m_Run.cleanStart = m_CleanBefore;
  m_Run.start = m_Run.last = cluster;
  m_Run.info = evidence.info;
  m_Run.time = evidence.time;
}

void CClipFinder::Close(ClipEnd end) {
  if (!m_Run.open) return;
  m_Run.open = false;
  FoundClip clip;
  clip.start = m_Run.start;
  clip.length = m_Run.last - m_Run.start + 1;
  clip.titled = m_Run.titled;
  clip.info = m_Run.info;
  clip.end = end;
  if (m_Run.titled) {
    if (clip.length < 2) return;  // a title frame without frames is no clip
    clip.doubt = m_Run.timeGap ? ClipDoubt::NO_TIME : ClipDoubt::NONE;
    Keep(clip);
    return;
  }
  // Frames without a title: only a run that starts after nothing and whose recording time runs on
  // from frame to frame to a clean end can be one clip and nothing else.
  if (m_Run.cleanStart && !m_Run.timeGap && end != ClipEnd::TIME_BREAK && clip.length >= MIN_UNTITLED_LENGTH) {
    Keep(clip);
  }
}

void CClipFinder::Keep(const FoundClip& clip) {
  if (m_Clips.size() < MAX_FOUND_CLIPS) {
    m_Clips.push_back(clip);
  } else {
    ++m_Dropped;
  }
}
