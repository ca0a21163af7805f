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

#include "device/AppManagerEx.h"
#include "device/DeviceInfo.h"

namespace VxK2Corvane {

struct SimulatedDeviceProperties;

class DeviceData {
 public:
  explicit DeviceData(const SimulatedDeviceProperties& props);
  DeviceData(const DeviceData&) = delete;
  DeviceData& operator=(const DeviceData&) = delete;

  const std::wstring& GetDeviceId() const { return id_; }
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
  std::wstring id_;
  bool isPad_;
  std::wstring imei_;
  std::wstring imeiWithDaemon_;
  std::wstring resolution_;
  std::wstring enclosureColor_;
  std::wstring deviceColor_;
  DeviceInfo info_;
  AppManagerEx apps_;
  std::atomic<bool> failCalls_;
};

}  // namespace VxK2Corvane
