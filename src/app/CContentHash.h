// A 128-bit fingerprint of a stream of bytes, stable across machines (the words are read little-endian),
// for telling whether two clips, clocks or files hold the same content. Not a defence against anyone
// who builds collisions on purpose; two different contents collide with a chance of about 2^-128.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class CContentHash {
public:
  CContentHash();
  // Continues the stream with size more bytes.
  void Add(const std::uint8_t* bytes, std::size_t size);
  void Add(const std::string& text) { Add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()); }
  // The fingerprint of everything added so far, as 32 lower-case hex digits.
  std::string Text() const;
  std::uint64_t Length() const { return m_Length; }

private:
  static constexpr std::size_t STRIPE = 64;  // bytes taken by one round over the eight lanes
  void Round(const std::uint8_t* stripe);

  std::array<std::uint64_t, 8> m_Lanes;
  std::array<std::uint8_t, STRIPE> m_Pending{};
  std::size_t m_PendingSize = 0;
  std::uint64_t m_Length = 0;
};

// True for a fingerprint as Text() writes it.
bool IsFingerprintText(const std::string& text);
