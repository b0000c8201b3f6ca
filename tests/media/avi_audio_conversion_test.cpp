// Type-2 AVI conversion with each kind of sound: whatever the dv muxer cannot take is resampled to
// 48 kHz stereo, no sound gives silence, and 16-bit stereo at a DV rate goes in untouched. The
// frames come straight from the DV encoder, so they have no audio packs until the conversion adds them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "MediaFixtures.h"
#include "media/CFfmpegFrameCodec.h"
#include "video/CDvSource.h"
#include "video/IVideoImporter.h"
#include "support/TestFiles.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
struct Sound {
  int sampleRate = 0;
  std::vector<std::int16_t> samples;  // interleaved stereo, as the dv demuxer reads them back
};

Sound ReadSound(const std::string& path, const char* format) {
  Sound sound;
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, path.c_str(), av_find_input_format(format), nullptr) < 0) return sound;
  avformat_find_stream_info(input, nullptr);
  int audio = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (audio >= 0) sound.sampleRate = input->streams[audio]->codecpar->sample_rate;
  AVPacket* packet = av_packet_alloc();
  while (audio >= 0 && av_read_frame(input, packet) >= 0) {
    if (packet->stream_index == audio) {
      const auto* data = reinterpret_cast<const std::int16_t*>(packet->data);
      sound.samples.insert(sound.samples.end(), data, data + packet->size / 2);
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&input);
  return sound;
}

double Loudness(const std::vector<std::int16_t>& samples) {
  double sum = 0;
  for (std::int16_t sample : samples) sum += double(sample) * sample;
  return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

TEST(AviAudioConversion, EveryKindOfSoundEndsUpInsideTheFrames) {
  av_log_set_level(AV_LOG_FATAL);
  CTempDir folder;
  CTestFiles files;
  CFfmpegFrameCodec codec(files.files);
  struct Case {
    const char* name;
    const char* audio;  // ffmpeg options for the AVI's sound; empty: none
    int rate;           // of the converted clip
    bool heard;
    const char* why;
  };
  const Case cases[] = {
      {"mono.avi", "-c:a pcm_s16le -ac 1 -ar 48000", 48000, true, "mono PCM"},
      {"mp3.avi", "-c:a libmp3lame -ac 2 -ar 44100", 48000, true, "MP3"},
      {"s24.avi", "-c:a pcm_s24le -ac 2 -ar 48000", 48000, true, "24-bit PCM"},
      {"u8.avi", "-c:a pcm_u8 -ac 1 -ar 22050", 48000, true, "8-bit PCM at a rate DV does not have"},
      {"none.avi", "", 48000, false, "no sound: silence"},
      {"dvrate.avi", "-c:a pcm_s16le -ac 2 -ar 44100", 44100, true, "16-bit stereo at 44.1 kHz: kept as it is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string source = folder.File(c.name);
    std::string audio = *c.audio ? std::string(" -f lavfi -i sine=sample_rate=48000 ") : std::string(" ");
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25" + audio + "-t 0.2 -c:v dvvideo -pix_fmt yuv420p " +
                       (*c.audio ? c.audio : "-an") + " '" + source + "'"));
    std::string converted = folder.File("converted.dv");
    ASSERT_EQ(codec.ConvertAviToDv(source, converted, -1), MEDIA_DONE);
    std::string bytes = ReadWholeFile(converted);
    ASSERT_EQ(bytes.size(), 5 * FRAME_SIZE);
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_TRUE(IsDvFrame(reinterpret_cast<const std::uint8_t*>(bytes.data()) + i * FRAME_SIZE)) << i;
    }
    CDvSource clip(files.files);
    EXPECT_EQ(clip.Open(converted, true), 0);
    Sound sound = ReadSound(converted, "dv");
    EXPECT_EQ(sound.sampleRate, c.rate);
    EXPECT_EQ(Loudness(sound.samples) > 500, c.heard) << Loudness(sound.samples);
    if (c.rate == 44100) {
      // The samples are the source's, bit for bit.
      std::vector<std::int16_t> original = ReadSound(source, "avi").samples;
      ASSERT_GE(original.size(), sound.samples.size());
      EXPECT_TRUE(std::equal(sound.samples.begin(), sound.samples.end(), original.begin()));
    }
  }
}
// Of a file with more than one sound track, the one asked for goes into the frames.
TEST(AviAudioConversion, AudioStreamChoosesTheTrack) {
  av_log_set_level(AV_LOG_FATAL);
  CTempDir folder;
  CTestFiles files;
  CFfmpegFrameCodec codec(files.files);
  std::string source = folder.File("two.avi"), converted = folder.File("converted.dv");
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i anullsrc=r=48000:cl=stereo -f lavfi -i "
                     "sine=sample_rate=48000 -t 0.2 -map 0 -map 1 -map 2 -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le "
                     "-ac 2 '" + source + "'"));
  struct Case {
    int audioStream;
    bool heard;
  };
  for (const Case& c : {Case{-1, false}, Case{0, false}, Case{1, true}}) {
    SCOPED_TRACE(c.audioStream);
    ASSERT_EQ(codec.ConvertAviToDv(source, converted, c.audioStream), MEDIA_DONE);
    EXPECT_EQ(Loudness(ReadSound(converted, "dv").samples) > 500, c.heard);
  }
  std::filesystem::remove(converted);
  EXPECT_EQ(codec.ConvertAviToDv(source, converted, 2), IMPORT_NO_SUCH_AUDIO);
  EXPECT_FALSE(std::filesystem::exists(converted));
}
}  // namespace
