// Disk arrival and removal from udev, as the device-change codes the window reacts to. The front end
// watches GetHandle() for input and calls ProcessEvents() when it is readable.
#pragma once
#include <functional>
#include <memory>

constexpr int DEVICE_ARRIVAL = 0x8000;
constexpr int DEVICE_REMOVE_COMPLETE = 0x8004;

// udev action of a block disk -> device-change code; 0 for actions that mean nothing here. A
// "change" (a card put into or taken out of a reader that stays plugged in) counts as arrival.
int DeviceChangeCode(const char* action);

class CUdevMonitor {
public:
  // eventCode: DEVICE_ARRIVAL or DEVICE_REMOVE_COMPLETE; eventData: the disk's device number.
  using Callback = std::function<void(int eventCode, int eventData)>;

  CUdevMonitor();
  ~CUdevMonitor();
  CUdevMonitor(const CUdevMonitor&) = delete;
  CUdevMonitor& operator=(const CUdevMonitor&) = delete;

  // Starts listening to block disks. False when udev is not available (no notifications then).
  bool Start(Callback callback);
  void Stop();
  // The descriptor to watch for input; -1 when not started.
  int GetHandle() const;
  // Reads every waiting event and calls the callback for each one that counts.
  void ProcessEvents();

private:
  struct Impl;
  std::unique_ptr<Impl> m_Impl;
};
