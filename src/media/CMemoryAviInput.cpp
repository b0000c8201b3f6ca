/*
 * Feeds libavformat from three separate memory blocks through a custom AVIOContext. Open sets up
 * the I/O context and the demuxer, whose callbacks lead back to Read and Seek on this object; both
 * work on m_Position, an offset into the joined length. The object's address is given to the
 * callbacks, so it must stay in place while the demuxer is open.
 */
#include "media/CMemoryAviInput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
constexpr int IO_BUFFER_SIZE = 32768;

int ReadPacket(void* opaque, std::uint8_t* buffer, int size) {
  return static_cast<CMemoryAviInput*>(opaque)->Read(buffer, size);
}

std::int64_t SeekPacket(void* opaque, std::int64_t offset, int whence) {
  return static_cast<CMemoryAviInput*>(opaque)->Seek(offset, whence);
}
}  // namespace

CMemoryAviInput::~CMemoryAviInput() {
  avformat_close_input(&m_Input);
  // Closing the input leaves custom I/O alone. The buffer is freed through m_Io because
  // libavformat may have replaced the one Open allocated.
  if (m_Io) av_freep(&m_Io->buffer);
  avio_context_free(&m_Io);
}

bool CMemoryAviInput::Open(const Parts& parts) {
  const AVInputFormat* avi = av_find_input_format("avi");
  if (m_Input || !avi) return false;
  m_Parts = parts;
  m_Size = 0;
  for (const auto& part : m_Parts) m_Size += static_cast<std::int64_t>(part.size());
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(IO_BUFFER_SIZE));
  if (!buffer) return false;
  m_Io = avio_alloc_context(buffer, IO_BUFFER_SIZE, 0, this, ReadPacket, nullptr, SeekPacket);
  // Until the context exists nothing else owns the buffer; later failures are left to the
  // destructor.
  if (!m_Io) {
    av_free(buffer);
    return false;
  }
  m_Input = avformat_alloc_context();
  if (!m_Input) return false;
  m_Input->pb = m_Io;
  m_Input->flags |= AVFMT_FLAG_CUSTOM_IO;
  // On failure avformat_open_input frees the context and empties the pointer.
  return avformat_open_input(&m_Input, nullptr, avi, nullptr) >= 0;
}

int CMemoryAviInput::Read(std::uint8_t* buffer, int size) {
  int done = 0;
  std::int64_t partStart = 0;
  for (const auto& part : m_Parts) {
    auto partSize = static_cast<std::int64_t>(part.size());
    // With parts of 100, 200 and 50 bytes, position 90 and size 50, this copies 10 bytes from the
    // first part and 40 from the second.
    if (m_Position < partStart + partSize && done < size) {
      std::int64_t from = m_Position - partStart;
      auto count = static_cast<int>(std::min<std::int64_t>(partSize - from, size - done));
      std::memcpy(buffer + done, part.data() + from, static_cast<std::size_t>(count));
      done += count;
      m_Position += count;
    }
    partStart += partSize;
  }
  // The end is reported as an error code, as FFmpeg expects, not as 0.
  return done > 0 ? done : AVERROR_EOF;
}

std::int64_t CMemoryAviInput::Seek(std::int64_t offset, int whence) {
  whence &= ~AVSEEK_FORCE;
  // A size query must not move the position.
  if (whence == AVSEEK_SIZE) return m_Size;
  std::int64_t base = whence == SEEK_CUR ? m_Position : whence == SEEK_END ? m_Size : 0;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return AVERROR(EINVAL);
  if (base + offset < 0 || base + offset > m_Size) return AVERROR(EINVAL);
  m_Position = base + offset;
  return m_Position;
}
