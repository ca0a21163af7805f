/*
 * Turns a fixed-width date text into epoch seconds. Shape and ranges are checked first, the fields
 * are then counted as if they were UTC, and the local zone offset is subtracted at the end.
 */
#include "device/CDealTime.h"

#include <ctime>

namespace {

// Reads exactly `digits` decimal digits at text[at].
bool ReadNumber(const std::string& text, size_t at, size_t digits, int& out) {
  // Checks no bounds itself: StringToTime confirms the 19 characters before calling.
  out = 0;
  for (size_t i = 0; i < digits; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

// Days from 1970-01-01 to the date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last: January 2000 belongs to 1999.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from 0000-03-01 to 1970-01-01, so the latter yields 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

long long CDealTime::StringToTime(const std::string& text) {
  // 0123456789012345678
  // YYYY-MM-DD hh:mm:ss
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
      text[13] != ':' || text[16] != ':') {
    return 0;
  }
  int year, month, day, hour, minute, second;
  if (!ReadNumber(text, 0, 4, year) || !ReadNumber(text, 5, 2, month) ||
      !ReadNumber(text, 8, 2, day) || !ReadNumber(text, 11, 2, hour) ||
      !ReadNumber(text, 14, 2, minute) || !ReadNumber(text, 17, 2, second)) {
    return 0;
  }
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1900 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 ||
      second > 59) {
    return 0;
  }
  const int monthDays = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
  if (day > monthDays) return 0;
  // Local time through localtime_r: mktime re-reads the zone file on each
  // call, which an answer of thousands of dates pays for thousands of times.
  const long long utc = DaysFromCivil(year, month, day) * 86400LL + hour * 3600 + minute * 60 + second;
  auto offsetAt = [](long long t) -> long long {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm local{};
    if (localtime_r(&tt, &local) == nullptr) return 0;
    return local.tm_gmtoff;
  };
  // The offset is first looked up with the local reading taken as UTC, which may lie across a zone
  // change from the real instant, so it is looked up again at the corrected time. At UTC+8,
  // 1970-01-02 00:00:00 gives 86400 - 28800 = 57600.
  const long long first = offsetAt(utc);
  long long t = utc - first;
  const long long second2 = offsetAt(t);
  if (second2 != first) t = utc - second2;
  return t;
}
