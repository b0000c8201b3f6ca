// Finds the clips on a card without trusting its directory: reads every data-area cluster's first
// sectors and trailer (one read of ten sectors per cluster: a trailer and the next cluster's head lie
// side by side), nothing of an image's unwritten holes, and hands the evidence to CClipFinder. Runs in
// steps, so that a front end can keep its window alive, show progress and stop it.
#pragma once
#include <chrono>
#include <cstdint>
#include <vector>

#include "app/Log.h"
#include "card/CClipFinder.h"
#include "card/CDisk.h"
#include "video/IFrameCodec.h"

struct RecoveryScan {
  std::int32_t totalClusters = 0;
  std::vector<FoundClip> clips;  // card order
  std::int32_t dropped = 0;      // clips found beyond what is kept
};

class CRecoveryScanner {
public:
  // disk: open, with a data area; only read. codec: decodes the title frames; log: where the scan
  // is logged. None owned; they must outlive the scanner.
  CRecoveryScanner(CDisk& disk, IFrameCodec& codec, CLog& log);

  // Scans clusters for about budget (at least one). False once the data area is done or a read
  // failed (Failed; the disk's GetFailure tells which failure to report).
  bool Step(std::chrono::milliseconds budget);
  std::int32_t Position() const { return m_Next; }  // clusters done
  std::int32_t Total() const { return m_Total; }
  bool Failed() const { return m_Failed; }
  // After the last Step: the clips, each title frame compared with its clip's middle frame (where
  // frames can be decoded here) and with the other titles. False when a card read failed (as Step).
  bool Finish(RecoveryScan& scan);

private:
  bool ScanCluster();
  bool Read(std::uint64_t offset, std::uint8_t* buffer, std::size_t size);
  bool CheckTitle(FoundClip& clip, std::vector<std::uint8_t>& cluster);

  CDisk& m_Disk;
  IFrameCodec& m_Codec;
  CLog& m_Log;
  std::int32_t m_Total;
  std::int32_t m_Next = 0;
  std::int32_t m_HeadOf = -1;  // the cluster whose head m_Head holds
  bool m_Failed = false;
  CClipFinder m_Finder;
  std::vector<std::uint8_t> m_Head;
  std::vector<std::uint8_t> m_Tail;  // a cluster's last sector, then the next cluster's head
};

// A title frame is its middle frame encoded once more: TitleBandDistance up to this is that loss;
// frames of other pictures lie far above.
constexpr int SAME_PICTURE_DISTANCE = 12;
// How far apart two 720 x 576 pictures are where a title frame carries no text: the mean difference
// of their colour channels (0 to 255) over the band between the top and bottom texts.
int TitleBandDistance(const std::uint32_t* first, const std::uint32_t* second);
