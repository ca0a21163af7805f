/*
 * Checks StringToTime against texts read as local time in a fixed zone eight hours ahead of UTC,
 * then restores the TZ setting. Malformed or impossible dates must give 0, which is also the
 * proper result for 1970-01-01 08:00:00.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "device/CDealTime.h"

namespace {

TEST(CDealTime, StringToTimeInLocalZone) {
  const char* old = std::getenv("TZ");
  // The text is copied because setenv may invalidate the pointer from getenv; later, old is only
  // compared with null.
  const std::string saved = old != nullptr ? old : "";
  setenv("TZ", "CST-8", 1);
  tzset();
  struct Case {
    const char* text;
    long long seconds;
  } cases[] = {
      {"2012-12-12 12:12:12", 1355314332LL - 8 * 3600},
      {"1970-01-01 08:00:00", 0},
      {"2016-02-29 00:00:00", 1456704000LL - 8 * 3600},
      {"2015-02-29 00:00:00", 0},
      {"2012-13-01 00:00:00", 0},
      {"2012-12-12 24:00:00", 0},
      {"2012-12-12T12:12:12", 0},
      {"2012-12-12 12:12:1", 0},
      {"2012-12-12 12:12:12 ", 0},
      {"20x2-12-12 12:12:12", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.seconds, CDealTime::StringToTime(c.text));
  }
  if (old != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
