// The table of stored files that the build embeds from resources/binary (internal to LoadBinaryResource).
#pragma once
#include <cstddef>
#include <cstdint>

struct StoredResource {
  int number;
  const std::uint8_t* bytes;
  std::size_t size;
};
extern const StoredResource STORED_RESOURCES[];
extern const std::size_t STORED_RESOURCE_COUNT;
