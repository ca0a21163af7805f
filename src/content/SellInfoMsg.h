// Messages and records of the sale and warranty look-up.
#pragma once

#include <string>

#include "core/BaseMessage.h"
#include "win32/Kernel.h"

// Only year, month and day are filled; year 999 stands for "expired".
// SYSTEMTIME has no initialisers: every SellDate is value-initialised ({}).
using SellDate = SYSTEMTIME;

// A year after 2006, or the "expired" year 999.
inline bool IsValidSellDate(const SellDate& d) { return d.wYear > 2006 || d.wYear == 999; }

// Send road; starts a worker only when the host's record of the device holds
// state 1.
class RequestDeviceSellInfoMsg : public BaseMessage<RequestDeviceSellInfoMsg> {
 public:
  std::wstring deviceId;
  std::wstring serialNumber;
};

// taskId is the worker's task id. Both dates are zero unless a valid record
// was found.
class ResponseDeviceSellInfoMsg : public BaseMessage<ResponseDeviceSellInfoMsg> {
 public:
  std::wstring deviceId;
  SellDate coverageStartDate{};
  SellDate coverageEndDate{};
};
