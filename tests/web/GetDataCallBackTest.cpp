/*
 * Checks a download callback that gathers a body into one growing buffer, first by calling Write
 * directly and then by letting NetOperation2::Get drive it against a loopback server. A refused
 * Write must leave the bytes already held untouched, and during a transfer it makes Get return
 * non-zero. The last test runs the transfer on a worker thread and ends it from the test thread
 * with a stop request.
 */
#include "web/GetDataCallBack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "common/NetOperation2.h"
#include "framework/BaseThread.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"
#include "support/BodyWorker.h"
#include "support/Gate.h"
#include "support/LoopbackServer.h"
#include "support/ScopedSetting.h"

namespace {

using ostrel_test::ScopedSetting;

// The user's side of the contract: take the buffer, free it with delete[].
struct Collector {
  explicit Collector(BaseThread* worker = nullptr)
      : cb(worker ? new GetDataCallBack(worker) : new GetDataCallBack) {}
  ~Collector() {
    // The buffer is reached through cb, so it has to be freed before cb is.
    delete[] cb->m_buffer;
    delete cb;
  }
  std::string held() const {
    // Built from m_length rather than a terminator, so bodies containing zero bytes compare whole.
    return cb->m_buffer ? std::string(cb->m_buffer, static_cast<size_t>(cb->m_length)) : "";
  }
  GetDataCallBack* cb;
};

TEST(GetDataCallBackTest, AppendsWritesInOrderAndRefusesNull) {
  Collector c;
  EXPECT_EQ(c.cb->m_length, 0);
  EXPECT_EQ(c.cb->m_buffer, nullptr);
  EXPECT_FALSE(c.cb->Write(nullptr, 1, 4));
  EXPECT_EQ(c.cb->m_buffer, nullptr);

  EXPECT_TRUE(c.cb->Write("abc", 1, 3));
  EXPECT_TRUE(c.cb->Write("defgh", 5, 1));
  EXPECT_EQ(c.cb->m_length, 8);
  EXPECT_EQ(c.held(), "abcdefgh");

  const char* before = c.cb->m_buffer;
  EXPECT_FALSE(c.cb->Write(nullptr, 1, 1));
  EXPECT_EQ(c.cb->m_buffer, before);
  EXPECT_EQ(c.held(), "abcdefgh");
  EXPECT_TRUE(c.cb->Write("x", 0, 1));  // nothing to add
  EXPECT_EQ(c.cb->m_length, 8);
  EXPECT_FALSE(c.cb->Progress(100, 50, 0, 0));
}

TEST(GetDataCallBackTest, ManySmallWritesKeepEveryByte) {
  Collector c;
  std::string expected;
  // Pieces cycle through 1, 2 and 3 bytes, 39,999 in all, and include zero bytes from i itself.
  for (int i = 0; i < 20000; ++i) {
    char piece[3] = {static_cast<char>(i), static_cast<char>(i >> 8), '|'};
    ASSERT_TRUE(c.cb->Write(piece, 1, 1 + i % 3));
    expected.append(piece, 1 + i % 3);
  }
  EXPECT_EQ(c.held(), expected);
}

TEST(GetDataCallBackTest, StopsAtTheCapAndOnOverflow) {
  ScopedSetting cap(L"Net.CallbackMaxBytes", L"10");
  Collector c;
  EXPECT_TRUE(c.cb->Write("123456", 1, 6));
  // 6 + 5 = 11 passes the cap of 10, and the piece is refused whole: no part of it is kept.
  EXPECT_FALSE(c.cb->Write("abcde", 1, 5));
  EXPECT_EQ(c.held(), "123456");
  EXPECT_TRUE(c.cb->Write("abcd", 2, 2));  // exactly up to the cap
  EXPECT_EQ(c.held(), "123456abcd");
  EXPECT_FALSE(c.cb->Write("z", 1, 1));
  // A size whose product with the count wraps around.
  EXPECT_FALSE(c.cb->Write("z", std::numeric_limits<size_t>::max() / 2 + 1, 2));
  // In the wrapping call the product comes to 0, which would pass for the accepted empty write if
  // it were not caught.
  EXPECT_EQ(c.cb->m_length, 10);
}

TEST(GetDataCallBackTest, CollectsAStreamedBodyAndStopsAnOversizedOne) {
  ostrel_test::LoopbackServer server;
  std::string body(100000, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  server.Serve("/pic", ostrel_test::LoopbackServer::Reply::Page(200, body));
  {
    Collector c;
    EXPECT_EQ(NetOperation2::Get(server.url("/pic"), 30000, c.cb), 0);
    // Compared inside EXPECT_TRUE so that a failure prints the length, not 100,000 raw bytes.
    EXPECT_TRUE(c.held() == body) << c.cb->m_length;
  }
  {
    ScopedSetting cap(L"Net.CallbackMaxBytes", L"50000");
    Collector c;
    EXPECT_NE(NetOperation2::Get(server.url("/pic"), 30000, c.cb), 0);
    // Only an upper limit is checked, because the length held at the refusal depends on how the
    // body was split into writes.
    EXPECT_LE(c.cb->m_length, 50000);
  }
}

using Worker = ostrel_test::BodyWorker;

// A stop request ends a download that would otherwise wait out the stall
// limit (30 s here): the callback's Progress sees the worker's stop.
TEST(GetDataCallBackTest, StopRequestEndsTheDownloadPromptly) {
  ostrel_test::LoopbackServer server;
  server.Serve("/stall", ostrel_test::LoopbackServer::Reply::Stalled(std::string(1000, 's'), 10));
  ostrel_test::Gate done;
  // Starts at the success value, so the later non-zero check passes only if Get itself reported a
  // failure.
  std::atomic<int> rc{0};
  std::atomic<int32_t> got{-1};
  std::atomic<long long> tookMs{0};
  auto* w = new Worker("callback-stop", [&](BaseThread* self) {
    Collector c(self);
    const auto t0 = std::chrono::steady_clock::now();
    rc = NetOperation2::Get(server.url("/stall"), 30000, c.cb);
    tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - t0)
                 .count();
    got = c.cb->m_length;
    // Opened after the results are stored, so whoever gets past the gate reads final values.
    done.Open();
  });
  ASSERT_TRUE(w->Run());
  ThreadManager* tm = Singleton::GetThreadManager();
  // Waits until the request has arrived, so that the stop lands during the transfer and not before
  // it.
  ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(5)));
  EXPECT_FALSE(done.Wait(std::chrono::milliseconds(300)));  // still downloading
  tm->ExitThread("callback-stop");
  ASSERT_TRUE(done.Wait(std::chrono::seconds(4)));
  EXPECT_NE(rc.load(), 0);
  EXPECT_LE(got.load(), 10);
  EXPECT_LT(tookMs.load(), 5000);
  // The worker's lambda refers to this test's locals, so the thread must finish before they go out
  // of scope.
  ASSERT_TRUE(tm->WaitAll(5000));
}

}  // namespace
