// Kinds that run one worker per name, asked for the same name by many host
// threads at the same moment while the services hold every answer: the skip
// kinds (recommendations for an installed application, the clean-up list,
// the web page package) start exactly one worker per name, and every request
// of a name gets that worker's task id; the replace kind (the search) leaves
// exactly one worker without a stop request, so one answer comes.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/DailyAndGuessInfoMsg.h"
#include "catalogue/RecommendSoftMsg.h"
#include "catalogue/WebAppSearchMsg.h"
#include "content/WebAdvertisementMsg.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"
#include "support/Gate.h"
#include "support/ModuleHost.h"
#include "support/RuntimeFolder.h"
#include "support/SampleServices.h"
#include "support/WholeKinds.h"

using namespace ostrel_test;

namespace {

constexpr int kHostThreads = 8;

class OneLaunch : public ::testing::Test {
 protected:
  OneLaunch() {
    samples.ServeOn(host.familyA);
    samples.ServeOn(host.familyB);
    ConnectSampleDevices();
  }
  ~OneLaunch() override {
    samples.Unhold();
    host.WaitForWorkers();
  }

  // Runs send(thread) on kHostThreads host threads released together.
  static void AllAtOnce(const std::function<void(int)>& send) {
    Gate go;
    std::vector<std::thread> threads;
    for (int t = 0; t < kHostThreads; ++t)
      threads.emplace_back([&, t] {
        go.Wait();
        send(t);
      });
    go.Open();
    for (auto& t : threads) t.join();
  }

  // Requests that reached the named sample service, on both families.
  size_t Served(const std::string& service) const {
    size_t n = 0;
    for (const LoopbackServer* server : {&host.familyA, &host.familyB})
      for (const auto& r : server->requests())
        if (SampleServices::ServiceFor(r) == service) ++n;
    return n;
  }

  static size_t Running() { return Singleton::GetThreadManager()->RunningCount(); }

  SampleServices samples;  // outlives the servers that call it
  RuntimeFolder runtime;   // outlives the host's workers
  ModuleHost host;
};

TEST_F(OneLaunch, SkipKindStartsOneWorkerPerNameAndAnswersEveryRequestWithItsTaskId) {
  constexpr int kIdentifiers = 20;
  samples.Hold();
  // taskIds[identifier][thread]; each thread asks for every identifier, in
  // its own order.
  std::vector<std::vector<int>> taskIds(kIdentifiers, std::vector<int>(kHostThreads, 0));
  AllAtOnce([&](int t) {
    for (int i = 0; i < kIdentifiers; ++i) {
      const int serial = (i + t * 3) % kIdentifiers;
      taskIds[serial][t] = kinds::RecommendSoft(SampleDevices()[0], serial, host.familyA.url(""));
    }
  });
  EXPECT_EQ(Running(), static_cast<size_t>(kIdentifiers));
  std::set<int> distinct;
  for (int i = 0; i < kIdentifiers; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(taskIds[i][0], 0);
    for (int t = 1; t < kHostThreads; ++t) EXPECT_EQ(taskIds[i][t], taskIds[i][0]);
    distinct.insert(taskIds[i][0]);
  }
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kIdentifiers));

  samples.Unhold();
  ASSERT_TRUE(host.WaitForWorkers(std::chrono::seconds(30)));
  EXPECT_EQ(Served("recommend-soft"), static_cast<size_t>(kIdentifiers));
  EXPECT_TRUE(host.window.WaitForType<ResponseRecommendSoftMsg>(kIdentifiers));
  // One final answer per identifier, carrying the task id every request got.
  std::multiset<int> answered;
  for (const auto* m : host.window.All<ResponseRecommendSoftMsg>()) answered.insert(m->workerTaskId);
  EXPECT_EQ(answered, std::multiset<int>(distinct.begin(), distinct.end()));
}

TEST_F(OneLaunch, SendRoadSkipKindStartsOneWorkerPerDevice) {
  constexpr int kDevices = 6;
  std::vector<std::wstring> devices;
  for (int d = 0; d < kDevices; ++d) devices.push_back(OwnDevice(SampleDevices()[0], d));
  samples.Hold();
  AllAtOnce([&](int t) {
    for (int d = 0; d < kDevices; ++d) {
      RequestOneKeyCleanRecommendMsg r;
      r.deviceId = devices[(d + t) % kDevices];
      r.Send();
    }
  });
  EXPECT_EQ(Running(), static_cast<size_t>(kDevices));
  samples.Unhold();
  ASSERT_TRUE(host.WaitForWorkers(std::chrono::seconds(30)));
  EXPECT_EQ(Served("clean-up"), static_cast<size_t>(kDevices));
  // Posted answers: the window may record them after the workers ended.
  EXPECT_TRUE(host.window.WaitForType<ResponseOneKeyCleanRecommendMsg>(kDevices));
  std::multiset<std::wstring> answered;
  for (const auto* m : host.window.All<ResponseOneKeyCleanRecommendMsg>()) answered.insert(m->deviceId);
  EXPECT_EQ(answered, std::multiset<std::wstring>(devices.begin(), devices.end()));
}

// The fixed-name kind, a pair sent together round after round: one worker
// each round, and (as the kind does) no answer.
TEST_F(OneLaunch, FixedNameKindSentInPairsStartsOneWorkerEachRound) {
  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    samples.Hold();
    Gate go;
    auto send = [&] {
      go.Wait();
      RequestWebAdvertisementMsg r;
      r.Send();
    };
    std::thread first(send), second(send);
    go.Open();
    first.join();
    second.join();
    const size_t running = Running();
    samples.Unhold();
    ASSERT_TRUE(host.WaitForWorkers(std::chrono::seconds(10)));
    ASSERT_EQ(running, 1u);
    ASSERT_EQ(Served("web-page-version"), static_cast<size_t>(round + 1));
  }
  EXPECT_EQ(host.window.Count(), 0u);
}

// The replace kind: of the workers the racing requests start, every one but
// the last registered is asked to stop, and a stopped search answers
// nothing after its fetch, so exactly one group reaches the window.
TEST_F(OneLaunch, ReplaceKindLeavesOneWorkerToAnswer) {
  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    samples.Hold();
    std::vector<int> taskIds(kHostThreads, 0);
    AllAtOnce([&](int t) { taskIds[t] = kinds::WebAppSearch(SampleDevices()[0], round, ""); });
    samples.Unhold();
    ASSERT_TRUE(host.WaitForWorkers(std::chrono::seconds(30)));
    const std::set<int> asked(taskIds.begin(), taskIds.end());
    EXPECT_EQ(asked.size(), static_cast<size_t>(kHostThreads));  // each request its own worker
    std::vector<int> begun;
    for (const WindowRecord& r : host.window.Take())
      if (r.msg == kMsgGroupBegin)
        if (auto* m = dynamic_cast<const ResponseWebAppSearchMsg*>(r.message.get()))
          begun.push_back(m->groupTaskId);
    ASSERT_EQ(begun.size(), 1u);
    EXPECT_EQ(asked.count(begun[0]), 1u);
  }
}

}  // namespace
