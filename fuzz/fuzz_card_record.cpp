// The card's own record (the 384 bytes after the blank frame, from any card) and the move journal (a
// file of the state folder): any bytes. What decodes encodes into a record that decodes the same.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "card/CardRecord.h"
#include "ops/MoveJournal.h"

namespace {
bool SameRecord(const CardRecord& a, const CardRecord& b) {
  return a.identity == b.identity && a.moving == b.moving && a.copying == b.copying && a.moveId == b.moveId &&
         a.slot == b.slot && a.from == b.from && a.to == b.to && a.length == b.length;
}

bool SameJournal(const MoveJournal& a, const MoveJournal& b) {
  return a.identity == b.identity && a.moveId == b.moveId && a.sectors == b.sectors && a.directory == b.directory &&
         a.slot == b.slot && a.from == b.from && a.to == b.to && a.length == b.length && a.progress == b.progress;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CardRecordBytes bytes {};
  std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
  CardRecord record;
  if (DecodeCardRecord(bytes.data(), record) == CardRecordRead::OK) {
    CardRecord again;
    if (DecodeCardRecord(EncodeCardRecord(record).data(), again) != CardRecordRead::OK || !SameRecord(record, again)) {
      std::abort();
    }
  }
  MoveJournal journal;
  if (DecodeMoveJournal(std::vector<std::uint8_t>(data, data + size), journal) == JournalRead::OK) {
    MoveJournal again;
    if (DecodeMoveJournal(EncodeMoveJournal(journal), again) != JournalRead::OK || !SameJournal(journal, again)) {
      std::abort();
    }
    MoveJournalName(journal);
  }
  return 0;
}
