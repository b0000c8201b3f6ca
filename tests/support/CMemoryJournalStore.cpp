/*
 * Holds journal records in a map and appends an event for each change that really happened, so
 * failed saves and removals leave no trace in the log.
 */
#include "support/CMemoryJournalStore.h"

bool CMemoryJournalStore::Save(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  // A refused save leaves the old record in place. The default of -1 is never counted down.
  if (m_SavesLeft == 0) return false;
  if (m_SavesLeft > 0) --m_SavesLeft;
  m_Records[name] = bytes;
  m_Events.push_back({m_CardWrites ? m_CardWrites() : 0, m_CardFlushes ? m_CardFlushes() : 0, name, bytes});
  return true;
}

bool CMemoryJournalStore::Load(const std::string& name, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) {
  auto found = m_Records.find(name);
  if (found == m_Records.end()) return false;
  // One byte beyond the limit reveals an oversized record: with maxBytes 4, ten stored bytes come
  // back as 5.
  bytes.assign(found->second.begin(),
               found->second.begin() + static_cast<std::ptrdiff_t>(std::min(found->second.size(), maxBytes + 1)));
  return true;
}

bool CMemoryJournalStore::Remove(const std::string& name) {
  if (m_FailRemoves) return false;
  // Removing an absent name succeeds but logs nothing.
  if (m_Records.erase(name)) {
    m_Events.push_back({m_CardWrites ? m_CardWrites() : 0, m_CardFlushes ? m_CardFlushes() : 0, name, std::nullopt});
  }
  return true;
}

std::vector<std::string> CMemoryJournalStore::List() {
  std::vector<std::string> names;
  for (const auto& record : m_Records) names.push_back(record.first);
  return names;
}
