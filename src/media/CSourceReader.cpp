#include "media/CSourceReader.h"

#include <utility>

#include "media/ImportInput.h"

namespace {
// Decoded pictures waiting at most: enough to keep both threads busy, 50 MB even in 4K.
constexpr int MOST_WAITING_PICTURES = 4;
// Items of any kind: a file whose sound lies far ahead of its pictures waits here, not in memory.
constexpr std::size_t MOST_WAITING_ITEMS = 64;
}  // namespace

CSourceReader::~CSourceReader() { Stop(); }

void CSourceReader::Start(AVFormatContext* input, int videoIndex, AVCodecContext* decoder, int soundIndex) {
  m_Input = input;
  m_VideoIndex = videoIndex;
  m_Decoder = decoder;
  m_SoundIndex = soundIndex;
  m_Thread = std::thread([this] { Read(); });
}

bool CSourceReader::Next(Item& item) {
  std::unique_lock<std::mutex> lock(m_Lock);
  m_Changed.wait(lock, [this] { return !m_Items.empty() || m_Ended; });
  if (m_Items.empty()) return false;
  item = std::move(m_Items.front());
  m_Items.pop_front();
  if (item.picture) --m_Pictures;
  m_Changed.notify_all();
  return true;
}

bool CSourceReader::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Stopping = true;
    m_Changed.notify_all();
  }
  if (m_Thread.joinable()) m_Thread.join();
  return !m_Failed;
}

void CSourceReader::Read() {
  PacketHandle packet(av_packet_alloc());
  bool going = packet != nullptr;
  std::int64_t size = avio_size(m_Input->pb);
  while (going && av_read_frame(m_Input, packet.get()) >= 0) {
    if (packet->stream_index == m_VideoIndex) {
      // A picture cut off by the end of the file would show the picture before in its missing part.
      if (LiesInsideFile(packet.get(), size)) going = Decode(packet.get());
    } else if (packet->stream_index == m_SoundIndex) {
      going = PutSound(packet.get());
    }
    av_packet_unref(packet.get());
  }
  if (going) Decode(nullptr);
  if (!packet) m_Failed = true;
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Ended = true;
  m_Changed.notify_all();
}

bool CSourceReader::PutSound(const AVPacket* packet) {
  Item item;
  item.sound.reset(av_packet_clone(packet));
  item.position = avio_tell(m_Input->pb);
  if (!item.sound) {
    m_Failed = true;
    return false;
  }
  return Put(std::move(item));
}

bool CSourceReader::Decode(const AVPacket* packet) {
  if (avcodec_send_packet(m_Decoder, packet) < 0 && packet) return true;
  for (;;) {
    Item item;
    item.picture.reset(av_frame_alloc());
    if (!item.picture) {
      m_Failed = true;
      return false;
    }
    int received = avcodec_receive_frame(m_Decoder, item.picture.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
    if (received < 0) return true;  // a picture that did not decode; the next packet goes on
    item.position = avio_tell(m_Input->pb);
    if (!Put(std::move(item))) return false;
  }
}

bool CSourceReader::Put(Item item) {
  std::unique_lock<std::mutex> lock(m_Lock);
  bool picture = item.picture != nullptr;
  m_Changed.wait(lock, [this, picture] {
    return m_Stopping || (m_Items.size() < MOST_WAITING_ITEMS && (!picture || m_Pictures < MOST_WAITING_PICTURES));
  });
  if (m_Stopping) return false;
  m_Items.push_back(std::move(item));
  if (picture) ++m_Pictures;
  m_Changed.notify_all();
  return true;
}
