// Ostrel::Release while requests of every network kind are in flight: the
// services hold their answers until the module is released and its main
// window destroyed, then the answers come. Workers end on their own, nothing
// crashes or leaks (the sanitizer builds watch), and the destroyed window
// receives nothing.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "catalogue/HotRecommendCacheTestPeer.h"
#include "support/ModuleHost.h"
#include "support/SampleServices.h"
#include "support/WholeKinds.h"

using namespace ostrel_test;

namespace {

TEST(ReleaseUnderLoadTest, ReleaseWithEveryKindInFlightEndsCleanly) {
  HotRecommendCacheTestPeer::Clear();
  SampleServices samples;  // outlives the servers that call it
  RuntimeFolder runtime;   // outlives the host's workers
  ModuleHost host;
  // Before the servers go, whatever ended the test.
  struct Unholds {
    SampleServices& samples;
    ~Unholds() { samples.Unhold(); }
  } unholds{samples};
  samples.ServeOn(host.familyA);
  samples.ServeOn(host.familyB);
  samples.Hold();
  ConnectSampleDevices();
  // The window the answers would reach; it is gone before they come.
  auto doomed = std::make_unique<RecordingWindow>(true);

  BeginRun();
  const size_t perThread = Kinds().size() * SampleDevices().size();
  std::vector<std::thread> threads;
  const std::string base = host.familyA.url("");
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([t, perThread, &base] {
      for (size_t i = 0; i < perThread; ++i) {
        const KindRow& row = Kinds()[i % Kinds().size()];
        row.send(SampleDevices()[(i / Kinds().size()) % SampleDevices().size()],
                 static_cast<int>(t * perThread + i), base);
      }
    });
  }
  for (auto& th : threads) th.join();
  // Every kind has reached its service and waits there.
  const auto arrived = [&] { return host.familyA.requestCount() + host.familyB.requestCount(); };
  for (int i = 0; i < 100 && arrived() < Kinds().size(); ++i)
    host.familyA.waitForRequests(host.familyA.requestCount() + 1, std::chrono::milliseconds(20));
  ASSERT_GE(arrived(), Kinds().size());
  // Group kinds have begun their groups; no request has its final answer.
  EXPECT_FALSE(doomed->WaitFor(
      [](const std::vector<WindowRecord>& r) {
        for (const KindRow& row : Kinds())
          if (!row.finished(r).empty()) return true;
        return false;
      },
      std::chrono::milliseconds(0)));

  Ostrel::Release();
  doomed.reset();
  EXPECT_EQ(Singleton::GetMainWnd(), nullptr);
  samples.Unhold();

  // The held answers now come to workers whose module is gone.
  EXPECT_TRUE(host.WaitForWorkers(std::chrono::seconds(10)));
  EXPECT_EQ(host.window.Count(), 0u);
  EXPECT_EQ(samples.Unserved(), std::vector<std::string>{});
  HotRecommendCacheTestPeer::Clear();
}

}  // namespace
