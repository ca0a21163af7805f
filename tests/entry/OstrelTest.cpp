// The module's entry object and its dispatcher.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <typeinfo>
#include <vector>

#include "catalogue/RankSoftsMsg.h"
#include "entry/Ostrel.h"
#include "entry/OstrelManager.h"
#include "framework/MessageCenter.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"

namespace {

size_t Handlers() { return Singleton::GetMessageCenter()->HandlerCount(); }

// How many handlers one dispatcher attaches.
size_t DispatcherHandlers() {
  const size_t before = Handlers();
  OstrelManager manager;
  return Handlers() - before;
}

class Entry : public ::testing::Test {
 protected:
  void SetUp() override { Ostrel::Release(); }
  void TearDown() override { Ostrel::Release(); }
};

TEST_F(Entry, ConcurrentFirstCallsMakeOneObject) {
  std::vector<Ostrel*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = Ostrel::GetInstance(); });
  for (auto& t : threads) t.join();
  for (Ostrel* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_NE(seen[0], nullptr);
  EXPECT_EQ(Ostrel::GetInstance(), seen[0]);
}

TEST_F(Entry, InitAttachesOneSetOfHandlersAndReleaseDetachesIt) {
  const size_t base = Handlers();
  const size_t perDispatcher = DispatcherHandlers();
  EXPECT_EQ(Handlers(), base);

  Ostrel* entry = Ostrel::GetInstance();
  EXPECT_EQ(Handlers(), base);  // no dispatcher before Init
  EXPECT_TRUE(entry->Init());
  EXPECT_EQ(Handlers(), base + perDispatcher);
  EXPECT_TRUE(entry->Init());  // a second Init attaches no second set
  EXPECT_EQ(Handlers(), base + perDispatcher);

  Ostrel::Release();
  EXPECT_EQ(Handlers(), base);

  // Everything again from the start.
  EXPECT_TRUE(Ostrel::GetInstance()->Init());
  EXPECT_EQ(Handlers(), base + perDispatcher);
  Ostrel::Release();
  EXPECT_EQ(Handlers(), base);
}

TEST_F(Entry, DispatcherAttachesOneHandlerPerBuiltKind) {
  MessageCenter* center = Singleton::GetMessageCenter();
  const char* kinds[] = {typeid(RequestEditerRecommendInfoMsg).name(),
                         typeid(RequestGetRankSoftsInfoMsg).name()};
  Ostrel::GetInstance()->Init();
  for (const char* kind : kinds) EXPECT_EQ(center->HandlerCount(kind), 1u) << kind;
  EXPECT_EQ(DispatcherHandlers(), std::size(kinds));
  Ostrel::Release();
  for (const char* kind : kinds) EXPECT_EQ(center->HandlerCount(kind), 0u) << kind;
}

// Requests from another host thread while the dispatcher is released: each
// reaches a whole dispatcher or none. (Requests must not arrive while Init
// builds the dispatcher, so the sender pauses around each Init.)
TEST_F(Entry, RequestsDuringReleaseNeverReachAHalfDestroyedDispatcher) {
  std::atomic<bool> stop{false};
  std::atomic<bool> open{false};    // the sender may send
  std::atomic<bool> inside{false};  // the sender may be inside GetData
  std::atomic<int> launched{0};
  std::thread sender([&] {
    while (!stop.load()) {
      inside.store(true);
      if (open.load()) {
        RequestGetRankSoftsInfoMsg request;
        request.deviceId = L"no-such-device";  // the worker ends at once
        request.GetData();
        if (request.taskId != 0) launched.fetch_add(1);
      }
      inside.store(false);
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 300; ++i) {
    Ostrel::GetInstance()->Init();
    const int before = launched.load();
    open.store(true);
    // Let one request through, then release while the next may be under way.
    for (int spin = 0; spin < 1000000 && launched.load() == before; ++spin) std::this_thread::yield();
    Ostrel::Release();
    open.store(false);
    while (inside.load()) std::this_thread::yield();
  }
  stop.store(true);
  sender.join();
  EXPECT_GT(launched.load(), 0);
  EXPECT_TRUE(Singleton::GetThreadManager()->WaitAll(10000));
}

TEST_F(Entry, ReleaseWithoutInstanceDoesNothing) {
  Ostrel::Release();
  Ostrel::Release();
  const size_t base = Handlers();
  Ostrel::GetInstance();
  Ostrel::Release();  // an instance without a dispatcher
  EXPECT_EQ(Handlers(), base);
}

TEST(Dispatcher, AlwaysAvailable) {
  OstrelManager manager;
  IAvailable& available = manager;
  EXPECT_TRUE(manager.Available());
  EXPECT_TRUE(available.Available());
}

}  // namespace
