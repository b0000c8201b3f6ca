#include "app/Utf8.h"

namespace {
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The sequence length a lead byte announces; 0 for bytes that never lead (C0 and C1 only ever begin
// overlong forms, F5..FF values above U+10FFFF).
std::size_t AnnouncedLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The leads whose second byte is narrower than 80..BF: E0 (overlong below A0), ED (surrogates from
// A0), F0 (overlong below 90), F4 (above U+10FFFF from 90).
bool SecondByteFits(unsigned char lead, unsigned char second) {
  switch (lead) {
    case 0xE0: return second >= 0xA0;
    case 0xED: return second <= 0x9F;
    case 0xF0: return second >= 0x90;
    case 0xF4: return second <= 0x8F;
    default: return true;
  }
}
}  // namespace

std::size_t Utf8SequenceLength(const std::string& text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t length = AnnouncedLength(byte(at));
  if (length == 0 || length > text.size() - at) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if (!IsContinuation(byte(at + i))) return 0;
  return length < 3 || SecondByteFits(byte(at), byte(at + 1)) ? length : 0;
}

std::size_t Utf8PrefixLength(const std::string& text, std::size_t maxBytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t length = Utf8SequenceLength(text, end);
    std::size_t next = end + (length == 0 ? 1 : length);
    if (next > maxBytes) break;
    end = next;
  }
  return end;
}
