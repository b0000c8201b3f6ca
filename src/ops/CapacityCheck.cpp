#include "ops/CapacityCheck.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "app/ByteOrder.h"
#include "app/Log.h"
#include "card/CDisk.h"
#include "ops/CCardSession.h"

namespace {
constexpr char MAGIC[8] = {'V', 'N', 'T', 'R', 'L', 'C', 'A', 'P'};
constexpr std::size_t ID_AT = 8;
constexpr std::size_t PLACE_AT = 24;
constexpr std::uint64_t MIN_STEP = 1u << 20;
constexpr std::uint64_t MAX_PLACES = 256;

using Sector = std::array<std::uint8_t, SECTOR_SIZE>;

// The card's transfers with each failure told to the user as it happens.
class CToldDisk {
public:
  explicit CToldDisk(CCardSession& session) : m_Session(session) {}
  bool ReadSectorAt(std::uint64_t offset, std::uint8_t* sector) {
    return m_Session.m_Disk.ReadSectorAt(offset, sector) || Told();
  }
  bool WriteSectorAt(std::uint64_t offset, const std::uint8_t* sector) {
    return m_Session.m_Disk.WriteSectorAt(offset, sector) || Told();
  }
  bool DropCache() { return m_Session.m_Disk.DropCache() || Told(); }
  bool Flush() { return m_Session.m_Disk.Flush() || Told(); }
  const CDisk& Card() const { return m_Session.m_Disk; }

private:
  bool Told() { return m_Session.ReportCardFailure(); }

  CCardSession& m_Session;
};

struct Place {
  std::uint64_t offset = 0;
  bool marked = false;  // a marker is written here (data area); elsewhere the card is only read
  Sector original {};
};

std::uint64_t SampleStep(std::uint64_t end) {
  std::uint64_t step = MIN_STEP;
  while (step * MAX_PLACES < end) step *= 2;
  return step;
}

// Every step from the directory sector on, and the last sector of the last cluster.
std::vector<Place> SamplePlaces(const CDisk& disk) {
  const std::uint64_t end = ClusterOffset(disk.m_TotalClusters);
  std::vector<Place> places;
  for (std::uint64_t offset = 0; offset < end; offset += SampleStep(end)) places.push_back({offset, false, {}});
  if (places.back().offset != end - SECTOR_SIZE) places.push_back({end - SECTOR_SIZE, false, {}});
  for (Place& place : places) place.marked = place.offset >= DATA_AREA_OFFSET;
  return places;
}

// The marker of one place of one check: the magic, the check's id, the place, then bytes that differ
// from place to place (a card returning zeros or a constant never passes).
Sector Marker(const std::array<std::uint8_t, 16>& id, std::uint64_t offset) {
  Sector marker {};
  std::memcpy(marker.data(), MAGIC, sizeof MAGIC);
  std::memcpy(marker.data() + ID_AT, id.data(), id.size());
  WriteLittle64(marker.data() + PLACE_AT, offset);
  std::uint64_t state = offset ^ ReadLittle64(id.data());
  for (std::size_t i = PLACE_AT + 8; i + 8 <= SECTOR_SIZE; i += 8) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    WriteLittle64(marker.data() + i, state);
  }
  return marker;
}

// The place a marker of this check names, when sector is one.
bool MarkerPlace(const Sector& sector, const std::array<std::uint8_t, 16>& id, std::uint64_t& offset) {
  if (std::memcmp(sector.data(), MAGIC, sizeof MAGIC) != 0 || std::memcmp(sector.data() + ID_AT, id.data(), id.size()) != 0) {
    return false;
  }
  offset = ReadLittle64(sector.data() + PLACE_AT);
  return sector == Marker(id, offset);
}

// Whether one sector keeps a marker, read back from the medium; it is put back as it was. FAILED
// when a transfer failed.
CapacityResult Keeps(CToldDisk& disk, const std::array<std::uint8_t, 16>& id, std::uint64_t offset) {
  Sector original {}, now {};
  if (!disk.ReadSectorAt(offset, original.data())) return CapacityResult::FAILED;
  bool written = disk.WriteSectorAt(offset, Marker(id, offset).data());
  bool read = written && disk.DropCache() && disk.ReadSectorAt(offset, now.data());
  bool putBack = written && disk.WriteSectorAt(offset, original.data()) && disk.Flush();
  if (!read || !putBack) return CapacityResult::FAILED;
  return now == Marker(id, offset) ? CapacityResult::GENUINE : CapacityResult::SMALLER;
}

// A card that loses what is written past its real end: that end lies between held (a sector that
// keeps what it is given) and lost; halving the range to 1 MiB names it.
CapacityResult FindLossEnd(CToldDisk& disk, const std::array<std::uint8_t, 16>& id, std::uint64_t held,
                           std::uint64_t& lost) {
  while (lost - held > MIN_STEP) {
    std::uint64_t middle = (held + (lost - held) / 2) / SECTOR_SIZE * SECTOR_SIZE;
    CapacityResult kept = Keeps(disk, id, middle);
    if (kept == CapacityResult::FAILED) return kept;
    (kept == CapacityResult::GENUINE ? held : lost) = middle;
  }
  return CapacityResult::SMALLER;
}

// Puts back every marked place written so far, then flushes. A failure is told.
bool PutBack(CToldDisk& disk, const std::vector<Place>& places, std::size_t written) {
  bool done = true;
  for (std::size_t i = 0; i < written; ++i) {
    if (places[i].marked) done = disk.WriteSectorAt(places[i].offset, places[i].original.data()) && done;
  }
  return disk.Flush() && done;
}
}  // namespace

CapacityResult CheckRealCapacity(CCardSession& session, std::uint64_t& realBytes) {
  CToldDisk disk(session);
  std::vector<Place> places = SamplePlaces(disk.Card());
  std::array<std::uint8_t, 16> id {};
  std::random_device random;
  for (std::size_t i = 0; i < id.size(); i += 4) WriteLittle32(id.data() + i, random());
  for (Place& place : places) {
    if (!disk.ReadSectorAt(place.offset, place.original.data())) return CapacityResult::FAILED;
  }
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (!places[i].marked) continue;
    if (!disk.WriteSectorAt(places[i].offset, Marker(id, places[i].offset).data())) {
      PutBack(disk, places, i);
      return CapacityResult::FAILED;
    }
  }
  bool read = disk.DropCache();
  std::uint64_t lost = UINT64_MAX;  // the first place that lost what it held
  std::uint64_t wrap = 0;           // the common divisor of the distances a marker moved
  for (const Place& place : places) {
    Sector now {};
    if (!read || !(read = disk.ReadSectorAt(place.offset, now.data()))) break;
    const Sector expected = place.marked ? Marker(id, place.offset) : place.original;
    std::uint64_t from = 0;
    if (now == expected) continue;
    if (MarkerPlace(now, id, from) && from != place.offset) {
      wrap = std::gcd(wrap, from > place.offset ? from - place.offset : place.offset - from);
    } else {
      lost = std::min(lost, place.offset);
    }
  }
  bool putBack = PutBack(disk, places, places.size());
  if (!read || !putBack) return CapacityResult::FAILED;
  if (lost == UINT64_MAX && wrap == 0) return CapacityResult::GENUINE;
  // The card is not what it claims, so the clock area may now be written to (and put back) as well;
  // a card whose directory sector does not hold is no card at all.
  if (wrap == 0 && FindLossEnd(disk, id, 0, lost) == CapacityResult::FAILED) return CapacityResult::FAILED;
  realBytes = std::min(lost, wrap == 0 ? UINT64_MAX : wrap);
  session.Log().LogMessage("capacity check: the card holds about %llu bytes, not %llu",
                           static_cast<unsigned long long>(realBytes),
                           static_cast<unsigned long long>(disk.Card().m_SectorCount * SECTOR_SIZE));
  return CapacityResult::SMALLER;
}
