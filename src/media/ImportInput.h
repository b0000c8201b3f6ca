// Opening any media file as the source of a conversion, and choosing its streams. Only the local file
// is read: formats that open further files or addresses by themselves (playlists, concat lists) are
// refused, so a crafted file cannot make the conversion read anything else.
#pragma once
#include <cstdint>
#include <string>

#include "media/FfmpegHandles.h"

// The file with its format probed from its bytes and its streams found; empty on failure.
InputHandle OpenMediaInput(const std::string& path);
// The video stream to convert: FFmpeg's best video stream that is not a cover picture; -1 if none.
int FindVideoStream(AVFormatContext* input);
int CountAudioStreams(const AVFormatContext* input);
// The stream index of the n-th audio stream (from 0); -1 when there is none.
int FindAudioStream(const AVFormatContext* input, int n);
// Keeps the video stream and one audio stream, the audioStream-th (from 0) or, when audioStream is
// negative, the first if any, and discards every other stream. audio: its index, -1 for none. False
// when the audio stream asked for does not exist.
bool SelectStreams(AVFormatContext* input, int video, int audioStream, int& audio);
// A decoder for the stream, opened with FFmpeg's automatic threading; empty when it has none.
CodecHandle OpenStreamDecoder(const AVStream* stream);
// How far position is through a file of size bytes, in thousandths (0 when the size is not known).
std::uint32_t Permille(std::int64_t position, std::int64_t size);
// False for a packet said to lie beyond the end of a file of fileSize bytes (0: not known): the dv
// demuxer hands out a frame cut off by the end of a file whole, its missing part left from the frame
// before.
bool LiesInsideFile(const AVPacket* packet, std::int64_t fileSize);
