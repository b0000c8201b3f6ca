// The video import on real files made by ffmpeg: each source is a second or less of a picture split
// into four coloured quadrants (top left red, top right blue, bottom left green, bottom right white),
// so the DV frames show where the picture landed, whether it is upright, and where the bars are.
#include "media/CVideoImporter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "MediaFixtures.h"
#include "media/CFfmpegFrameCodec.h"
#include "media/CVideoFilter.h"
#include "media/MotionPlan.h"
#include "media/PictureGeometry.h"
#include "video/CDvSource.h"
#include "support/TestFiles.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
constexpr int DV_AUDIO_RATE_HZ = 48000;
constexpr int SAMPLES_PER_FRAME = 1920;

std::string Quadrants(int width, int height, const std::string& rate, double seconds) {
  return "color=c=red:s=" + std::to_string(width) + "x" + std::to_string(height) + ":r=" + rate +
         ":d=" + std::to_string(seconds) +
         ",drawbox=x=iw/2:y=0:w=iw/2:h=ih/2:color=blue:t=fill"
         ",drawbox=x=0:y=ih/2:w=iw/2:h=ih/2:color=lime:t=fill"
         ",drawbox=x=iw/2:y=ih/2:w=iw/2:h=ih/2:color=white:t=fill";
}

// Makes the source called name in folder (each test program makes only those its test uses).
void MakeSource(const std::string& name, const CTempDir& folder) {
  auto path = [&folder](const std::string& file) { return "'" + folder.File(file) + "'"; };
  const std::string tone = " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 ";
  const std::string x264 = " -c:v libx264 -preset ultrafast -pix_fmt yuv420p ";
  if (name == "wide.mp4") {
    Ffmpeg("-f lavfi -i " + Quadrants(1920, 1080, "25", 0.4) + tone + "-shortest" + x264 + "-c:a aac -ac 2 " + path(name));
  } else if (name == "rotated.mp4") {
    // Stored on its side (turned a quarter clockwise) with the tag that turns it back for display.
    Ffmpeg("-f lavfi -i " + Quadrants(1080, 1920, "25", 0.4) + ",transpose=clock" + x264 + path("sideways.mp4"));
    Ffmpeg("-i " + path("sideways.mp4") + " -c copy -metadata:s:v:0 rotate=90 " + path(name));
  } else if (name == "mono.mp4") {
    Ffmpeg("-f lavfi -i " + Quadrants(640, 480, "25", 0.4) + " -f lavfi -i sine=sample_rate=44100:duration=0.4 "
           "-c:v mpeg4 -c:a aac -ac 1 " + path(name));
  } else if (name == "anamorphic.ts") {
    Ffmpeg("-f lavfi -i " + Quadrants(1440, 1080, "25", 0.4) + " -c:v mpeg2video -aspect 16:9 -an " + path(name));
  } else if (name == "ntsc.mp4") {
    Ffmpeg("-f lavfi -i " + Quadrants(640, 360, "30000/1001", 1) + x264 + path(name));
  } else if (name == "vfr.mkv") {
    // Frames 40 ms apart, then about 100 ms apart (on the source's 1/25 s grid): 1.12 s in all.
    Ffmpeg("-f lavfi -i \"" + Quadrants(320, 240, "25", 0.8) + ",setpts='if(lt(N,10),N/50,0.2+(N-10)/10)/TB'\" "
           "-fps_mode passthrough" + x264 + path(name));
  } else if (name == "surround.mkv") {
    // 5.1 with the tone in the centre channel only: a downmix puts it into both sides.
    Ffmpeg("-f lavfi -i " + Quadrants(320, 240, "25", 0.4) + tone + "-af 'pan=5.1|FC=c0' -t 0.4" + x264 +
           "-c:a flac " + path(name));
  } else if (name == "noaudio.mp4") {
    Ffmpeg("-f lavfi -i " + Quadrants(320, 240, "25", 0.4) + x264 + path(name));
  } else if (name == "oneframe.mp4") {
    Ffmpeg("-f lavfi -i " + Quadrants(320, 240, "25", 1) + " -frames:v 1" + x264 + path(name));
  } else if (name == "damaged.ts") {
    // A transport stream with a stretch of garbage in the middle: the packets around it still decode.
    Ffmpeg("-f lavfi -i " + Quadrants(320, 240, "25", 2) + tone + "-c:v mpeg2video -g 5 -c:a mp2 " + path(name));
    std::string bytes = ReadWholeFile(folder.File(name));
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 20000 && i < bytes.size(); ++i) {
      bytes[i] = static_cast<char>(i * 37);
    }
    WriteWholeFile(folder.File(name), bytes);
  } else if (name == "late.mkv") {
    // The sound starts 0.4 s after the picture.
    Ffmpeg("-f lavfi -i " + Quadrants(320, 240, "25", 1) + " -itsoffset 0.4" + tone + x264 + "-c:a flac -t 1 " +
           path(name));
  } else if (name == "1080i50.mp4") {
    // 50 pictures a second woven into 25 frames, top field first, coded as fields.
    Ffmpeg("-f lavfi -i testsrc2=size=1920x1080:rate=50 -t 0.4 -vf interlace=scan=tff:lowpass=0" + x264 +
           "-flags +ildct+ilme -x264opts tff=1 " + path(name));
  } else if (name == "576i-tff.mpg" || name == "576i-bff.mpg") {
    bool top = name == "576i-tff.mpg";
    Ffmpeg(std::string("-f lavfi -i testsrc2=size=720x576:rate=50 -t 0.4 -vf interlace=scan=") + (top ? "tff" : "bff") +
           ":lowpass=0,setsar=16/15 -c:v mpeg2video -b:v 8M -flags +ildct+ilme -top " + (top ? "1 " : "0 ") + path(name));
  } else if (name == "720p60.mp4" || name == "720p25.mp4") {
    Ffmpeg("-f lavfi -i testsrc2=size=1280x720:rate=" + std::string(name == "720p60.mp4" ? "60" : "25") + " -t 0.4" +
           x264 + path(name));
  } else if (name == "paldv.mov") {
    Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=44100 -t 0.2 -c:v dvvideo -pix_fmt "
           "yuv420p -c:a pcm_s16le -ac 2 " + path(name));
  } else if (name == "unpacked.dv") {
    Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25 -frames:v 5 -c:v dvvideo -pix_fmt yuv420p -f rawvideo " + path(name));
  } else if (name == "sound.m4a") {
    Ffmpeg(tone + "-c:a aac " + path(name));
  } else if (name == "cover.mp3") {
    Ffmpeg(tone + "-f lavfi -i color=c=red:s=64x64:d=1 -map 0 -map 1 -frames:v 1 -c:v mjpeg -disposition:v "
           "attached_pic " + path(name));
  }
}

// The source file called name, made on first use.
std::string Source(const std::string& name) {
  static CTempDir folder;
  static std::set<std::string> made;
  if (made.insert(name).second) MakeSource(name, folder);
  return folder.File(name);
}

struct Rect {
  int x, y, width, height;
};

// What ffmpeg's interlace detector makes of a DV file's pictures (by their content, not their flags):
// "tff", "bff" or "progressive", whichever most frames showed, or "" when it could not tell.
std::string DetectedFields(const std::string& path) {
  std::string report = path + ".idet";
  RunCommand("ffmpeg -nostdin -i '" + path + "' -vf idet -f null - 2>'" + report + "'");
  std::string text = ReadWholeFile(report);
  std::size_t at = text.find("Multi frame detection:");
  if (at == std::string::npos) return "";
  int tff = 0, bff = 0, progressive = 0;
  if (std::sscanf(text.c_str() + at, "Multi frame detection: TFF: %d BFF: %d Progressive: %d", &tff, &bff,
                  &progressive) != 3) {
    return "";
  }
  if (tff > bff && tff > progressive) return "tff";
  if (bff > tff && bff > progressive) return "bff";
  return progressive > tff && progressive > bff ? "progressive" : "";
}

enum Colour { BLACK, RED, BLUE, GREEN, WHITE, OTHER };

Colour Classify(std::uint32_t pixel) {
  int b = pixel & 0xFF, g = (pixel >> 8) & 0xFF, r = (pixel >> 16) & 0xFF;
  auto near = [](int value, int target) { return std::abs(value - target) < 60; };
  if (near(r, 0) && near(g, 0) && near(b, 0)) return BLACK;
  if (near(r, 255) && near(g, 0) && near(b, 0)) return RED;
  if (near(r, 0) && near(g, 0) && near(b, 255)) return BLUE;
  if (near(r, 0) && near(g, 255) && near(b, 0)) return GREEN;
  if (near(r, 255) && near(g, 255) && near(b, 255)) return WHITE;
  return OTHER;
}

// What one converted file holds: its frames, the aspect flag of each, and its sound as read back by
// FFmpeg's dv demuxer.
struct Converted {
  std::string bytes;
  std::size_t frames = 0;
  int sampleRate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;  // interleaved stereo
};

Converted ReadConverted(const std::string& path) {
  Converted result;
  result.bytes = ReadWholeFile(path);
  result.frames = result.bytes.size() / FRAME_SIZE;
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, path.c_str(), av_find_input_format("dv"), nullptr) < 0) return result;
  avformat_find_stream_info(input, nullptr);
  AVPacket* packet = av_packet_alloc();
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    if (input->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    result.sampleRate = input->streams[i]->codecpar->sample_rate;
    result.channels = input->streams[i]->codecpar->ch_layout.nb_channels;
  }
  while (av_read_frame(input, packet) >= 0) {
    if (input->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      const auto* data = reinterpret_cast<const std::int16_t*>(packet->data);
      result.samples.insert(result.samples.end(), data, data + packet->size / 2);
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&input);
  return result;
}

const std::uint8_t* FrameAt(const Converted& clip, std::size_t index) {
  return reinterpret_cast<const std::uint8_t*>(clip.bytes.data()) + index * FRAME_SIZE;
}

// The VAUX source control pack of the first DIF sequence: its display-select bits say 16:9 (2) or 4:3 (0).
bool IsWideFrame(const std::uint8_t* frame) {
  const std::uint8_t* pack = frame + 80 * 5 + 48 + 5;
  return pack[0] == 0x61 && (pack[2] & 0x07) == 0x02;
}

// The same pack's first/second field bit: set when field 1, the bottom one in 625/50, comes first.
bool SaysBottomFieldFirst(const std::uint8_t* frame) {
  const std::uint8_t* pack = frame + 80 * 5 + 48 + 5;
  return pack[0] == 0x61 && (pack[3] & 0x40) != 0;
}

double RootMeanSquare(const std::vector<std::int16_t>& samples, int channel, std::size_t from, std::size_t to) {
  double sum = 0;
  std::size_t count = 0;
  for (std::size_t i = from * 2 + channel; i < to * 2 && i < samples.size(); i += 2, ++count) sum += double(samples[i]) * samples[i];
  return count ? std::sqrt(sum / count) : 0;
}

// The first stereo sample louder than a quiet hiss.
std::size_t FirstSound(const std::vector<std::int16_t>& samples) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) > 1000) return i / 2;
  }
  return samples.size() / 2;
}

class VideoImport : public ::testing::Test {
protected:
  // Damaged input is expected here; FFmpeg's complaints about it are not.
  void SetUp() override { av_log_set_level(AV_LOG_FATAL); }
  CTempDir m_Folder;
  CTestFiles m_FileSystem;
  CVideoImporter m_Importer{m_FileSystem.files};
  CFfmpegFrameCodec m_Codec{m_FileSystem.files};

  // The picture's quadrants sit in rect, upright; the frame around it is black.
  void ExpectPicture(const std::uint8_t* frame, const Rect& rect) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(DV_WIDTH) * DV_HEIGHT);
    ASSERT_EQ(m_Codec.DecodeDvFrame(frame, pixels.data()), MEDIA_DONE);
    auto at = [&pixels](int x, int y) { return Classify(pixels[static_cast<std::size_t>(y) * DV_WIDTH + x]); };
    const struct {
      int qx, qy;
      Colour colour;
    } quadrants[] = {{1, 1, RED}, {3, 1, BLUE}, {1, 3, GREEN}, {3, 3, WHITE}};
    for (const auto& q : quadrants) {
      int x = rect.x + rect.width * q.qx / 4;
      int y = rect.y + rect.height * q.qy / 4;
      EXPECT_EQ(at(x, y), q.colour) << "quadrant at " << x << "," << y;
    }
    if (rect.x >= 8) {
      EXPECT_EQ(at(rect.x / 2, DV_HEIGHT / 2), BLACK) << "left bar";
      EXPECT_EQ(at(DV_WIDTH - 1 - rect.x / 2, DV_HEIGHT / 2), BLACK) << "right bar";
    }
    if (rect.y >= 8) {
      EXPECT_EQ(at(DV_WIDTH / 2, rect.y / 2), BLACK) << "top bar";
      EXPECT_EQ(at(DV_WIDTH / 2, DV_HEIGHT - 1 - rect.y / 2), BLACK) << "bottom bar";
    }
  }
};

TEST(PictureGeometryTest, AspectAndPlacement) {
  struct Case {
    SourcePicture source;
    ImportAspect aspect;
    bool fill;
    PictureGeometry expected;
    const char* why;
  };
  const Case cases[] = {
      {{1920, 1080, 1, 1, 0}, ImportAspect::AUTO, false, {true, 720, 576, 0, 0}, "16:9 fills a 16:9 frame"},
      {{640, 480, 0, 0, 0}, ImportAspect::AUTO, false, {false, 720, 576, 0, 0}, "4:3, unknown pixel shape: square"},
      {{1440, 1080, 4, 3, 0}, ImportAspect::AUTO, false, {true, 720, 576, 0, 0}, "anamorphic 1440 is 16:9"},
      {{720, 576, 16, 15, 0}, ImportAspect::AUTO, false, {false, 720, 576, 0, 0}, "PAL 4:3"},
      {{1920, 1080, 1, 1, 90}, ImportAspect::AUTO, false, {false, 304, 576, 208, 0}, "portrait phone: pillarbox"},
      {{1920, 800, 1, 1, 0}, ImportAspect::AUTO, false, {true, 720, 426, 0, 74}, "2.4:1 film: letterbox"},
      {{1920, 1080, 1, 1, 0}, ImportAspect::NARROW, false, {false, 720, 432, 0, 72}, "--aspect 4:3: letterbox"},
      {{640, 480, 1, 1, 0}, ImportAspect::WIDE, false, {true, 540, 576, 90, 0}, "--aspect 16:9: pillarbox"},
      {{640, 480, 1, 1, 0}, ImportAspect::WIDE, true, {true, 720, 768, 0, -96}, "--fill crops top and bottom"},
      {{1550, 1000, 1, 1, 0}, ImportAspect::AUTO, false, {false, 720, 496, 0, 40}, "1.55 itself is still 4:3"},
      {{4000, 2, 1, 1, 0}, ImportAspect::AUTO, true, {true, 8100, 576, -3690, 0}, "an extreme shape is cropped from a bounded size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PictureGeometry got = PlacePicture(c.source, c.aspect, c.fill);
    EXPECT_EQ(got.wide, c.expected.wide);
    EXPECT_EQ(got.scaledWidth, c.expected.scaledWidth);
    EXPECT_EQ(got.scaledHeight, c.expected.scaledHeight);
    EXPECT_EQ(got.x, c.expected.x);
    EXPECT_EQ(got.y, c.expected.y);
  }
}

// Frame count, aspect flag, picture placement and sound of each kind of source.
TEST_F(VideoImport, ConvertsEachKindOfSource) {
  struct Case {
    std::string source;
    VideoImportOptions options;
    std::size_t frames;
    bool wide;
    Rect picture;
    bool sound;  // a tone is heard (else silence)
    const char* why;
  };
  const Rect full = {0, 0, DV_WIDTH, DV_HEIGHT};
  const Case cases[] = {
      {Source("wide.mp4"), {}, 10, true, full, true, "1080p H.264 + AAC"},
      {Source("rotated.mp4"), {}, 10, false, {208, 0, 304, 576}, false, "rotation tag: upright, pillarbox"},
      {Source("mono.mp4"), {}, 10, false, full, true, "640 x 480 MPEG-4, mono 44.1 kHz"},
      {Source("anamorphic.ts"), {}, 10, true, full, false, "1440 x 1080 with 4:3 pixels in a transport stream"},
      {Source("ntsc.mp4"), {}, 25, true, {0, 0, 720, 576}, false, "29.97 frames a second"},
      {Source("vfr.mkv"), {}, 28, false, full, false, "variable frame rate, 1.12 s as stored"},
      {Source("noaudio.mp4"), {}, 10, false, full, false, "no sound: silence"},
      {Source("oneframe.mp4"), {}, 1, false, full, false, "one frame"},
      {Source("wide.mp4"), {ImportAspect::NARROW, false, -1}, 10, false, {0, 72, 720, 432}, true, "--aspect 4:3"},
      {Source("mono.mp4"), {ImportAspect::WIDE, false, -1}, 10, true, {90, 0, 540, 576}, true, "--aspect 16:9"},
  };
  std::string destination = m_Folder.File("out.dv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(m_Importer.Import(c.source, destination, c.options, nullptr), MEDIA_DONE);
    Converted clip = ReadConverted(destination);
    ASSERT_EQ(clip.bytes.size() % FRAME_SIZE, 0u);
    EXPECT_NEAR(static_cast<double>(clip.frames), static_cast<double>(c.frames), 1.0);
    ASSERT_GT(clip.frames, 0u);
    for (std::size_t i = 0; i < clip.frames; ++i) {
      ASSERT_TRUE(IsDvFrame(FrameAt(clip, i))) << i;
      ASSERT_EQ(IsWideFrame(FrameAt(clip, i)), c.wide) << i;
    }
    ExpectPicture(FrameAt(clip, clip.frames / 2), c.picture);
    EXPECT_EQ(clip.sampleRate, DV_AUDIO_RATE_HZ);
    EXPECT_EQ(clip.channels, 2);
    EXPECT_EQ(clip.samples.size(), clip.frames * SAMPLES_PER_FRAME * 2);
    double loudness = RootMeanSquare(clip.samples, 0, 0, clip.samples.size() / 2);
    if (c.sound) {
      EXPECT_GT(loudness, 1000.0);
    } else {
      EXPECT_LT(loudness, 10.0);
    }
    CDvSource opened(m_FileSystem.files);
    EXPECT_EQ(opened.Open(destination, true), 0);
  }
}

TEST_F(VideoImport, FillCropsInsteadOfBars) {
  std::string destination = m_Folder.File("filled.dv");
  VideoImportOptions options;
  options.aspect = ImportAspect::WIDE;
  options.fill = true;
  ASSERT_EQ(m_Importer.Import(Source("mono.mp4"), destination, options, nullptr), MEDIA_DONE);
  Converted clip = ReadConverted(destination);
  ASSERT_EQ(clip.frames, 10u);
  // Scaled to 720 x 768 and cropped by 96 rows top and bottom: no bars, quadrant borders at the centre.
  ExpectPicture(FrameAt(clip, 5), {0, -96, 720, 768});
}

TEST_F(VideoImport, SoundIsDownmixedAndKeepsInStep) {
  std::string destination = m_Folder.File("sound.dv");
  ASSERT_EQ(m_Importer.Import(Source("surround.mkv"), destination, {}, nullptr), MEDIA_DONE);
  Converted surround = ReadConverted(destination);
  // The centre channel's tone is in both sides (at 0.29 of its level: -3 dB, then scaled so that all
  // six channels at full level cannot clip).
  EXPECT_GT(RootMeanSquare(surround.samples, 0, 0, surround.samples.size() / 2), 500.0);
  EXPECT_GT(RootMeanSquare(surround.samples, 1, 0, surround.samples.size() / 2), 500.0);

  // Sound that starts 0.4 s after the picture starts 0.4 s into the DV clip (within a frame's sound).
  ASSERT_EQ(m_Importer.Import(Source("late.mkv"), destination, {}, nullptr), MEDIA_DONE);
  Converted late = ReadConverted(destination);
  EXPECT_EQ(late.frames, 25u);
  EXPECT_NEAR(static_cast<double>(FirstSound(late.samples)), 0.4 * DV_AUDIO_RATE_HZ, SAMPLES_PER_FRAME / 2.0);
}

TEST_F(VideoImport, DamagedPacketsLoseOnlyWhatDoesNotDecode) {
  std::string destination = m_Folder.File("damaged.dv");
  ASSERT_EQ(m_Importer.Import(Source("damaged.ts"), destination, {}, nullptr), MEDIA_DONE);
  Converted clip = ReadConverted(destination);
  EXPECT_GE(clip.frames, 40u);
  EXPECT_LE(clip.frames, 51u);
  for (std::size_t i = 0; i < clip.frames; ++i) ASSERT_TRUE(IsDvFrame(FrameAt(clip, i))) << i;
}

TEST_F(VideoImport, ProbeTellsWhatCanBeConverted) {
  const MediaFiles& dv = GetMediaFiles();
  struct Case {
    std::string path;
    bool convertible;
    int audioStreams;
    const char* why;
  };
  const Case cases[] = {
      {Source("wide.mp4"), true, 1, "H.264 with sound"},
      {Source("noaudio.mp4"), true, 0, "picture only"},
      {Source("sound.m4a"), false, 1, "sound only"},
      {Source("cover.mp3"), false, 1, "a cover picture is no clip"},
      {dv.rawDv, true, 1, "PAL DV (asked only when it cannot be a clip as it is)"},
      {dv.ntscRaw, true, 0, "NTSC DV"},
      {m_Folder.File("missing.mp4"), false, 0, "no file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    VideoProbe probe = m_Importer.Probe(c.path);
    EXPECT_EQ(probe.convertible, c.convertible);
    if (c.convertible) {
      EXPECT_EQ(probe.audioStreams, c.audioStreams);
    }
    // Only PAL DV frames are kept as they are.
    EXPECT_EQ(probe.keepsFrames, c.path == dv.rawDv);
  }
  // The length the room on the card is checked against.
  EXPECT_EQ(m_Importer.Probe(Source("wide.mp4")).frames, 10);
  EXPECT_EQ(m_Importer.Probe(dv.ntscRaw).frames, 5);
  // A playlist naming other files is not followed.
  WriteWholeFile(m_Folder.File("list.m3u8"), "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + Source("anamorphic.ts") +
                                                 "\n#EXT-X-ENDLIST\n");
  EXPECT_FALSE(m_Importer.Probe(m_Folder.File("list.m3u8")).convertible);
  WriteWholeFile(m_Folder.File("list.txt"), "ffconcat version 1.0\nfile '" + Source("wide.mp4") + "'\n");
  EXPECT_FALSE(m_Importer.Probe(m_Folder.File("list.txt")).convertible);
}

// Nothing is left under the target's name or beside it when the conversion does not complete.
TEST_F(VideoImport, AbortAndFailureLeaveNoFile) {
  std::string destination = m_Folder.File("out.dv");
  int calls = 0;
  auto abortAtFive = [&calls](std::uint32_t) { return ++calls < 5; };
  EXPECT_EQ(m_Importer.Import(Source("wide.mp4"), destination, {}, abortAtFive), IMPORT_ABORTED);
  EXPECT_EQ(calls, 5);

  VideoImportOptions secondSound;
  secondSound.audioStream = 1;
  EXPECT_EQ(m_Importer.Import(Source("wide.mp4"), destination, secondSound, nullptr), IMPORT_NO_SUCH_AUDIO);
  EXPECT_EQ(m_Importer.Import(Source("sound.m4a"), destination, {}, nullptr), MEDIA_GRAPH_FAILED);
  EXPECT_EQ(m_Importer.Import(Source("wide.mp4"), m_Folder.File("missing/out.dv"), {}, nullptr), MEDIA_FILE_FAILED);
  EXPECT_EQ(m_Importer.Import(Source("wide.mp4"), m_Folder.Path().string(), {}, nullptr), MEDIA_FILE_FAILED);

  // The disk fills after two frames.
  rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 2 * FRAME_SIZE;
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &small);
  int full = m_Importer.Import(Source("wide.mp4"), destination, {}, nullptr);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(full, MEDIA_FILE_FAILED);
  EXPECT_TRUE(std::filesystem::is_empty(m_Folder.Path()));

  // A file already there stays as it was.
  WriteWholeFile(destination, "kept");
  EXPECT_EQ(m_Importer.Import(Source("wide.mp4"), destination, {}, abortAtFive), IMPORT_ABORTED);
  EXPECT_EQ(ReadWholeFile(destination), "kept");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_Folder.Path()), {}), 1);
}

// The player shows 50 fields a second: sources with that much motion keep it, woven bottom field
// first; slower ones stay whole pictures.
TEST_F(VideoImport, MotionKeepsItsFields) {
  const MediaFiles& dv = GetMediaFiles();
  struct Case {
    std::string source;
    std::size_t frames;
    const char* fields;
    const char* why;
  };
  const Case cases[] = {
      {Source("1080i50.mp4"), 10, "bff", "1080i50, top field first: 50 pictures scaled and woven"},
      {Source("576i-tff.mpg"), 10, "bff", "576i top field first: moved a line into DV's order"},
      {Source("576i-bff.mpg"), 10, "bff", "576i in DV's order: its lines as they are"},
      {Source("720p60.mp4"), 10, "bff", "60p: 50 of its pictures woven into fields"},
      {Source("720p25.mp4"), 10, "progressive", "25p stays whole pictures"},
      {dv.ntscRaw, 5, "bff", "NTSC raw DV: 60 fields a second become 50"},
      {dv.ntscType2, 4, "bff", "NTSC DV AVI"},
  };
  std::string destination = m_Folder.File("fields.dv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(m_Importer.Import(c.source, destination, {}, nullptr), MEDIA_DONE);
    Converted clip = ReadConverted(destination);
    EXPECT_EQ(clip.frames, c.frames);
    EXPECT_EQ(DetectedFields(destination), c.fields);
    for (std::size_t i = 0; i < clip.frames; ++i) ASSERT_TRUE(SaysBottomFieldFirst(FrameAt(clip, i))) << i;
  }
}

// The DV packets of a file's video stream, as FFmpeg demuxes them.
std::vector<std::string> DvPackets(const std::string& path) {
  std::vector<std::string> frames;
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) return frames;
  avformat_find_stream_info(input, nullptr);
  int video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  AVPacket* packet = av_packet_alloc();
  while (video >= 0 && av_read_frame(input, packet) >= 0) {
    if (packet->stream_index == video) frames.emplace_back(reinterpret_cast<const char*>(packet->data), packet->size);
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&input);
  return frames;
}

// PAL DV the player cannot take as it is keeps its pictures byte for byte; only the sound is brought
// into the frames, at 48 kHz.
TEST_F(VideoImport, PalDvFramesAreKeptAndGetTheirSound) {
  // Two and a half frames of DV with its sound: the raw open refuses a length of part frames.
  std::string cut = m_Folder.File("cut.dv");
  WriteWholeFile(cut, ReadWholeFile(GetMediaFiles().rawDv).substr(0, FRAME_SIZE * 5 / 2));
  struct Case {
    std::string source;
    std::size_t frames;
    bool heard;
    const char* why;
  };
  const Case cases[] = {
      {Source("paldv.mov"), 5, true, "QuickTime with 44.1 kHz sound, as Mac editors write it"},
      {Source("unpacked.dv"), 5, false, "raw DV straight from an encoder: no sound packs"},
      {cut, 2, true, "raw DV cut in the middle of a frame: its whole frames"},
  };
  std::string destination = m_Folder.File("kept.dv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::string> source = DvPackets(c.source);
    ASSERT_GE(source.size(), c.frames);
    ASSERT_EQ(m_Importer.Import(c.source, destination, {}, nullptr), MEDIA_DONE);
    Converted clip = ReadConverted(destination);
    ASSERT_EQ(clip.frames, c.frames);
    for (std::size_t i = 0; i < clip.frames; ++i) {
      EXPECT_TRUE(IsDvFrame(FrameAt(clip, i))) << i;
      EXPECT_EQ(PictureBlocks(FrameAt(clip, i)), PictureBlocks(reinterpret_cast<const std::uint8_t*>(source[i].data()))) << i;
    }
    EXPECT_EQ(clip.sampleRate, DV_AUDIO_RATE_HZ);
    EXPECT_EQ(RootMeanSquare(clip.samples, 0, 0, clip.samples.size() / 2) > 1000.0, c.heard);
  }
}

TEST(MotionPlanTest, RateFieldsAndSizeDecide) {
  struct Case {
    SourceMotion motion;
    SourcePicture picture;
    MotionPlan expected;
    const char* why;
  };
  const SourcePicture hd{1920, 1080, 1, 1, 0}, pal{720, 576, 16, 15, 0};
  const Case cases[] = {
      {{25, false}, hd, MotionPlan::PICTURES, "25p"},
      {{30000 / 1001.0, false}, hd, MotionPlan::PICTURES, "29.97p"},
      {{0, false}, hd, MotionPlan::PICTURES, "rate unknown"},
      {{50, false}, hd, MotionPlan::FIELDS, "50p"},
      {{60000 / 1001.0, false}, hd, MotionPlan::FIELDS, "59.94p"},
      {{25, true}, hd, MotionPlan::FIELDS, "1080i50"},
      {{30000 / 1001.0, true}, {720, 480, 8, 9, 0}, MotionPlan::FIELDS, "NTSC 480i"},
      {{25, true}, pal, MotionPlan::PAL_LINES, "576i, either field order: the filter puts it into DV's"},
      {{25, true}, {720, 576, 1, 1, 0}, MotionPlan::FIELDS, "576i of square pixels is scaled to 4:3"},
      {{25, true}, {720, 576, 16, 15, 90}, MotionPlan::FIELDS, "576i turned"},
      {{12.5, true}, pal, MotionPlan::PICTURES, "25 fields a second are slow motion"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(PlanMotion(c.motion, c.picture, PlacePicture(c.picture, ImportAspect::AUTO, false)), c.expected);
  }
}

TEST(VideoFilterTest, FilterTextFollowsTheSource) {
  struct Case {
    SourcePicture source;
    ImportAspect aspect;
    bool fill;
    MotionPlan plan;
    bool deinterlace;
    const char* filter;
  };
  const Case cases[] = {
      {{1920, 1080, 1, 1, 90}, ImportAspect::AUTO, false, MotionPlan::PICTURES, true,
       "yadif=deint=interlaced,fps=25:start_time=0,transpose=clock,scale=304:576:out_color_matrix=bt601:"
       "out_range=tv,pad=720:576:208:0:black,setsar=16/15,format=yuv420p"},
      {{640, 480, 1, 1, 180}, ImportAspect::WIDE, true, MotionPlan::PICTURES, false,
       "fps=25:start_time=0,hflip,vflip,scale=720:768:out_color_matrix=bt601:out_range=tv,crop=720:576:0:96,"
       "setsar=64/45,format=yuv420p"},
      {{1920, 1080, 1, 1, 0}, ImportAspect::AUTO, false, MotionPlan::FIELDS, true,
       "bwdif=mode=send_field:deint=interlaced,fps=50:start_time=0,scale=720:576:out_color_matrix=bt601:"
       "out_range=tv,pad=720:576:0:0:black,setsar=64/45,interlace=scan=bff,format=yuv420p"},
      // Not scaled: only its colours are converted, each field apart.
      {{720, 576, 16, 15, 0}, ImportAspect::AUTO, false, MotionPlan::PAL_LINES, true,
       "fps=25:start_time=0,fieldorder=bff,scale=720:576:interl=1:out_color_matrix=bt601:out_range=tv,"
       "setsar=16/15,format=yuv420p"},
  };
  for (const Case& c : cases) {
    PictureGeometry geometry = PlacePicture(c.source, c.aspect, c.fill);
    EXPECT_EQ(BuildVideoFilter(c.source, geometry, c.plan, c.deinterlace), c.filter);
  }
}
}  // namespace
