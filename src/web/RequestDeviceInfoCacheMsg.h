// The question to the host for its cached record of one device, answered in
// place during MessageCenter::GetData. The record's layout is shared with the
// host; the module reads only the platform code, the firmware and the
// jailbreak flag, and the meaning of the other fields is the host's.
#pragma once

#include <cstdint>
#include <string>

#include "core/BaseMessage.h"

// The host's values are left alone; every field starts defined so that
// copies never read indeterminate memory.
struct CachedDeviceBlock {
  int32_t platform = 0;  // 1 = iPhone
  int32_t hostValue1 = 0;
  std::wstring leadTexts[5];
  std::wstring fw;  // firmware version
  std::wstring moreTexts[19];
  int32_t hostValue2 = 0;
  std::wstring tailTexts[8];
};

struct CachedDeviceSlot {  // 24 bytes
  int32_t words[6] = {};
};

struct CachedDeviceInfo {
  std::wstring text1;
  std::wstring text2;
  CachedDeviceBlock device;
  int32_t counter1 = 0;
  int32_t counter2 = 0;
  int32_t hostValue3 = 0;
  bool flag1 = true;
  bool flag2 = true;
  bool isJailbreak = true;
  bool flag4 = false;
  std::wstring text3;
  int32_t counter3 = 0;
  int32_t counter4 = 0;
  int32_t counter5 = 0;
  unsigned char hostData[172] = {};
  CachedDeviceSlot slots[7];
};

class RequestDeviceInfoCacheMsg : public BaseMessage<RequestDeviceInfoCacheMsg> {
 public:
  std::wstring deviceId;  // in
  int32_t hostIndex = -1;  // carried, not read
  CachedDeviceInfo info;   // out, filled by the host
};
