/*
 * Searches the embedded table by number; the first match wins, and an unknown number gives an
 * empty span.
 */
#include "video/StoredResources.h"

#include "video/StoredResourceTable.h"

std::span<const std::uint8_t> LoadBinaryResource(int number) {
  for (std::size_t i = 0; i < STORED_RESOURCE_COUNT; ++i) {
    if (STORED_RESOURCES[i].number == number) return {STORED_RESOURCES[i].bytes, STORED_RESOURCES[i].size};
  }
  return {};
}
