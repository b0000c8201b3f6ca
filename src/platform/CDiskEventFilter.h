// Which udev events of block disks mean that the cards may have changed. A disk appearing or going
// away counts; a "change" counts only when its medium changed (DISK_MEDIA_CHANGE, a new size or a new
// identity), since udev also sends one whenever a program closes a disk it had open for writing,
// this program included. Disks that can never be a card count for nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

struct DiskEvent {
  std::string action;         // "add", "remove", "change", ...
  std::string name;           // kernel name, such as "sdb"
  std::uint64_t number = 0;   // device number
  bool mediaChange = false;   // DISK_MEDIA_CHANGE=1
  std::uint64_t sectors = 0;  // size in 512-byte sectors when the event was sent
  std::string identity;       // the disk's serial or other identity, empty when none
};

class CDiskEventFilter {
public:
  // candidate(name, number): the disk could be a card (a drive that is probed, or a device named as
  // a card image). Asked at each event, so that settings changed meanwhile count.
  using Candidate = std::function<bool(const std::string& name, std::uint64_t number)>;
  explicit CDiskEventFilter(Candidate candidate) : m_Candidate(std::move(candidate)) {}

  // A disk that is there when listening starts: its figures are what later changes compare with.
  void Seed(const DiskEvent& present);
  // DEVICE_ARRIVAL, DEVICE_REMOVE_COMPLETE, or 0 for an event that changes no card.
  int Classify(const DiskEvent& event);

private:
  struct Figures {
    std::uint64_t sectors = 0;
    std::string identity;
  };
  Candidate m_Candidate;
  std::map<std::uint64_t, Figures> m_Known;  // by device number, candidates only
};
