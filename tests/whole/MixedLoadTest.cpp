// The module as one: requests of every network kind, for several simulated
// devices, from several host threads at once, against the sample services.
// Every request gets exactly one final answer, matched by its key; with
// services misbehaving, the requests they serve end with their kind's
// failure answer within the time-out, and the others are not disturbed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "catalogue/HotRecommendCacheTestPeer.h"
#include "support/ModuleHost.h"
#include "support/SampleServices.h"
#include "support/ScopedSetting.h"
#include "support/WholeKinds.h"

using namespace ostrel_test;

namespace {

constexpr int kRequests = 50;
constexpr int kThreads = 4;

struct Sent {
  size_t kind;
  int key;
  bool expectFailure;
};

class MixedLoadTest : public ::testing::Test {
 protected:
  MixedLoadTest() {
    HotRecommendCacheTestPeer::Clear();
    samples.ServeOn(host.familyA);
    samples.ServeOn(host.familyB);
    ConnectSampleDevices();
  }
  ~MixedLoadTest() override { HotRecommendCacheTestPeer::Clear(); }

  // Sends kRequests requests, the kinds and devices in turn, from kThreads
  // threads; a request whose service misbehaves expects its failure answer.
  std::vector<Sent> SendAll(const std::set<std::string>& misbehaving) {
    std::vector<Sent> sent(kRequests);
    const std::string base = host.familyA.url("");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = t; i < kRequests; i += kThreads) {
          const size_t kind = i % Kinds().size();
          const SampleDevice& device =
              SampleDevices()[(i / Kinds().size()) % SampleDevices().size()];
          const KindRow& row = Kinds()[kind];
          const int key = row.send(device, i, base);
          sent[i] = {kind, key, misbehaving.count(row.service(device)) != 0};
        }
      });
    }
    for (auto& th : threads) th.join();
    return sent;
  }

  static size_t FinishedCount(const std::vector<WindowRecord>& records) {
    size_t n = 0;
    for (const KindRow& row : Kinds()) n += row.finished(records).size();
    return n;
  }

  // Waits for every final answer, then checks each request got exactly one,
  // of the expected sort, and nothing else ended.
  void Check(const std::vector<Sent>& sent, std::chrono::milliseconds limit) {
    size_t due = 0;
    for (const Sent& s : sent) due += Answered(Kinds()[s.kind], s.expectFailure) ? 1 : 0;
    const bool all = host.window.WaitFor(
        [&](const std::vector<WindowRecord>& r) { return FinishedCount(r) >= due; }, limit);
    EXPECT_TRUE(all) << "not every request was answered in time";
    // Silent failures end with their workers.
    ASSERT_TRUE(host.WaitForWorkers());
    EXPECT_EQ(samples.Unserved(), std::vector<std::string>{});
    const std::vector<WindowRecord> records = host.window.Take();
    for (size_t k = 0; k < Kinds().size(); ++k) {
      SCOPED_TRACE(Kinds()[k].name);
      std::map<int, std::vector<bool>> answers;  // key -> failure flags of its answers
      for (const Finished& f : Kinds()[k].finished(records)) answers[f.key].push_back(f.failed);
      size_t ofKind = 0;
      for (const Sent& s : sent) {
        if (s.kind != k) continue;
        ++ofKind;
        EXPECT_NE(s.key, 0);
        auto it = answers.find(s.key);
        if (!Answered(Kinds()[k], s.expectFailure)) {
          EXPECT_EQ(it, answers.end()) << "an answer for key " << s.key;
          continue;
        }
        ASSERT_NE(it, answers.end()) << "no answer for key " << s.key;
        ASSERT_EQ(it->second.size(), 1u) << "key " << s.key;
        EXPECT_EQ(it->second[0], s.expectFailure) << "key " << s.key;
        answers.erase(it);
      }
      EXPECT_GT(ofKind, 0u);
      EXPECT_TRUE(answers.empty()) << answers.size() << " answers of no request";
    }
  }

  SampleServices samples;  // outlives the servers that call it
  ModuleHost host;
};

TEST_F(MixedLoadTest, EveryRequestGetsExactlyOneAnswer) {
  Check(SendAll({}), std::chrono::seconds(30));
}

// One misbehaviour each on a share of the services; the client's stall
// time-out is short so the stalled ones end quickly.
TEST_F(MixedLoadTest, MisbehavingServicesGiveFailureAnswersWithinTheTimeOut) {
  ScopedSetting receive(L"WinInet.ReceiveTimeoutMs", L"300");
  ScopedSetting stall(L"Net.StallTimeoutMs", L"300");
  const std::map<std::string, Misbehaviour> faults = {
      {"rankings", Misbehaviour::CloseMidBody},
      {"hot-recommended", Misbehaviour::Stall},
      {"web-app-search", Misbehaviour::Garbage},
      {"web-app-recommend", Misbehaviour::Garbage},
      {"web-app-recommend-store", Misbehaviour::Garbage},
      {"update-check", Misbehaviour::ServerError},
      {"need-install", Misbehaviour::Stall},
  };
  std::set<std::string> names;
  for (const auto& [name, fault] : faults) {
    samples.SetFault(name, fault);
    names.insert(name);
  }
  Check(SendAll(names), std::chrono::seconds(30));
}

}  // namespace
