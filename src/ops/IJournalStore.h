// Where the move journals live: small named files in the user's state folder. The platform implements
// it; operations only name, save, load, list and remove whole records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class IJournalStore {
public:
  virtual ~IJournalStore() = default;
  // Replaces the record atomically and durably (synced before it returns). False on any failure; the
  // previous record with that name is then still whole.
  virtual bool Save(const std::string& name, const std::vector<std::uint8_t>& bytes) = 0;
  // At most maxBytes + 1 bytes of the record, so a reader can tell an oversized one. False when absent
  // or unreadable.
  virtual bool Load(const std::string& name, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) = 0;
  // Durably removes the record. True when it is gone (also when it never existed).
  virtual bool Remove(const std::string& name) = 0;
  // The names of the records present.
  virtual std::vector<std::string> List() = 0;
  // The folder, for messages.
  virtual std::string Location() const = 0;
};
