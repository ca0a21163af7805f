/*
 * Checks windows whose procedure runs on a thread of their own, covering sends, posts and
 * destruction from other threads and from inside the procedure. Where timing matters, the
 * procedure opens one gate on arrival and parks on another, so the test can examine the window in
 * the middle of a message. Procedures write their findings into captured test locals, which the
 * test reads after a gate or a join has ordered the accesses.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "support/Gate.h"
#include "win32/Window.h"

namespace {

using namespace std::chrono_literals;
using ostrel_test::Gate;

constexpr UINT kMsgA = WM_USER + 1;
constexpr UINT kMsgB = WM_USER + 2;

TEST(WindowTest, SendFromAnotherThreadWaitsForTheProcedureOnTheWindowThread) {
  Gate entered, release;
  std::atomic<bool> returned{false};
  std::thread::id procThread;
  HWND w = CreateMessageWindow([&](HWND, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    // Other messages, such as the one sent on destruction, leave before touching procThread or the
    // gates.
    if (msg != kMsgA) return 0;
    procThread = std::this_thread::get_id();
    entered.Open();
    release.Wait();
    return static_cast<LRESULT>(wp + lp);
  });
  ASSERT_NE(w, nullptr);
  LRESULT result = 0;
  std::thread::id senderThread;
  std::thread sender([&] {
    senderThread = std::this_thread::get_id();
    result = SendMessageW(w, kMsgA, 40, 2);
    returned = true;
  });
  ASSERT_TRUE(entered.Wait());
  // The procedure is still parked on release, so a sender that had already returned would not have
  // waited for it.
  EXPECT_FALSE(returned.load());
  release.Open();
  sender.join();
  EXPECT_EQ(result, 42);
  EXPECT_NE(procThread, senderThread);
  EXPECT_NE(procThread, std::this_thread::get_id());
  EXPECT_TRUE(DestroyWindow(w));
}

TEST(WindowTest, SendFromTheWindowThreadCallsTheProcedureDirectly) {
  std::atomic<int> depth{0};
  int innerDepth = -1;
  HWND w = CreateMessageWindow([&](HWND h, UINT msg, WPARAM, LPARAM) -> LRESULT {
    ++depth;
    LRESULT r = 0;
    if (msg == kMsgA) {
      // Depth is 1 here and 2 in the nested call, which returns 10, so the outer send yields 11.
      r = SendMessageW(h, kMsgB, 0, 0) + 1;  // would deadlock if queued
    } else if (msg == kMsgB) {
      innerDepth = depth;
      r = 10;
    }
    --depth;
    return r;
  });
  EXPECT_EQ(SendMessageW(w, kMsgA, 0, 0), 11);
  EXPECT_EQ(innerDepth, 2);
  DestroyWindow(w);
}

TEST(WindowTest, DestroyWhileASenderWaitsDeliversWhatIsQueuedThenRefuses) {
  Gate entered, release;
  std::mutex m;
  std::vector<UINT> seen;  // guarded by m
  HWND w = CreateMessageWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == kMsgA) {
      entered.Open();
      release.Wait();
    }
    // Locked only after the wait, so m is never held while the procedure is parked.
    std::lock_guard<std::mutex> g(m);
    seen.push_back(msg);
    return 7;
  });
  LRESULT sent = -1;
  BOOL ran = FALSE;
  std::thread sender([&] { ran = SendMessageDelivered(w, kMsgA, 0, 0, &sent); });
  ASSERT_TRUE(entered.Wait());
  ASSERT_TRUE(PostMessageW(w, kMsgB, 0, 0));  // queued behind the running send
  // Runs on its own thread so the test can still reach release.Open() if destruction blocks behind
  // the parked procedure.
  std::thread destroyer([&] { EXPECT_TRUE(DestroyWindow(w)); });
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (IsWindow(w) && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(PostMessageW(w, kMsgB, 0, 0), 0);  // closed although the loop still runs
  EXPECT_EQ(SendMessageW(w, kMsgB, 0, 0), 0);
  // The -1 start value shows whether a refused send wrote a result; a plain 0 could also be a
  // procedure's answer.
  LRESULT untouched = -1;
  EXPECT_FALSE(SendMessageDelivered(w, kMsgB, 0, 0, &untouched));  // its procedure never runs
  EXPECT_EQ(untouched, -1);
  release.Open();
  sender.join();
  destroyer.join();

  EXPECT_TRUE(ran);  // queued before the close: it ran
  EXPECT_EQ(sent, 7);
  EXPECT_FALSE(DestroyWindow(w));
  std::lock_guard<std::mutex> g(m);
  // The refused kMsgB calls leave no entry, and WM_DESTROY comes after the message queued before
  // the close.
  EXPECT_EQ(seen, (std::vector<UINT>{kMsgA, kMsgB, WM_DESTROY}));
}

TEST(WindowTest, NullAndUnknownWindowsFail) {
  EXPECT_EQ(PostMessageW(nullptr, kMsgA, 0, 0), 0);
  EXPECT_EQ(SendMessageW(nullptr, kMsgA, 0, 0), 0);
  EXPECT_FALSE(SendMessageDelivered(nullptr, kMsgA, 0, 0, nullptr));
  EXPECT_FALSE(SendMessageDelivered(reinterpret_cast<HWND>(0x7), kMsgA, 0, 0, nullptr));
  EXPECT_FALSE(IsWindow(nullptr));
  EXPECT_EQ(CreateMessageWindow(nullptr), nullptr);
}

TEST(WindowTest, DestroyFromItsOwnProcedureDoesNotDeadlock) {
  Gate destroyed;
  std::atomic<bool> destroyResult{false};
  HWND w = CreateMessageWindow([&](HWND h, UINT msg, WPARAM, LPARAM) -> LRESULT {
    // The destroyResult check relies on WM_DESTROY being handled after this call returns, not
    // nested inside it.
    if (msg == kMsgA) destroyResult = DestroyWindow(h) != FALSE;
    if (msg == WM_DESTROY) destroyed.Open();
    return 0;
  });
  ASSERT_TRUE(PostMessageW(w, kMsgA, 0, 0));
  ASSERT_TRUE(destroyed.Wait());
  EXPECT_TRUE(destroyResult.load());
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(PostMessageW(w, kMsgA, 0, 0), 0);
}

}  // namespace
