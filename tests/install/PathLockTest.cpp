#include "install/PathLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "framework/BaseThread.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"
#include "support/BodyWorker.h"
#include "support/Gate.h"

namespace {

using namespace std::chrono_literals;
using ostrel_test::Gate;

using Worker = ostrel_test::BodyWorker;

class PathLockStopTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_TRUE(tm->WaitAll(5000));
    EXPECT_EQ(PathLock::EntryCount(), 0u);
  }

  // Starts a worker that takes the path's lock, passing itself; `taken`
  // opens once the constructor has returned, with its answer in `held`.
  void StartWaiter(const std::string& name, const std::wstring& path) {
    auto* w = new Worker(name, [this, path](BaseThread* self) {
      PathLock lock(path, self);
      held = lock.held();
      taken.Open();
    });
    ASSERT_TRUE(w->Run());
  }

  ThreadManager* tm = Singleton::GetThreadManager();
  Gate taken;
  std::atomic<bool> held{false};
};

// The hostile case: a holder that keeps the path (a download dripping for
// its whole limit) no longer holds a stopped worker with it.
TEST_F(PathLockStopTest, StopRequestEndsTheWaitWithoutTheLock) {
  PathLock holder(L"/tmp/pl\\held.zip");
  ASSERT_TRUE(holder.held());
  StartWaiter("pathlock-stop", L"/tmp/pl/held.zip");
  EXPECT_FALSE(taken.Wait(200ms));  // waiting
  const auto t0 = std::chrono::steady_clock::now();
  tm->ExitThread("pathlock-stop");
  ASSERT_TRUE(taken.Wait(2s));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
  EXPECT_FALSE(held);
  EXPECT_EQ(PathLock::EntryCount(), 1u);  // the holder's entry alone
}

TEST_F(PathLockStopTest, WaitingWorkerTakesThePathOnceReleased) {
  {
    PathLock holder(L"/tmp/pl/free.zip");
    StartWaiter("pathlock-release", L"/tmp/pl/free.zip");
    EXPECT_FALSE(taken.Wait(200ms));
  }
  ASSERT_TRUE(taken.Wait(2s));
  EXPECT_TRUE(held);
}

// A free path is taken even after a stop: only a wait gives up.
TEST_F(PathLockStopTest, FreePathIsTakenAfterAStop) {
  Gate stopped;
  auto* w = new Worker("pathlock-free", [&](BaseThread* self) {
    stopped.Wait();
    PathLock lock(L"/tmp/pl/other.zip", self);
    held = lock.held();
    taken.Open();
  });
  ASSERT_TRUE(w->Run());
  tm->ExitThread("pathlock-free");
  stopped.Open();
  ASSERT_TRUE(taken.Wait(2s));
  EXPECT_TRUE(held);
}

}  // namespace
