// One connected (simulated) device.
//
// Lifetime: a DeviceData is created by DeviceManager when a device is
// registered and is never freed while the process runs, also after
// RemoveDevice: a worker that took the pointer from FindDevice may keep
// using it for as long as it runs. A removed device keeps answering with the
// values it was registered with; only FindDevice stops returning it.
//
// Every call may throw CorvaneException; a simulated device does so while
// it is told to fail (SimulatedDeviceProperties::failCalls or
// DeviceManager::SetSimulatedFailure).
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "device/AppManagerEx.h"
#include "device/DeviceInfo.h"

namespace VxK2Corvane {

// The plain records a simulated device is registered with
// (DeviceManager::RegisterSimulatedDevice).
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

class DeviceData {
 public:
  explicit DeviceData(const SimulatedDeviceProperties& props);
  DeviceData(const DeviceData&) = delete;
  DeviceData& operator=(const DeviceData&) = delete;

  const std::wstring& GetDeviceId() const { return props_.deviceId; }
  DeviceInfo* GetDevInfo();
  AppManagerEx* GetAppManagerEx();

  bool isPad() const;
  std::wstring GetDeviceIMEI() const;
  std::wstring GetDeviceIMEIWithDeamon() const;  // IMEI read through the device's helper
  std::wstring GetRomVersion() const;             // the firmware version
  int GetdeviceType() const;                      // 1 = iOS, 0 = Android
  bool IosIsJailbreaked() const;
  std::wstring GetDeviceResolution() const;       // "width*height"
  std::wstring GetProductType() const;
  std::wstring GetDeviceEncloSureColor() const;
  std::wstring GetDeviceColor() const;

  // Throws CorvaneException while the device is told to fail.
  void CheckCall() const;
  void SetFailCalls(bool fail) { failCalls_.store(fail); }

 private:
  const SimulatedDeviceProperties props_;  // as registered, never changed
  DeviceInfo info_;
  AppManagerEx apps_;
  std::atomic<bool> failCalls_;
};

}  // namespace VxK2Corvane
