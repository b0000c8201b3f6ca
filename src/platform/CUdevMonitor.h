// Disk arrival and removal from udev, as the device-change codes the window reacts to: only events
// that may change the cards count (CDiskEventFilter). The front end watches GetHandle() for input and
// calls ProcessEvents() when it is readable.
#pragma once
#include <functional>
#include <memory>

#include "platform/CDiskEventFilter.h"

constexpr int DEVICE_ARRIVAL = 0x8000;
constexpr int DEVICE_REMOVE_COMPLETE = 0x8004;

class CUdevMonitor {
public:
  // eventCode: DEVICE_ARRIVAL or DEVICE_REMOVE_COMPLETE; eventData: the disk's device number.
  using Callback = std::function<void(int eventCode, int eventData)>;

  CUdevMonitor();
  ~CUdevMonitor();
  CUdevMonitor(const CUdevMonitor&) = delete;
  CUdevMonitor& operator=(const CUdevMonitor&) = delete;

  // Starts listening to block disks; candidate tells which disks could be cards. False when udev is
  // not available (no notifications then).
  bool Start(Callback callback, CDiskEventFilter::Candidate candidate);
  void Stop();
  // The descriptor to watch for input; -1 when not started.
  int GetHandle() const;
  // Reads every waiting event and calls the callback for each one that counts.
  void ProcessEvents();

private:
  struct Impl;
  std::unique_ptr<Impl> m_Impl;
};
