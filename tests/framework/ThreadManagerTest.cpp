#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/BaseThread.h"
#include "framework/LogHelper.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"
#include "support/Gate.h"
#include "support/TempDir.h"
#include "win32/Sync.h"

namespace {

using namespace std::chrono_literals;
using ostrel_test::Gate;

class Worker : public BaseThread {
 public:
  Worker(const std::string& name, std::function<int(Worker&)> body,
         std::atomic<int>* destroyed = nullptr)
      : BaseThread(name), body_(std::move(body)), destroyed_(destroyed) {}
  ~Worker() override {
    if (destroyed_) ++*destroyed_;
  }
  int Action() override { return body_(*this); }

 private:
  std::function<int(Worker&)> body_;
  std::atomic<int>* destroyed_;
};

class ThreadManagerTest : public ::testing::Test {
 protected:
  ThreadManager* tm = Singleton::GetThreadManager();
  void TearDown() override {
    ASSERT_TRUE(tm->WaitAll(5000));
  }
};

TEST_F(ThreadManagerTest, ThreadIsKnownByNameFromRunUntilItEnds) {
  Gate release, running;
  auto* never = new Worker("tm-never-run", [](Worker&) { return 0; });
  EXPECT_EQ(tm->GetThread("tm-never-run"), nullptr);
  delete never;  // never run: still its creator's

  auto* w = new Worker("tm-found", [&](Worker&) {
    running.Open();
    release.Wait();
    return 0;
  });
  EXPECT_EQ(tm->GetThread("tm-found"), nullptr);
  ASSERT_TRUE(w->Run());
  ASSERT_TRUE(running.Wait());
  // The shut release gate keeps the worker in Action, so w is still a live object for these
  // checks; once the gate opens it may be deleted at once.
  EXPECT_EQ(tm->GetThread("tm-found"), w);
  EXPECT_EQ(tm->RunningCount(), 1u);
  EXPECT_FALSE(w->Run());  // once only
  release.Open();
  ASSERT_TRUE(tm->WaitAll(5000));
  EXPECT_EQ(tm->GetThread("tm-found"), nullptr);
}

// No clock and no later caller: the worker is deleted on its own thread as
// soon as Action returns, and WaitAll returns only after that.
TEST_F(ThreadManagerTest, WorkerIsDeletedOnItsOwnThreadBeforeWaitAllReturns) {
  struct Seen {
    std::mutex m;
    std::thread::id ranOn, deletedOn;
  } seen;
  class Tracked : public BaseThread {
   public:
    explicit Tracked(Seen* s) : BaseThread("tm-own-thread"), s_(s) {}
    ~Tracked() override {
      std::lock_guard<std::mutex> g(s_->m);
      s_->deletedOn = std::this_thread::get_id();
    }
    int Action() override {
      std::lock_guard<std::mutex> g(s_->m);
      s_->ranOn = std::this_thread::get_id();
      return 0;
    }

   private:
    Seen* s_;
  };
  for (int i = 0; i < 20; ++i) {
    {
      std::lock_guard<std::mutex> g(seen.m);
      // A default id stands for no thread. Resetting both makes a round fail if the destructor has
      // not run by the time WaitAll returns, instead of passing on the ids of the round before.
      seen.ranOn = seen.deletedOn = std::thread::id();
    }
    ASSERT_TRUE((new Tracked(&seen))->Run());
    ASSERT_TRUE(tm->WaitAll(5000));
    std::lock_guard<std::mutex> g(seen.m);
    EXPECT_NE(seen.deletedOn, std::thread::id());
    EXPECT_EQ(seen.deletedOn, seen.ranOn);
    EXPECT_NE(seen.deletedOn, std::this_thread::get_id());
  }
}

// Adds a distinct dynamic type and nothing else, to be the class that a plain Worker is not.
class OtherWorker : public Worker {
 public:
  using Worker::Worker;
};

TEST_F(ThreadManagerTest, RunningTaskIdOfTestsTheClassOfTheLatestRunningThreadOfTheName) {
  Gate release, running;
  auto body = [&](Worker&) {
    running.Open();
    release.Wait();
    return 0;
  };
  auto* w = new Worker("tm-kind", body);
  w->taskId = 77;
  EXPECT_EQ(tm->RunningTaskIdOf<Worker>("tm-kind"), std::nullopt);  // not run yet
  ASSERT_TRUE(w->Run());
  ASSERT_TRUE(running.Wait());
  // The look-up accepts the object's own class or a base of it, so Worker and BaseThread match and
  // the derived OtherWorker does not. A wrong class and an unknown name both give nullopt.
  EXPECT_EQ(tm->RunningTaskIdOf<Worker>("tm-kind"), 77);
  EXPECT_EQ(tm->RunningTaskIdOf<BaseThread>("tm-kind"), 77);
  EXPECT_EQ(tm->RunningTaskIdOf<OtherWorker>("tm-kind"), std::nullopt);
  EXPECT_EQ(tm->RunningTaskIdOf<Worker>("tm-none"), std::nullopt);
  release.Open();
  ASSERT_TRUE(tm->WaitAll(5000));
  EXPECT_EQ(tm->RunningTaskIdOf<Worker>("tm-kind"), std::nullopt);
}

// Look-ups race workers that end and are deleted: every read is of a live
// object (the sanitizer builds check it).
TEST_F(ThreadManagerTest, LookUpsRaceWorkersThatEnd) {
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop.load()) {
      (void)tm->RunningTaskIdOf<Worker>("tm-race");
      tm->ExitThread("tm-race");
    }
  });
  // The bodies return at once and share one name, so the reader can hit a worker before, during or
  // after its end. The reader is stopped after WaitAll, to keep racing until the last worker is
  // gone.
  for (int i = 0; i < 300; ++i) ASSERT_TRUE((new Worker("tm-race", [](Worker&) { return 0; }))->Run());
  ASSERT_TRUE(tm->WaitAll(5000));
  stop.store(true);
  reader.join();
  EXPECT_EQ(tm->RunningCount(), 0u);
}

TEST_F(ThreadManagerTest, ExitThreadStopsOnlyTheNamedRunningThread) {
  std::atomic<int> firstExit{0};
  Gate firstRunning, laterRunning, release;
  auto* first = new Worker("tm-same", [&](Worker& self) {
    firstRunning.Open();
    // Both ways of waiting see the stop: the exit event and CheckExit.
    HANDLE h[1] = {self.GetExitEvent()};
    // A time-out skips CheckExit and leaves firstExit at 0, so 1 proves that both signals were
    // seen.
    if (WaitForMultipleObjects(1, h, FALSE, 5000) == WAIT_OBJECT_0 && self.CheckExit())
      firstExit = 1;
    return 0;
  });
  auto* other = new Worker("tm-other", [&](Worker& self) {
    release.Wait();
    return self.CheckExit() ? 1 : 0;
  });
  ASSERT_TRUE(first->Run());
  ASSERT_TRUE(other->Run());
  ASSERT_TRUE(firstRunning.Wait());

  tm->ExitThread("tm-same");
  // Starts as true so that the final check also fails if the later body did not get as far as
  // storing its result.
  std::atomic<bool> laterStopped{true};
  // Started after ExitThread under the same name: the stop applies to the thread running at that
  // moment and does not stick to the name.
  auto* later = new Worker("tm-same", [&](Worker& self) {
    laterRunning.Open();
    release.Wait();
    laterStopped = self.CheckExit() || self.WaitExit(0);
    return 0;
  });
  ASSERT_TRUE(later->Run());
  ASSERT_TRUE(laterRunning.Wait());
  EXPECT_FALSE(other->CheckExit());
  release.Open();
  ASSERT_TRUE(tm->WaitAll(5000));
  EXPECT_EQ(firstExit.load(), 1);
  EXPECT_FALSE(laterStopped.load());
}

// Many callers at once on one name: the look-up and the start are one step,
// so one worker is made and started, and every other caller gets its task id
// without making one.
TEST_F(ThreadManagerTest, StartUnlessRunningStartsOneWorkerForCallersRacingOnAName) {
  constexpr int kCallers = 8, kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    Gate go, release;
    std::atomic<int> made{0};
    std::vector<std::optional<int>> seen(kCallers);
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
      callers.emplace_back([&, c] {
        go.Wait();
        seen[c] = tm->StartUnlessRunning<Worker>("tm-once", [&] {
          auto* w = new Worker("tm-once", [&](Worker&) { return release.Wait() ? 0 : 1; });
          w->taskId = 1000 + made.fetch_add(1);
          return w;
        });
      });
    go.Open();
    for (auto& t : callers) t.join();
    EXPECT_EQ(made.load(), 1);
    EXPECT_EQ(tm->RunningCount(), 1u);
    int skipped = 0;
    for (const auto& s : seen)
      if (s) {
        EXPECT_EQ(*s, 1000);
        ++skipped;
      }
    EXPECT_EQ(skipped, kCallers - 1);
    // A running thread of another class under the name does not count.
    EXPECT_EQ(tm->StartUnlessRunning<OtherWorker>("tm-once", [] { return nullptr; }), std::nullopt);
    release.Open();
    ASSERT_TRUE(tm->WaitAll(5000));
  }
}

// Callers replacing at once: each stops the workers of the name registered
// before its own, in the same step, so exactly one is left unstopped.
TEST_F(ThreadManagerTest, StartReplacingLeavesOneWorkerOfANameUnstopped) {
  constexpr int kCallers = 8, kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    Gate go, release;
    std::atomic<int> unstopped{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
      callers.emplace_back([&] {
        go.Wait();
        EXPECT_TRUE(tm->StartReplacing(new Worker("tm-replace", [&](Worker& self) {
          release.Wait();
          if (!self.CheckExit()) ++unstopped;
          return 0;
        })));
      });
    go.Open();
    for (auto& t : callers) t.join();
    release.Open();
    ASSERT_TRUE(tm->WaitAll(5000));
    EXPECT_EQ(unstopped.load(), 1);
  }
}

TEST_F(ThreadManagerTest, ExceptionLeavingActionIsCaughtAndLogged) {
  ostrel_test::TempDir dir;
  LogHelper::GetInstance()->SetFolder(dir.path());
  (new Worker("tm-throws", [](Worker&) -> int { throw std::runtime_error("parser gave up"); }))
      ->Run();
  (new Worker("tm-throws-int", [](Worker&) -> int { throw 42; }))->Run();
  // The log lines are about how the workers ended, so the file is read after they are done.
  ASSERT_TRUE(tm->WaitAll(5000));
  LogHelper::GetInstance()->SetFolder(L"");
  std::string log = dir.read(LogHelper::kFileName);
  EXPECT_NE(log.find("tm-throws ended by an exception: parser gave up"), std::string::npos) << log;
  EXPECT_NE(log.find("tm-throws-int ended by an unknown exception"), std::string::npos) << log;
}

TEST_F(ThreadManagerTest, WaitAllTimesOutWhileAWorkerRuns) {
  Gate release;
  (new Worker("tm-slow", [&](Worker&) { return release.Wait() ? 0 : 1; }))->Run();
  // The shut gate keeps the worker busy past the 30 ms. A false result leaves it running, and a
  // second WaitAll can still succeed.
  EXPECT_FALSE(tm->WaitAll(30));
  release.Open();
  EXPECT_TRUE(tm->WaitAll(5000));
}

TEST(ThreadManagerGuidTest, UniqueAcrossThreads) {
  constexpr int kThreads = 8, kEach = 2000;
  // Sized before the threads start, so that no inner vector moves; with one of them per thread the
  // pushes need no lock.
  std::vector<std::vector<int>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) ids[t].push_back(Singleton::GetThreadManager()->GetGUID());
    });
  for (auto& t : threads) t.join();
  std::set<int> all;
  for (auto& v : ids) all.insert(v.begin(), v.end());
  // 8 threads with 2000 ids make 16000, and one duplicate would leave 15999 in the set. The set is
  // sorted, so a first element above 0 covers the rest.
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_GT(*all.begin(), 0);
}

}  // namespace
