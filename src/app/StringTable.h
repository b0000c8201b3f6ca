// The string table itself (internal to LoadText): every text of the system, English ids and Russian
// ids + 1000, UTF-8.
#pragma once
#include <cstddef>

struct StringEntry {
  int id;
  const char* text;
};
extern const StringEntry STRING_TABLE[];
extern const std::size_t STRING_TABLE_SIZE;
