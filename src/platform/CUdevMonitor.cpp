/*
 * Watches udev for events on whole disks and reports those that CDiskEventFilter finds worth
 * reporting. Start opens the monitor and seeds the filter with the disks already present; the
 * owner then waits on GetHandle and calls ProcessEvents, which classifies each queued event and
 * passes a nonzero code to the callback.
 */
#include "platform/CUdevMonitor.h"

#include <cstdlib>
#include <cstring>
#include <libudev.h>
#include <optional>

// filter is empty until Start supplies the candidate; a non-null monitor after Start implies that
// it is set, which ProcessEvents relies on.
struct CUdevMonitor::Impl {
  udev* context = nullptr;
  udev_monitor* monitor = nullptr;
  Callback callback;
  std::optional<CDiskEventFilter> filter;
};

namespace {
// libudev returns null for an absent property or attribute.
std::string Text(const char* value) { return value ? value : ""; }

// Copies every string, so the event outlives the device. A missing size reads as 0 sectors.
DiskEvent DescribeDisk(udev_device* device) {
  DiskEvent event;
  event.action = Text(udev_device_get_action(device));
  event.name = Text(udev_device_get_sysname(device));
  event.number = static_cast<std::uint64_t>(udev_device_get_devnum(device));
  event.mediaChange = Text(udev_device_get_property_value(device, "DISK_MEDIA_CHANGE")) == "1";
  event.sectors = std::strtoull(Text(udev_device_get_sysattr_value(device, "size")).c_str(), nullptr, 10);
  event.identity = Text(udev_device_get_property_value(device, "ID_SERIAL"));
  return event;
}

// The disks present now, so that a later "change" is compared with what they were.
void SeedPresentDisks(udev* context, CDiskEventFilter& filter) {
  udev_enumerate* enumerate = udev_enumerate_new(context);
  if (!enumerate) return;
  udev_enumerate_add_match_subsystem(enumerate, "block");
  udev_enumerate_add_match_property(enumerate, "DEVTYPE", "disk");
  if (udev_enumerate_scan_devices(enumerate) == 0) {
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
      udev_device* device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
      // The disk may have gone since the scan.
      if (!device) continue;
      filter.Seed(DescribeDisk(device));
      udev_device_unref(device);
    }
  }
  udev_enumerate_unref(enumerate);
}
}  // namespace

CUdevMonitor::CUdevMonitor() : m_Impl(std::make_unique<Impl>()) {}

CUdevMonitor::~CUdevMonitor() { Stop(); }

bool CUdevMonitor::Start(Callback callback, CDiskEventFilter::Candidate candidate) {
  Stop();
  m_Impl->context = udev_new();
  if (!m_Impl->context) return false;
  m_Impl->monitor = udev_monitor_new_from_netlink(m_Impl->context, "udev");
  // The match is installed before receiving starts, so other devices' events are not queued.
  if (!m_Impl->monitor || udev_monitor_filter_add_match_subsystem_devtype(m_Impl->monitor, "block", "disk") < 0 ||
      udev_monitor_enable_receiving(m_Impl->monitor) < 0) {
    Stop();
    return false;
  }
  m_Impl->callback = std::move(callback);
  m_Impl->filter.emplace(std::move(candidate));
  // Seeding follows enabling, so a disk plugged in meanwhile still has its event waiting in the
  // socket.
  SeedPresentDisks(m_Impl->context, *m_Impl->filter);
  return true;
}

// Clearing both pointers makes a repeated call harmless; Start and the destructor call it
// regardless of state.
void CUdevMonitor::Stop() {
  if (m_Impl->monitor) udev_monitor_unref(m_Impl->monitor);
  if (m_Impl->context) udev_unref(m_Impl->context);
  m_Impl->monitor = nullptr;
  m_Impl->context = nullptr;
}

int CUdevMonitor::GetHandle() const { return m_Impl->monitor ? udev_monitor_get_fd(m_Impl->monitor) : -1; }

void CUdevMonitor::ProcessEvents() {
  if (!m_Impl->monitor) return;
  // The monitor's socket is non-blocking: receive_device returns null once the queue is empty.
  while (udev_device* device = udev_monitor_receive_device(m_Impl->monitor)) {
    DiskEvent event = DescribeDisk(device);
    udev_device_unref(device);
    int code = m_Impl->filter->Classify(event);
    if (code != 0 && m_Impl->callback) m_Impl->callback(code, static_cast<int>(event.number));
  }
}
