#include "media/CAviReader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "media/AviStreamHeader.h"
#include "media/FfmpegHandles.h"
#include "video/DvFrame.h"

namespace {
constexpr int RESULT_CANNOT_OPEN = 1;
constexpr int RESULT_NOT_DV = 2;

bool LiesInside(const AVIndexEntry& entry, std::int64_t length) {
  return entry.pos >= 0 && entry.size >= 0 && entry.pos <= length - CHUNK_HEADER - entry.size;
}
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
  std::int64_t length = 0;
  int result = OpenRegularFile(path, length) ? ReadStreamZero(path, length) : RESULT_CANNOT_OPEN;
  if (result == 0) result = CheckFirstFrame();
  if (result != 0) Close();
  return result;
}

// Opened without blocking, and only a regular file: a named pipe would hang the open for good.
bool CAviReader::OpenRegularFile(const std::string& path, std::int64_t& length) {
  m_Handle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat status {};
  if (m_Handle < 0 || ::fstat(m_Handle, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  length = status.st_size;
  return true;
}

// Stream 0's type and frames: from the index libavformat reads at open (idx1 or OpenDML) when all of
// it lies inside the file, else from the chunks of the "movi" lists.
int CAviReader::ReadStreamZero(const std::string& path, std::int64_t length) {
  std::optional<std::uint32_t> streamType = ReadFirstStreamType(m_Handle, length);
  if (!streamType) return RESULT_CANNOT_OPEN;
  InputHandle input = OpenAviInput(path);
  if (!input || input->nb_streams < 1) return RESULT_CANNOT_OPEN;
  AVStream* stream = input->streams[0];
  if (!CopyIndex(stream, length)) {
    std::vector<FrameChunk> walked = WalkStreamZeroChunks(m_Handle, length);
    if (walked.size() >= m_Frames.size()) m_Frames = std::move(walked);
  }
  if (m_Frames.empty()) return RESULT_CANNOT_OPEN;
  if (*streamType == FourCC('i', 'a', 'v', 's')) return 0;
  if (*streamType == FourCC('v', 'i', 'd', 's') && stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
      stream->codecpar->codec_tag == FourCC('d', 'v', 's', 'd')) {
    m_SeparateAudio = true;
    return 0;
  }
  return RESULT_NOT_DV;
}

// The entries that lie inside the file; false when there were none or some pointed beyond it.
bool CAviReader::CopyIndex(AVStream* stream, std::int64_t length) {
  int entries = avformat_index_get_entries_count(stream);
  bool complete = entries > 0;
  for (int i = 0; i < entries; ++i) {
    const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
    if (entry && LiesInside(*entry, length)) m_Frames.push_back({entry->pos, entry->size});
    else complete = false;
  }
  return complete;
}

// 525/60 video has 120000-byte frames and says so in its DIF header: the player cannot show it.
int CAviReader::CheckFirstFrame() {
  const FrameChunk& first = m_Frames.front();
  std::uint8_t header[DIF_BLOCK_SIZE];
  if (first.size != static_cast<std::int64_t>(FRAME_SIZE)) return RESULT_NOT_DV;
  if (!ReadAt(m_Handle, first.position + CHUNK_HEADER, header, sizeof header)) return RESULT_CANNOT_OPEN;
  return Is525LineHeader(header) ? RESULT_NOT_DV : 0;
}

bool CAviReader::ReadFrame(std::int32_t index, std::uint8_t* buffer) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_Frames.size()) return false;
  const FrameChunk& chunk = m_Frames[static_cast<std::size_t>(index)];
  if (chunk.size != static_cast<std::int64_t>(FRAME_SIZE) || chunk.position < 0) return false;
  return ReadAt(m_Handle, chunk.position + CHUNK_HEADER, buffer, FRAME_SIZE);
}
