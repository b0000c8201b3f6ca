// The source of a video conversion read ahead on a thread of its own: packets demuxed, the video
// stream's pictures decoded, and both handed over in the file's order, a few pictures at a time, so
// that decoding goes on while the pictures before are filtered and encoded.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "media/FfmpegHandles.h"

class CSourceReader {
public:
  // One picture of the video stream, or one packet of the sound stream; position: where the reading
  // had got to in the file, in bytes.
  struct Item {
    FrameHandle picture;
    PacketHandle sound;
    std::int64_t position = 0;
  };

  CSourceReader() = default;
  ~CSourceReader();
  CSourceReader(const CSourceReader&) = delete;
  CSourceReader& operator=(const CSourceReader&) = delete;

  // Starts reading input: the pictures of video through decoder, the packets of stream soundIndex
  // (-1: none). Until Stop, input and decoder belong to the reader's thread.
  void Start(AVFormatContext* input, int videoIndex, AVCodecContext* decoder, int soundIndex);
  // Waits for the next item; false after the last one. A damaged packet loses only its own pictures.
  bool Next(Item& item);
  // Ends the reading early (or waits for its end) and joins the thread. False when it failed for want
  // of memory, rather than at the end of the file.
  bool Stop();

private:
  void Read();
  bool Decode(const AVPacket* packet);
  bool PutSound(const AVPacket* packet);
  // Waits for room and queues the item; false when the reading is to stop.
  bool Put(Item item);

  AVFormatContext* m_Input = nullptr;
  AVCodecContext* m_Decoder = nullptr;
  int m_VideoIndex = -1;
  int m_SoundIndex = -1;
  std::thread m_Thread;
  std::mutex m_Lock;
  std::condition_variable m_Changed;
  std::deque<Item> m_Items;
  int m_Pictures = 0;  // pictures waiting in m_Items
  bool m_Ended = false;
  bool m_Stopping = false;
  bool m_Failed = false;
};
