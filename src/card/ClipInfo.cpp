/*
 * Moves clip info between the struct and its bytes on the card; writer and reader share the
 * offsets below, so a field moved there moves for both. The magic is copied either way without
 * being judged, so a caller asks IsValid before relying on what was read.
 */
#include "card/ClipInfo.h"

#include <algorithm>
#include <cstring>

#include "app/ByteOrder.h"
#include "app/Utf8.h"

namespace {
constexpr std::size_t NAME_OFFSET = 4;
constexpr std::size_t YEAR_OFFSET = 68;
constexpr std::size_t MONTH_OFFSET = 70;
constexpr std::size_t DAY_OFFSET = 74;  // after the day-of-week field, which stays 0
}

std::string ClipInfo::GetName() const {
  auto end = std::find(name.begin(), name.end(), '\0');
  return std::string(name.begin(), end);
}

void ClipInfo::SetName(const std::string& text) {
  // No character is cut in half; the last byte stays the terminating zero.
  std::size_t length = Utf8PrefixLength(text, CLIP_NAME_BYTES - 1);
  name.fill('\0');
  std::memcpy(name.data(), text.data(), length);
}

void WriteClipInfo(const ClipInfo& info, std::uint8_t* bytes) {
  // Also clears bytes 72 to 73 and 76 to 87, which no field below covers.
  std::memset(bytes, 0, CLIP_INFO_SIZE);
  WriteLittle32(bytes, info.magic);
  std::memcpy(bytes + NAME_OFFSET, info.name.data(), CLIP_NAME_BYTES);
  WriteLittle16(bytes + YEAR_OFFSET, info.year);
  WriteLittle16(bytes + MONTH_OFFSET, info.month);
  WriteLittle16(bytes + DAY_OFFSET, info.day);
}

ClipInfo ReadClipInfoBytes(const std::uint8_t* bytes) {
  ClipInfo info;
  info.magic = ReadLittle32(bytes);
  std::memcpy(info.name.data(), bytes + NAME_OFFSET, CLIP_NAME_BYTES);
  // The card's bytes may fill all 64 places without a NUL; giving up the last one lets GetName
  // stop inside the array.
  info.name[CLIP_NAME_BYTES - 1] = '\0';
  info.year = ReadLittle16(bytes + YEAR_OFFSET);
  info.month = ReadLittle16(bytes + MONTH_OFFSET);
  info.day = ReadLittle16(bytes + DAY_OFFSET);
  return info;
}
