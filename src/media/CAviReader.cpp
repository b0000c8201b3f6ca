#include "media/CAviReader.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "media/AviStreamHeader.h"
#include "media/FfmpegHandles.h"
#include "video/DvFrame.h"

namespace {
constexpr std::int64_t CHUNK_HEADER = 8;
constexpr int RESULT_CANNOT_OPEN = 1;
constexpr int RESULT_NOT_DV = 2;
}  // namespace

CAviReader::~CAviReader() { Close(); }

void CAviReader::Close() {
  if (m_Handle >= 0) ::close(m_Handle);
  m_Handle = -1;
  m_Frames.clear();
  m_SeparateAudio = false;
}

int CAviReader::Open(const std::string& path) {
  Close();
  m_Handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (m_Handle < 0 || ::fstat(m_Handle, &status) != 0) {
    Close();
    return RESULT_CANNOT_OPEN;
  }
  std::optional<std::uint32_t> streamType = ReadFirstStreamType(m_Handle, status.st_size);
  int result = streamType ? CopyIndex(path, *streamType) : RESULT_CANNOT_OPEN;
  if (result != 0) Close();
  return result;
}

// Stream 0's frames from the index libavformat reads at open (idx1 or OpenDML), then its type.
int CAviReader::CopyIndex(const std::string& path, std::uint32_t streamType) {
  InputHandle input = OpenAviInput(path);
  if (!input || input->nb_streams < 1) return RESULT_CANNOT_OPEN;
  AVStream* stream = input->streams[0];
  int entries = avformat_index_get_entries_count(stream);
  if (entries <= 0) return RESULT_CANNOT_OPEN;
  m_Frames.reserve(static_cast<std::size_t>(entries));
  for (int i = 0; i < entries; ++i) {
    const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
    if (entry) m_Frames.push_back({entry->pos, entry->size});
  }
  if (streamType == FourCC('i', 'a', 'v', 's')) return 0;
  if (streamType == FourCC('v', 'i', 'd', 's') && stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
      stream->codecpar->codec_tag == FourCC('d', 'v', 's', 'd')) {
    m_SeparateAudio = true;
    return 0;
  }
  return RESULT_NOT_DV;
}

bool CAviReader::ReadFrame(std::int32_t index, std::uint8_t* buffer) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_Frames.size()) return false;
  const FrameChunk& chunk = m_Frames[static_cast<std::size_t>(index)];
  if (chunk.size != static_cast<std::int64_t>(FRAME_SIZE) || chunk.position < 0) return false;
  std::size_t done = 0;
  while (done < FRAME_SIZE) {
    ssize_t got = ::pread(m_Handle, buffer + done, FRAME_SIZE - done,
                          static_cast<off_t>(chunk.position + CHUNK_HEADER + static_cast<std::int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}
