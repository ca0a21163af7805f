// Time texts of the device library's companion.
#pragma once

#include <string>

class CDealTime {
 public:
  // "YYYY-MM-DD hh:mm:ss" read as local time, in seconds since the epoch;
  // 0 for any other text or a date that does not exist.
  static long long StringToTime(const std::string& text);
};
