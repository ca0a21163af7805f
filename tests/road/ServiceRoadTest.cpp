// The road's last step on its own: the paths the rankings do not take (a
// posted answer, no answer after a failure) reach the window as a feature
// on the road would send them.
#include <gtest/gtest.h>

#include <stdexcept>

#include "catalogue/RankSoftsMsg.h"
#include "road/ServiceRoad.h"
#include "support/ModuleHost.h"

using ServiceRoad::Delivery;
using ServiceRoad::OnFailure;
using ostrel_test::ModuleHost;

namespace {

TEST(ServiceRoadTest, AnswerSendsOnceStampedOrNotAtAll) {
  struct Case {
    const char* name;
    Delivery delivery;
    OnFailure failure;
    bool throws;
    bool answers;    // what the body returns when it does not throw
    size_t arrive;   // answers the window gets
    size_t items;    // items the answer holds
  };
  const Case cases[] = {
      {"posted", Delivery::PostToMainWindow, OnFailure::NoAnswer, false, true, 1, 1},
      {"body says none", Delivery::SendToMainWindow, OnFailure::EmptyAnswer, false, false, 0, 0},
      {"throws, empty answer", Delivery::PostToMainWindow, OnFailure::EmptyAnswer, true, true, 1, 0},
      {"throws, no answer", Delivery::SendToMainWindow, OnFailure::NoAnswer, true, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleHost host;
    const int rc = ServiceRoad::Answer<ResponseEditerRecommendInfoMsg>(
        "RoadTest", c.delivery, c.failure,
        [](ResponseEditerRecommendInfoMsg& m) {
          m.taskId = 41;
          m.deviceId = L"dev";
        },
        [&](ResponseEditerRecommendInfoMsg& m) {
          m.items.emplace_back();
          if (c.throws) throw std::runtime_error("parser failed");
          return c.answers;
        });
    EXPECT_EQ(rc, 0);
    if (c.arrive > 0) {
      ASSERT_TRUE(host.window.WaitForType<ResponseEditerRecommendInfoMsg>(c.arrive));
      auto* answer = host.window.All<ResponseEditerRecommendInfoMsg>().at(0);
      EXPECT_EQ(answer->taskId, 41);
      EXPECT_EQ(answer->deviceId, L"dev");
      EXPECT_EQ(answer->items.size(), c.items);
    }
    // A post is queued: let the window take everything before counting.
    host.window.WaitForCount(c.arrive + 1, std::chrono::milliseconds(100));
    EXPECT_EQ(host.window.CountOf<ResponseEditerRecommendInfoMsg>(), c.arrive);
  }
}

}  // namespace
