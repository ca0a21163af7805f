// The module as one: requests of every network kind, for several simulated
// devices, from several host threads at once, against the sample services.
// Every request gets exactly one final answer, matched by its key (or
// counted, for kinds whose answers carry none); with one service in five
// misbehaving, the requests they serve end with their kind's failure answer
// within the time-out, and the others are not disturbed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "catalogue/HotRecommendCacheTestPeer.h"
#include "support/ModuleHost.h"
#include "support/SampleServices.h"
#include "support/ScopedSetting.h"
#include "support/WholeKinds.h"

using namespace ostrel_test;

namespace {

constexpr int kThreads = 4;

// Two requests of each kind, so each goes out for an Android and an iOS
// device.
int Requests() { return static_cast<int>(Kinds().size() * 2); }

class MixedLoadTest : public ::testing::Test {
 protected:
  MixedLoadTest() {
    HotRecommendCacheTestPeer::Clear();
    samples.ServeOn(host.familyA);
    samples.ServeOn(host.familyB);
    FailEveryDownload(centre);
    ConnectSampleDevices();
  }
  ~MixedLoadTest() override { HotRecommendCacheTestPeer::Clear(); }

  // Waits for every final answer, then checks each request got exactly one,
  // of the expected sort, and nothing else ended.
  void Check(const std::vector<SentRequest>& sent, std::chrono::milliseconds limit) {
    const size_t due = AnswersDue(sent);
    // Some answers reach the host by the message center, not the window:
    // look again every 100 ms, not only when the window records one.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool all = false;
    while (!all && std::chrono::steady_clock::now() < deadline)
      all = host.window.WaitFor(
          [&](const std::vector<WindowRecord>& r) { return FinishedCount(r) >= due; },
          std::chrono::milliseconds(100));
    EXPECT_TRUE(all) << "not every request was answered in time";
    // Silent failures end with their workers.
    ASSERT_TRUE(host.WaitForWorkers(std::chrono::seconds(30)));
    EXPECT_EQ(samples.Unserved(), std::vector<std::string>{});
    AnswerTally tally;
    tally.Add(host.window.Take());
    EXPECT_EQ(VerifyAnswers(sent, tally.ByKind()), std::vector<std::string>{});
  }

  SampleServices samples;  // outlives the servers that call it
  RuntimeFolder runtime;   // outlives the host's workers
  ModuleHost host;
  DownloadCenterStub centre;
  ScopedSetting sellRetry{L"Sell.RetryDelayMs", L"20"};
};

TEST_F(MixedLoadTest, EveryRequestGetsExactlyOneAnswer) {
  Check(SendRequests(Requests(), kThreads, {}, host.familyA.url("")), std::chrono::seconds(30));
}

// The client's stall time-out is short so the stalled ones end quickly.
TEST_F(MixedLoadTest, MisbehavingServicesGiveFailureAnswersWithinTheTimeOut) {
  ScopedSetting receive(L"WinInet.ReceiveTimeoutMs", L"300");
  ScopedSetting stall(L"Net.StallTimeoutMs", L"300");
  const std::map<std::string, Misbehaviour> faults = SampleServices::OneInFive();
  for (const auto& [name, fault] : faults) samples.SetFault(name, fault);
  ASSERT_FALSE(faults.empty());
  Check(SendRequests(Requests(), kThreads, faults, host.familyA.url("")), std::chrono::seconds(30));
}

}  // namespace
