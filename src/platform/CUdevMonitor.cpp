/*
 * Turns udev events for block disks into callback calls with a change code and a device number.
 * Start creates the context and the monitor, GetHandle gives the socket to wait on, and
 * ProcessEvents empties its queue.
 */
#include "platform/CUdevMonitor.h"

#include <cstring>
#include <libudev.h>

struct CUdevMonitor::Impl {
  udev* context = nullptr;
  udev_monitor* monitor = nullptr;
  Callback callback;
};

int DeviceChangeCode(const char* action) {
  if (!action) return 0;
  if (std::strcmp(action, "add") == 0 || std::strcmp(action, "change") == 0) return DEVICE_ARRIVAL;
  if (std::strcmp(action, "remove") == 0) return DEVICE_REMOVE_COMPLETE;
  return 0;
}

CUdevMonitor::CUdevMonitor() : m_Impl(std::make_unique<Impl>()) {}

CUdevMonitor::~CUdevMonitor() { Stop(); }

bool CUdevMonitor::Start(Callback callback) {
  Stop();
  m_Impl->context = udev_new();
  if (!m_Impl->context) return false;
  m_Impl->monitor = udev_monitor_new_from_netlink(m_Impl->context, "udev");
  // The device type "disk" keeps events of partitions away from the callback.
  if (!m_Impl->monitor || udev_monitor_filter_add_match_subsystem_devtype(m_Impl->monitor, "block", "disk") < 0 ||
      udev_monitor_enable_receiving(m_Impl->monitor) < 0) {
    Stop();
    return false;
  }
  m_Impl->callback = std::move(callback);
  return true;
}

// Works in any state, so Start uses it both to restart and to clean up a half-finished start; the
// null checks and resets make a repeated call harmless.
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
    int code = DeviceChangeCode(udev_device_get_action(device));
    int data = static_cast<int>(udev_device_get_devnum(device));
    // Released only after the action was compared, because the action string belongs to the
    // device.
    udev_device_unref(device);
    if (code != 0 && m_Impl->callback) m_Impl->callback(code, data);
  }
}
