// The per-device record the host registers with NetInfoHeler, and the numeric
// settings and selectors of the common query tail. Shared with the host, so
// the field order is part of the interface.
#pragma once

#include <cstdint>
#include <string>

// Chooses the defaults of the query tail for a device the host has not
// registered: 0 the Android defaults, any other value the iOS defaults.
enum EnumPhoneOS : int32_t {
  EnumPhoneOS_Android = 0,
  EnumPhoneOS_iOS = 1,
};

// The platform setting kept in the client INI; 2 marks an iPad.
enum ENUM_PLATFORM : int32_t {
  ENUM_PLATFORM_Default = 1,
  ENUM_PLATFORM_iPad = 2,
};

// The phone-OS setting kept in the client INI; only stored and returned.
enum ENUM_PHONEOS : int32_t {
  ENUM_PHONEOS_Default = 2,
};

// Passed and stored by value. Default construction gives empty texts and
// zero numbers and flags.
struct DeviceInfoForOstrel {
  std::wstring deviceId;
  int32_t platform = 0;  // 0 Android; any other value iOS; 512 is named Android
  std::wstring fw;
  bool isPad = false;
  int32_t resolutionFirst = 0;
  int32_t resolutionSecond = 0;
  std::wstring mobileType;
  std::wstring imei;
  std::wstring imsi;
  std::wstring uuid;
  std::wstring cuid;
  std::wstring mobileMac;
  bool isJailbreak = false;
  bool isOffline = false;
  std::wstring clientVersion;  // the query builders compute their own
  std::wstring pcMac;          // the query builders compute their own
  std::wstring phoneGpu;
};
