// Journal stores for tests: records in memory, each change logged with the number of card writes and
// flushes made before it, so a power cut can be replayed across card and journal together.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "ops/IJournalStore.h"

struct JournalEvent {
  std::size_t cardWrites = 0;   // card writes made before this change
  std::size_t cardFlushes = 0;  // card flushes made before this change
  std::string name;
  std::optional<std::vector<std::uint8_t>> bytes;  // none: removed
};

class CMemoryJournalStore : public IJournalStore {
public:
  std::map<std::string, std::vector<std::uint8_t>> m_Records;
  std::vector<JournalEvent> m_Events;
  // How many card writes and flushes have been made so far (unset: 0).
  std::function<std::size_t()> m_CardWrites;
  std::function<std::size_t()> m_CardFlushes;
  int m_SavesLeft = -1;  // saves that succeed before every later one fails (-1: all succeed)
  bool m_FailRemoves = false;

  bool Save(const std::string& name, const std::vector<std::uint8_t>& bytes) override;
  bool Load(const std::string& name, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) override;
  bool Remove(const std::string& name) override;
  std::vector<std::string> List() override;
  std::string Location() const override { return "/memory/state"; }
};
