// Decimal text read as atoi reads it, with the two policies for values
// outside int32, narrow and wide alike.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "web/DecimalText.h"

namespace {

TEST(DecimalText, LeadingDigitsAndOutOfRangePolicies) {
  struct Case {
    const char* text;
    // Out of range, the two columns part: 2147483648 is one above INT_MAX, so it saturates to
    // INT_MAX but gives 0 under the other policy.
    int saturating;
    int orZero;
  } cases[] = {
      {"", 0, 0},
      {"abc", 0, 0},
      {"  42xyz", 42, 42},
      {"\t-17", -17, -17},
      {"+8", 8, 8},
      {"- 5", 0, 0},
      {"2147483647", INT_MAX, INT_MAX},
      {"-2147483648", INT_MIN, INT_MIN},
      {"2147483648", INT_MAX, 0},
      {"-2147483649", INT_MIN, 0},
      {"99999999999999999999999", INT_MAX, 0},
      {"-99999999999999999999999", INT_MIN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string narrow = c.text;
    // Widening char by char is enough because the texts in the table are plain ASCII.
    const std::wstring wide(narrow.begin(), narrow.end());
    EXPECT_EQ(DecimalToIntSaturating(std::string_view(narrow)), c.saturating);
    EXPECT_EQ(DecimalToIntSaturating(std::wstring_view(wide)), c.saturating);
    EXPECT_EQ(DecimalToIntOrZero(std::string_view(narrow)), c.orZero);
    EXPECT_EQ(DecimalToIntOrZero(std::wstring_view(wide)), c.orZero);
  }
  // 4294967296 is 2 to the 32nd, so a result cut to 32 bits would show up as 0.
  EXPECT_EQ(DecimalToInt64Saturating(L"4294967296"), 4294967296LL);
  // Twenty nines exceed the 19-digit LLONG_MAX, so the 64-bit reader saturates too.
  EXPECT_EQ(DecimalToInt64Saturating(L"99999999999999999999"), LLONG_MAX);
}

}  // namespace
