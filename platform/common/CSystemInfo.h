// Facts about this PC.
#pragma once

#include <string>

class CSystemInfo {
 public:
  // The MAC address of the first network interface (by name order) that is
  // not loopback and has a non-zero address, from /sys/class/net, as six
  // upper-case hex pairs joined by "-" ("00-1A-2B-3C-4D-5E"). The setting
  // "System.MacAddress" overrides it when set. Empty when none is found.
  static std::string GetMac();
};
