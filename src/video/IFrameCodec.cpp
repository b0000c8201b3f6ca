/*
 * Forwards the free functions to one process-wide codec pointer that SetFrameCodec installs; while
 * it is null, the calls answer MEDIA_MISSING or false. The pointer is not owned, so the codec must
 * outlive its use here.
 */
#include "video/IFrameCodec.h"

namespace {
IFrameCodec* g_Codec = nullptr;
}

void SetFrameCodec(IFrameCodec* codec) { g_Codec = codec; }
IFrameCodec* GetFrameCodec() { return g_Codec; }

bool IsDirectX8Present() { return g_Codec && g_Codec->IsDirectX8Present(); }

int DecodeDvFrame(const std::uint8_t* frame, std::uint32_t* pixels) {
  return g_Codec ? g_Codec->DecodeDvFrame(frame, pixels) : MEDIA_MISSING;
}

int EncodeDvFrame(const std::uint32_t* pixels, std::uint8_t* frame) {
  return g_Codec ? g_Codec->EncodeDvFrame(pixels, frame) : MEDIA_MISSING;
}

int ConvertAviToDv(const std::string& source, const std::string& destination, int audioStream) {
  return g_Codec ? g_Codec->ConvertAviToDv(source, destination, audioStream) : MEDIA_MISSING;
}
