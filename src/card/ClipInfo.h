// The 88-byte clip info trailer at byte 144000 of a clip's first cluster (little-endian).
#pragma once
#include <array>
#include <cstdint>
#include <string>

constexpr std::uint32_t CLIP_INFO_MAGIC = 0x5a64a520;
constexpr std::size_t CLIP_INFO_SIZE = 88;
constexpr std::size_t CLIP_NAME_BYTES = 64;  // at most 63 bytes and a NUL

struct ClipInfo {
  std::uint32_t magic = 0;
  std::array<char, CLIP_NAME_BYTES> name{};  // NUL-terminated, rest zero
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t day = 0;

  bool IsValid() const { return magic == CLIP_INFO_MAGIC; }
  std::string GetName() const;
  // Cuts to at most 63 bytes between characters (app/Utf8.h): never inside a UTF-8 sequence.
  void SetName(const std::string& text);
};

void WriteClipInfo(const ClipInfo& info, std::uint8_t* bytes);  // 88 bytes
ClipInfo ReadClipInfoBytes(const std::uint8_t* bytes);          // 88 bytes; name always terminated
