// The phone the update-check suites connect: Android (type 0) or iOS (1).
#pragma once

#include "device/DeviceManager.h"

namespace ostrel_test {

inline VxK2Corvane::SimulatedDeviceProperties UpdatePhone(int type) {
  VxK2Corvane::SimulatedDeviceProperties p;
  p.deviceId = type == 0 ? L"android-1" : L"ios-1";
  p.deviceType = type;
  p.firmwareVersion = type == 0 ? L"4.4.2" : L"7.1.2";
  p.imei = L"860000000000001";
  return p;
}

}  // namespace ostrel_test
