// The device-access library's device table. Devices here are simulated: the
// host (or a test) registers each with a plain record of its properties
// (SimulatedDeviceProperties, in DeviceData.h) and removes it when it
// disconnects. Thread-safe: one lock guards the table.
// Devices are never freed while the process runs (see DeviceData.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/CorvaneException.h"
#include "device/DeviceData.h"
#include "win32/ThreadAnnotations.h"

namespace VxK2Corvane {

class DeviceManager {
 public:
  static DeviceManager* GetInstance();

  // The connected device with this id, or null.
  DeviceData* FindDevice(const std::wstring& deviceId);

  // Connects a device; an already connected device with the same id is
  // replaced (the old object stays valid, see DeviceData.h).
  DeviceData* RegisterSimulatedDevice(const SimulatedDeviceProperties& props);
  // Disconnects it; false when it was not connected.
  bool RemoveDevice(const std::wstring& deviceId);
  void RemoveAllDevices();
  // Makes every call on the connected device throw (or stop throwing).
  bool SetSimulatedFailure(const std::wstring& deviceId, bool fail);

 private:
  DeviceManager() = default;
  DeviceData* FindLocked(const std::wstring& deviceId) REQUIRES(mutex_);

  ostrel_platform::Mutex mutex_;
  // `all_` owns every device ever registered, so pointers handed out stay
  // valid until the process ends.
  std::vector<std::unique_ptr<DeviceData>> all_ GUARDED_BY(mutex_);
  std::vector<DeviceData*> connected_ GUARDED_BY(mutex_);
};

}  // namespace VxK2Corvane
