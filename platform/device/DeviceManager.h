// The device-access library's device table. Devices here are simulated: the
// host (or a test) registers each with a plain record of its properties and
// removes it when it disconnects. Thread-safe: one lock guards the table.
// Devices are never freed while the process runs (see DeviceData.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/CorvaneException.h"
#include "device/DeviceData.h"
#include "win32/ThreadAnnotations.h"

namespace VxK2Corvane {

struct SimulatedAppProperties {
  std::wstring identifier;
  std::wstring appText;  // display name
  int state = 0;
  long long itunesId = 0;
  std::wstring purchaser;
  std::wstring signInfo;
};

struct SimulatedDeviceProperties {
  std::wstring deviceId;
  int deviceType = 1;  // 1 = iOS, 0 = Android
  std::wstring firmwareVersion;
  bool isPad = false;
  std::wstring imei;
  std::wstring imeiWithDaemon;  // empty = same as imei
  std::wstring modelName;
  std::wstring productType;
  std::wstring enclosureColor;
  std::wstring deviceColor;
  std::wstring resolution;  // "width*height"
  int jailBreakedState = 0;
  std::vector<SimulatedAppProperties> apps;
  bool failCalls = false;  // every call throws CorvaneException
};

class DeviceManager {
 public:
  static DeviceManager* GetInstance();

  // The connected device with this id, or null.
  DeviceData* FindDevice(const std::wstring& deviceId);
  std::vector<std::wstring> GetDeviceIds();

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
