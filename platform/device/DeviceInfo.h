// A device's information record. The data members are set once when the
// device is registered and never change afterwards, so any thread may read
// them without a lock for as long as the DeviceData lives.
#pragma once

#include <string>

namespace VxK2Corvane {

class DeviceData;

class DeviceInfo {
 public:
  int deviceType = 1;             // OS type: 1 = iOS, 0 = Android
  std::wstring firmwareVersion;   // e.g. "7.1.2" or "4.4.2"
  std::wstring modelName;         // e.g. "iPhone 5s"
  std::wstring productType;       // e.g. "iPhone6,1"
  int jailBreakedState = 0;       // 0 = not jailbroken

  // These may throw CorvaneException when the device is told to fail.
  std::wstring GetDevModelName() const;
  std::wstring GetProductType() const;
  int IosJailBreakedState() const;

 private:
  friend class DeviceData;
  const DeviceData* owner_ = nullptr;
};

}  // namespace VxK2Corvane
