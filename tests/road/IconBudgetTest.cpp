#include "road/IconBudget.h"

#include <gtest/gtest.h>

#include "support/ScopedSetting.h"

namespace {

using ostrel_test::ScopedSetting;

TEST(IconBudgetTest, CapCountsEveryCallAndSettingsOutOfRangeAreHeld) {
  struct Case {
    const wchar_t* maxDownloads;
    const wchar_t* deadlineMs;
    int allowed;
  };
  // A deadline past any clock's range is held, not overflowed; negative
  // values count as 0.
  for (const Case& c : {Case{L"3", L"9223372036854775807", 3}, Case{L"-5", L"60000", 0},
                        Case{L"2", L"-1", 0}}) {
    SCOPED_TRACE(testing::Message() << c.maxDownloads << " " << c.deadlineMs);
    ScopedSetting cap(L"Icons.MaxDownloadsPerAnswer", c.maxDownloads);
    ScopedSetting deadline(L"Icons.DeadlineMs", c.deadlineMs);
    IconBudget budget(L"IconBudgetTest");
    int taken = 0;
    for (int i = 0; i < 10; ++i) taken += budget.TakeDownload() ? 1 : 0;
    EXPECT_EQ(taken, c.allowed);
  }
}

}  // namespace
