// Small DV clip files made once per test program with ffmpeg: 5 frames of a moving test picture with a
// tone, as raw DV, type-2 AVI (with PCM, MP2 or no audio, or audio ending early), AVI files that are not
// DV, a 2-second type-2 capture, 525/60 (NTSC) clips, and type-1 AVIs that this file writes itself
// (ffmpeg cannot make "iavs" streams).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/ByteOrder.h"
#include "support/TempDir.h"
#include "video/DvFrame.h"

struct MediaFiles {
  std::string rawDv;
  std::string type1;
  std::string type2;
  std::string type2NoAudio;
  std::string type2ShortAudio;
  std::string type2Mp2Audio;   // audio the dv muxer cannot take
  std::string type2Unpacked;   // frames straight from the DV encoder: no audio packs until muxed
  std::string audioFirst;
  std::string notDvVideo;
  std::string longType2;     // 50 frames (2 seconds)
  std::string ntscRaw;       // 6 frames of 525/60 DV: as long as 5 frames of 625/50
  std::string ntscType1;
  std::string ntscType2;
  std::vector<std::string> rawFrames;  // the frames of rawDv, 144000 bytes each
};

inline std::string AppendFourCC(std::string& out, const char* code) { return out.append(code, 4); }

inline void AppendLittle32(std::string& out, std::uint32_t value) {
  std::uint8_t bytes[4];
  WriteLittle32(bytes, value);
  out.append(reinterpret_cast<const char*>(bytes), 4);
}

inline void AppendLittle16(std::string& out, std::uint16_t value) {
  std::uint8_t bytes[2];
  WriteLittle16(bytes, value);
  out.append(reinterpret_cast<const char*>(bytes), 2);
}

inline void AppendChunk(std::string& out, const char* id, const std::string& body) {
  AppendFourCC(out, id);
  AppendLittle32(out, static_cast<std::uint32_t>(body.size()));
  out += body;
  if (body.size() % 2) out += '\0';
}

inline std::string List(const char* type, const std::string& body) {
  std::string list;
  AppendFourCC(list, type);
  return list + body;
}

// A type-1 DV AVI: one "iavs" stream whose chunks are the whole frames, with an "idx1" index, which
// phantoms more entries point past the end of the file.
inline std::string BuildType1Avi(const std::vector<std::string>& frames, int phantoms = 0) {
  std::string mainHeader;
  for (std::uint32_t value : {40000u, 0u, 0u, 0x810u, static_cast<std::uint32_t>(frames.size()), 0u, 1u,
                              static_cast<std::uint32_t>(FRAME_SIZE), 720u, 576u, 0u, 0u, 0u, 0u}) {
    AppendLittle32(mainHeader, value);
  }
  std::string streamHeader;
  AppendFourCC(streamHeader, "iavs");
  AppendFourCC(streamHeader, "dvsd");
  for (std::uint32_t value : {0u, 0u, 0u, 1u, 25u, 0u, static_cast<std::uint32_t>(frames.size()),
                              static_cast<std::uint32_t>(FRAME_SIZE), 0xFFFFFFFFu, 0u}) {
    AppendLittle32(streamHeader, value);
  }
  for (std::uint16_t value : {0, 0, 720, 576}) AppendLittle16(streamHeader, value);
  std::string streamList, headerList, movie, index;
  AppendChunk(streamList, "strh", streamHeader);
  AppendChunk(streamList, "strf", std::string(32, '\0'));  // DVINFO, all zero
  AppendChunk(headerList, "avih", mainHeader);
  AppendChunk(headerList, "LIST", List("strl", streamList));
  for (const std::string& frame : frames) {
    AppendFourCC(index, "00db");
    AppendLittle32(index, 0x10);
    AppendLittle32(index, static_cast<std::uint32_t>(4 + movie.size()));  // from the "movi" code
    AppendLittle32(index, static_cast<std::uint32_t>(frame.size()));
    AppendChunk(movie, "00db", frame);
  }
  for (int i = 0; i < phantoms; ++i) {
    AppendFourCC(index, "00db");
    AppendLittle32(index, 0x10);
    AppendLittle32(index, static_cast<std::uint32_t>(4 + movie.size() + 1000000 * (i + 1)));
    AppendLittle32(index, static_cast<std::uint32_t>(frames.front().size()));
  }
  std::string body;
  AppendChunk(body, "LIST", List("hdrl", headerList));
  AppendChunk(body, "LIST", List("movi", movie));
  AppendChunk(body, "idx1", index);
  std::string file;
  AppendChunk(file, "RIFF", List("AVI ", body));
  return file;
}

// The video DIF blocks of a frame: its picture as coded, without the header, subcode, VAUX and sound
// blocks that the dv muxer fills in.
inline std::string PictureBlocks(const std::uint8_t* frame) {
  std::string blocks;
  for (std::size_t at = 0; at < FRAME_SIZE; at += DIF_BLOCK_SIZE) {
    if ((frame[at] >> 5) == 4) blocks.append(reinterpret_cast<const char*>(frame) + at, DIF_BLOCK_SIZE);
  }
  return blocks;
}

inline MediaFiles MakeMediaFiles(const CTempDir& folder) {
  MediaFiles files;
  files.rawDv = folder.File("clip.dv");
  files.type1 = folder.File("type1.avi");
  files.type2 = folder.File("type2.avi");
  files.type2NoAudio = folder.File("noaudio.avi");
  files.type2ShortAudio = folder.File("shortaudio.avi");
  files.type2Mp2Audio = folder.File("mp2.avi");
  files.type2Unpacked = folder.File("unpacked.avi");
  files.audioFirst = folder.File("audiofirst.avi");
  files.notDvVideo = folder.File("mjpeg.avi");
  files.longType2 = folder.File("long.avi");
  files.ntscRaw = folder.File("ntsc.dv");
  files.ntscType1 = folder.File("ntsc1.avi");
  files.ntscType2 = folder.File("ntsc2.avi");
  const std::string q = "'";
  // The dv muxer emits a frame only with its audio, so give the length in time (5 frames).
  Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 "
         "-t 0.2 -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -ac 2 -f dv " + q + files.rawDv + q);
  Ffmpeg("-i " + q + files.rawDv + q + " -c:v copy -c:a pcm_s16le " + q + files.type2 + q);
  Ffmpeg("-i " + q + files.rawDv + q + " -an -c:v copy " + q + files.type2NoAudio + q);
  Ffmpeg("-i " + q + files.rawDv + q + " -f lavfi -t 0.09 -i sine=sample_rate=48000 -map 0:v -map 1:a "
         "-c:v copy -c:a pcm_s16le -ac 2 " + q + files.type2ShortAudio + q);
  Ffmpeg("-i " + q + files.rawDv + q + " -c:v copy -c:a mp2 " + q + files.type2Mp2Audio + q);
  Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t 0.2 -c:v dvvideo "
         "-pix_fmt yuv420p -c:a pcm_s16le -ac 2 " + q + files.type2Unpacked + q);
  Ffmpeg("-i " + q + files.rawDv + q + " -map 0:a -map 0:v -c:v copy -c:a pcm_s16le " + q + files.audioFirst + q);
  Ffmpeg("-f lavfi -i testsrc=size=64x48:rate=25 -frames:v 2 -c:v mjpeg " + q + files.notDvVideo + q);
  Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t 2 -c:v dvvideo "
         "-pix_fmt yuv420p -vtag dvsd -c:a pcm_s16le -ac 2 " + q + files.longType2 + q);
  const std::string ntsc = "-f lavfi -i testsrc=size=720x480:rate=30000/1001 ";
  const std::string ntscVideo = "-c:v dvvideo -pix_fmt yuv411p ";
  Ffmpeg(ntsc + ntscVideo + "-frames:v 6 -an -f dv " + q + files.ntscRaw + q);
  Ffmpeg(ntsc + "-f lavfi -i sine=sample_rate=48000 " + ntscVideo + "-frames:v 5 -vtag dvsd -c:a pcm_s16le -ac 2 " + q +
         files.ntscType2 + q);
  std::string ntscFrames = ReadWholeFile(files.ntscRaw);
  std::vector<std::string> ntscFrameList;
  for (std::size_t at = 0; at + 120000 <= ntscFrames.size(); at += 120000) ntscFrameList.push_back(ntscFrames.substr(at, 120000));
  WriteWholeFile(files.ntscType1, BuildType1Avi(ntscFrameList));
  std::string raw = ReadWholeFile(files.rawDv);
  for (std::size_t at = 0; at + FRAME_SIZE <= raw.size(); at += FRAME_SIZE) files.rawFrames.push_back(raw.substr(at, FRAME_SIZE));
  WriteWholeFile(files.type1, BuildType1Avi(files.rawFrames));
  return files;
}

// Made on first use, removed when the test program ends.
inline const MediaFiles& GetMediaFiles() {
  static CTempDir folder;
  static MediaFiles files = MakeMediaFiles(folder);
  return files;
}
