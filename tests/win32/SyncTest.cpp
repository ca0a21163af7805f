/*
 * Checks events, waits and critical sections as Win32 code expects them to behave. A wait with a
 * zero time-out serves as a probe for whether an event is set. On an automatic event a successful
 * probe also takes the signal, so the order of the waits is part of each test. Second threads
 * supply the signals and the competition for the lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "win32/Sync.h"

namespace {

using Clock = std::chrono::steady_clock;

// Closes the handles a test made.
struct Events {
  // Each pair is (manual reset, initially set), so {false, true} makes an automatic event that
  // starts signalled. The handles keep the order of the list.
  explicit Events(std::initializer_list<std::pair<bool, bool>> kinds) {
    for (auto [manual, initial] : kinds) h.push_back(CreateEventW(nullptr, manual, initial, nullptr));
  }
  ~Events() {
    for (HANDLE e : h) CloseHandle(e);
  }
  std::vector<HANDLE> h;
};

TEST(EventTest, ManualStaysSignalledAutomaticResetsAfterOneWait) {
  Events e({{true, false}, {false, false}, {false, true}});
  HANDLE manual = e.h[0], automatic = e.h[1], initiallySet = e.h[2];
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(SetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  // The repeated wait shows that the first one did not consume a manual event.
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

  ASSERT_TRUE(SetEvent(automatic));
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);

  EXPECT_EQ(WaitForSingleObject(initiallySet, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(initiallySet, 0), WAIT_TIMEOUT);
}

TEST(EventTest, TimeoutWaitsAtLeastItsTime) {
  Events e({{true, false}});
  auto t0 = Clock::now();
  EXPECT_EQ(WaitForSingleObject(e.h[0], 50), WAIT_TIMEOUT);
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(50));
}

TEST(EventTest, InfiniteWaitEndsWhenAnotherThreadSets) {
  Events e({{false, false}});
  // It does not matter whether the set comes before or after the wait begins, because an automatic
  // event stays set until one wait takes it.
  std::thread setter([&] { SetEvent(e.h[0]); });
  EXPECT_EQ(WaitForSingleObject(e.h[0], INFINITE), WAIT_OBJECT_0);
  setter.join();
}

TEST(EventTest, WaitAnyGivesTheLowestSignalledIndexAndConsumesOnlyIt) {
  Events e({{false, false}, {false, false}, {false, false}});
  SetEvent(e.h[1]);
  SetEvent(e.h[2]);
  // Events 1 and 2 are both set. The first call reports 1, the second reports 2, which proves the
  // first left it alone, and the third finds nothing.
  EXPECT_EQ(WaitForMultipleObjects(3, e.h.data(), FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, e.h.data(), FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, e.h.data(), FALSE, 20), WAIT_TIMEOUT);
}

TEST(EventTest, WaitAllNeedsEveryEventAndConsumesNothingOnTimeout) {
  Events e({{false, false}, {true, false}});
  SetEvent(e.h[0]);
  EXPECT_EQ(WaitForMultipleObjects(2, e.h.data(), TRUE, 20), WAIT_TIMEOUT);
  // The automatic event was not taken by the failed wait.
  EXPECT_EQ(WaitForSingleObject(e.h[0], 0), WAIT_OBJECT_0);
  SetEvent(e.h[0]);

  std::thread setter([&] { SetEvent(e.h[1]); });
  // The finite limit makes a lost signal fail the test instead of hanging it.
  EXPECT_EQ(WaitForMultipleObjects(2, e.h.data(), TRUE, 5000), WAIT_OBJECT_0);
  setter.join();
  EXPECT_EQ(WaitForSingleObject(e.h[0], 0), WAIT_TIMEOUT);   // automatic: taken
  EXPECT_EQ(WaitForSingleObject(e.h[1], 0), WAIT_OBJECT_0);  // manual: still set
}

TEST(EventTest, BadHandlesAndCountsFail) {
  HANDLE e = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  ASSERT_NE(e, nullptr);
  // The old handle value is kept after closing, to show that later calls refuse it with an error.
  EXPECT_TRUE(CloseHandle(e));
  EXPECT_FALSE(CloseHandle(e));
  EXPECT_FALSE(SetEvent(e));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
  HANDLE none[1] = {nullptr};
  EXPECT_EQ(WaitForMultipleObjects(0, none, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects(1, none, FALSE, 0), WAIT_FAILED);
  // A new event never takes the closed one's handle.
  HANDLE f = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  EXPECT_NE(f, e);
  CloseHandle(f);
}

TEST(CriticalSectionTest, RecursiveForItsOwnerExclusiveForOthers) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // The probe needs its own thread, because the owner would succeed by recursion. It leaves the
  // section again if it got in, so it does not change the state being tested.
  auto otherCanEnter = [&] {
    bool entered = false;
    std::thread t([&] {
      entered = TryEnterCriticalSection(&cs) != FALSE;
      if (entered) LeaveCriticalSection(&cs);
    });
    t.join();
    return entered;
  };
  EXPECT_FALSE(otherCanEnter());
  LeaveCriticalSection(&cs);
  // Two enters need two leaves, so after the first leave the section still belongs to this thread.
  EXPECT_FALSE(otherCanEnter());
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(otherCanEnter());
  DeleteCriticalSection(&cs);
}

}  // namespace
