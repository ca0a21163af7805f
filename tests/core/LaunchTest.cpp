// The shared launch pattern and each of its variants, with sample workers
// that run until the test releases them or a stop request reaches them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "core/BaseHandler.h"
#include "core/Launch.h"
#include "framework/DeviceDataManager.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"
#include "SampleKinds.h"
#include "win32/Sync.h"

namespace {

using namespace std::chrono_literals;

ThreadManager* Threads() { return Singleton::GetThreadManager(); }

// What the workers did; outlives them (the fixture waits until every worker
// has been deleted before it goes).
class WorkerLog {
 public:
  // Runs on the worker's thread. Name and peeked value are stored under one lock, so a test woken
  // by WaitStarted can read the peeked value at once.
  void Started(const std::string& name, int peeked) {
    std::lock_guard<std::mutex> g(mutex_);
    started_.push_back(name);
    peeked_[name] = peeked;
    changed_.notify_all();
  }
  void Ended(const std::string& name, bool byStopRequest) {
    std::lock_guard<std::mutex> g(mutex_);
    (byStopRequest ? stopped_ : released_).push_back(name);
    changed_.notify_all();
  }
  // Called from the worker's constructor, before its thread runs, so a release can reach a worker
  // that has not begun to wait. Names may repeat while a worker is being replaced, which is why
  // the map allows duplicates.
  void Register(const std::string& name, HANDLE release) {
    std::lock_guard<std::mutex> g(mutex_);
    releases_.emplace(name, release);
  }
  // Matches by handle, because two workers can share a name and only the one going away may lose
  // its entry.
  void Unregister(HANDLE release) {
    std::lock_guard<std::mutex> g(mutex_);
    for (auto it = releases_.begin(); it != releases_.end();)
      it = it->second == release ? releases_.erase(it) : std::next(it);
  }
  // Lets every running worker of that name return.
  void Release(const std::string& name) {
    // The lock is held while the events are set. A worker's destructor needs the same lock to
    // unregister before it closes its handle, so a handle cannot be closed in the middle of this
    // loop.
    std::lock_guard<std::mutex> g(mutex_);
    auto [first, last] = releases_.equal_range(name);
    for (auto it = first; it != last; ++it) SetEvent(it->second);
  }
  void ReleaseAll() {
    std::lock_guard<std::mutex> g(mutex_);
    for (auto& entry : releases_) SetEvent(entry.second);
  }

  // Counts the starts so far, not the workers running now. After two starts and one replacement
  // the number to wait for is 3.
  bool WaitStarted(size_t n) { return Wait([&] { return started_.size() >= n; }); }
  bool WaitStopped(const std::string& name) {
    return Wait([&] { return Contains(stopped_, name); });
  }
  bool WaitReleased(const std::string& name) {
    return Wait([&] { return Contains(released_, name); });
  }

  // Returns a copy made under the lock, since workers may still add to the list.
  std::vector<std::string> Stopped() {
    std::lock_guard<std::mutex> g(mutex_);
    return stopped_;
  }
  // Throws for a name that never started, so wait for the start first.
  int Peeked(const std::string& name) {
    std::lock_guard<std::mutex> g(mutex_);
    return peeked_.at(name);
  }

 private:
  // The predicate runs with the mutex held, so it reads the lists directly and must not call a
  // method that locks. False means that 5 seconds passed without the condition becoming true.
  template <class Pred>
  bool Wait(Pred pred) {
    std::unique_lock<std::mutex> g(mutex_);
    return changed_.wait_for(g, 5s, pred);
  }
  static bool Contains(const std::vector<std::string>& v, const std::string& s) {
    for (const auto& x : v)
      if (x == s) return true;
    return false;
  }

  std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  std::vector<std::string> started_;
  std::vector<std::string> stopped_;
  std::vector<std::string> released_;
  std::map<std::string, int> peeked_;
  std::multimap<std::string, HANDLE> releases_;
};

// A worker that does nothing but wait, so a test decides when it ends. Its release event is
// manual-reset: once set it stays set, and a release given before Action starts to wait is not
// lost.
class SampleWorkerBase : public BaseThread {
 public:
  // peek, when given, is read once the thread runs: a field of the request
  // that the launcher wrote before Run.
  SampleWorkerBase(const std::string& name, int id, WorkerLog* log, const int* peek)
      : BaseThread(name), log_(log), peek_(peek), release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    taskId = id;
    flag = true;
    log_->Register(name, release_);
  }
  ~SampleWorkerBase() override {
    // The log must forget the handle before it is closed, or Release could set a closed one.
    log_->Unregister(release_);
    CloseHandle(release_);
  }
  int Action() override {
    // The start is logged before the wait, and with it the value found at peek. Without a peek
    // pointer -1 is recorded, which cannot be confused with a task id.
    log_->Started(GetName(), peek_ != nullptr ? *peek_ : -1);
    // The exit event comes first because the wait reports the lowest signalled index. If both are
    // set, the end counts as a stop request.
    const HANDLE events[2] = {GetExitEvent(), release_};
    // The 10 seconds keep a forgotten worker from waiting for good. Running out of time is logged
    // as a release, not as a stop.
    const DWORD woke = WaitForMultipleObjects(2, events, FALSE, 10000);
    log_->Ended(GetName(), woke == WAIT_OBJECT_0);
    return 0;
  }

 private:
  WorkerLog* log_;
  // Not owned. It points into a request that must live until this worker has started.
  const int* peek_;
  HANDLE release_;
};

class SampleWorker final : public SampleWorkerBase {
 public:
  using SampleWorkerBase::SampleWorkerBase;
};

// Another worker class, to show the skip test is by class and not by name.
class OtherWorker final : public SampleWorkerBase {
 public:
  using SampleWorkerBase::SampleWorkerBase;
};

class LaunchPattern : public ::testing::Test {
 protected:
  // Workers keep a pointer to the log, so they have to be gone before the fixture's members are.
  // They are released first because an unreleased one could wait 10 seconds, longer than the 5
  // allowed here.
  void TearDown() override {
    log.ReleaseAll();
    ASSERT_TRUE(Threads()->WaitAll(5000));
  }

  // A factory that makes a SampleWorker and remembers what it was given.
  auto Factory(const int* peek = nullptr) {
    return [this, peek](const std::string& name, int id, const sample::RequestMsg&) {
      made.push_back({name, id});
      return new SampleWorker(name, id, &log, peek);
    };
  }
  // Null means either that no thread has this name or that the one found is of another class.
  SampleWorker* Running(const std::string& name) {
    return dynamic_cast<SampleWorker*>(Threads()->GetThread(name));
  }

  // What one factory call was given. The size of made therefore counts the workers built, while
  // the log counts those whose thread has begun.
  struct Made {
    std::string name;
    int taskId;
  };
  WorkerLog log;
  std::vector<Made> made;
};

using Plan = Launch::LaunchPlan<sample::RequestMsg>;
using Msg = sample::RequestMsg;

// Incoherent plans do not compile: a Send-road plan with a task-id target, a
// task id from the request without its field, a name by request text
// without its text, a cancel command without its task id (nor a field of
// another type or a null in their place).
static_assert(std::is_convertible_v<int Msg::*, decltype(Plan::taskIdTo)>);
// For a const request the same field does not accept a member pointer, so writing back to a
// message that cannot be written is refused at compile time.
static_assert(!std::is_convertible_v<int Msg::*, decltype(Launch::LaunchPlan<const Msg>::taskIdTo)>);
// An accepted form is asserted beside the refused ones. A refusal alone would also hold for a type
// that accepts nothing.
static_assert(std::is_convertible_v<int Msg::*, Launch::TaskIdRule<Msg>>);
static_assert(!std::is_convertible_v<std::nullptr_t, Launch::TaskIdRule<Msg>>);
static_assert(!std::is_convertible_v<int sample::NoticeMsg::*, Launch::TaskIdRule<Msg>>);
static_assert(std::is_convertible_v<std::wstring Msg::*, Launch::NameRule<Msg>>);
static_assert(!std::is_convertible_v<std::nullptr_t, Launch::NameRule<Msg>>);
// The two-field form of a name is held to the same rule: a null in the second place is refused as
// well.
static_assert(!std::is_constructible_v<Launch::NameRule<Msg>, std::wstring Msg::*, std::nullptr_t>);
static_assert(!std::is_convertible_v<int Msg::*, Launch::NameRule<Msg>>);
// A cancel rule takes the command field and the task id field together; the next two lines refuse
// it when the second is left out or null.
static_assert(std::is_constructible_v<Launch::CancelRule<Msg>, int Msg::*, int Msg::*>);
static_assert(!std::is_constructible_v<Launch::CancelRule<Msg>, int Msg::*>);
static_assert(!std::is_constructible_v<Launch::CancelRule<Msg>, int Msg::*, std::nullptr_t>);

// Without a naming rule the name is the prefix followed by the new task id, so id 12 would give
// "SampleThread-12". The same id goes to the factory, into the worker and back into the request,
// and the test follows it through all three places.
TEST_F(LaunchPattern, StartsANamedWorkerAndWritesItsTaskIdBack) {
  Msg first;
  Msg second;
  const Plan plan{.prefix = "SampleThread-", .taskIdTo = &Msg::taskId};
  EXPECT_TRUE(Launch::Start(&first, plan, Factory()));
  EXPECT_TRUE(Launch::Start(&second, plan, Factory()));

  ASSERT_EQ(made.size(), 2u);  // two requests, two workers
  EXPECT_GT(first.taskId, 0);
  EXPECT_NE(first.taskId, second.taskId);
  EXPECT_EQ(made[0].taskId, first.taskId);
  EXPECT_EQ(made[0].name, "SampleThread-" + std::to_string(first.taskId));
  ASSERT_TRUE(log.WaitStarted(2));
  for (const Msg* request : {&first, &second}) {
    SampleWorker* worker = Running("SampleThread-" + std::to_string(request->taskId));
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->taskId, request->taskId);
  }
  // Only the field named by taskIdTo is written.
  EXPECT_EQ(first.answerTaskId, 0);
}

// A null request counts as handled, so Start returns true, but the factory is not called. The
// const pointer repeats this for the Send road.
TEST_F(LaunchPattern, NullRequestIsAcceptedAndStartsNothing) {
  const Plan plan{.prefix = "SampleThread-"};
  EXPECT_TRUE(Launch::Start(static_cast<Msg*>(nullptr), plan, Factory()));
  EXPECT_TRUE(Launch::Start(static_cast<const Msg*>(nullptr), {.prefix = "SampleThread-"}, Factory()));
  EXPECT_TRUE(made.empty());
  EXPECT_EQ(Threads()->RunningCount(), 0u);
}

// Each of the two characters becomes two bytes in the name, followed by the ASCII part unchanged.
// With two fields the texts are joined without a separator, which gives "-A" directly followed by
// "Soft".
TEST_F(LaunchPattern, NamesByTheGb2312FormOfRequestText) {
  Msg request;
  request.deviceId = L"\u8BBE\u5907-A";  // two GB2312 characters and ASCII
  request.keyword = L"Soft";
  EXPECT_TRUE(Launch::Start(&request,
                            {.prefix = "ByText-", .nameBy = &Msg::deviceId, .taskIdTo = &Msg::taskId},
                            Factory()));
  // This plan has no taskIdTo, so request.taskId keeps the id of the first launch and can still be
  // compared with it below.
  EXPECT_TRUE(Launch::Start(&request,
                            {.prefix = "ByTwo-", .nameBy = {&Msg::deviceId, &Msg::keyword}},
                            Factory()));
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].name, "ByText-\xC9\xE8\xB1\xB8-A");
  EXPECT_EQ(made[1].name, "ByTwo-\xC9\xE8\xB1\xB8-ASoft");
  EXPECT_EQ(made[0].taskId, request.taskId);  // named by text, still given a new task id
  ASSERT_TRUE(log.WaitStarted(2));
  EXPECT_NE(Running(made[0].name), nullptr);
  EXPECT_NE(Running(made[1].name), nullptr);
}

// Skipping is not a failure: Start returns true and the second request receives the running
// worker's id, so its caller can follow work that was already under way.
TEST_F(LaunchPattern, SkipFindsTheRunningWorkerAndAnswersWithItsTaskId) {
  const Plan plan{.prefix = "Skip-", .nameBy = &Msg::deviceId,
                  .taskIdTo = &Msg::answerTaskId, .whenRunning = Launch::WhenRunning::Skip};
  Msg request;
  request.deviceId = L"dev";
  ASSERT_TRUE(Launch::Start(&request, plan, Factory()));
  // Skip depends on finding a running thread, so the first worker must be up before the same name
  // is asked for again.
  ASSERT_TRUE(log.WaitStarted(1));
  const int runningId = request.answerTaskId;

  Msg again;
  again.deviceId = L"dev";
  EXPECT_TRUE(Launch::Start(&again, plan, Factory()));
  EXPECT_EQ(made.size(), 1u);
  EXPECT_EQ(again.answerTaskId, runningId);
  EXPECT_EQ(Threads()->RunningCount(), 1u);

  // A thread of another class under the name does not count.
  (new OtherWorker("Skip-other", 0, &log, nullptr))->Run();
  ASSERT_TRUE(log.WaitStarted(2));
  Msg other;
  other.deviceId = L"other";
  // "Skip-other" is already in use by an OtherWorker, yet a SampleWorker is started beside it. The
  // size of 2 below leaves out the OtherWorker, which did not come from the factory.
  EXPECT_TRUE(Launch::Start(&other, plan, Factory()));
  EXPECT_EQ(made.size(), 2u);

  // Once the worker has ended, the next request starts one again.
  log.ReleaseAll();
  ASSERT_TRUE(Threads()->WaitAll(5000));
  Msg later;
  later.deviceId = L"dev";
  EXPECT_TRUE(Launch::Start(&later, plan, Factory()));
  EXPECT_EQ(made.size(), 3u);
  // A fresh start brings a fresh id, so the old one was not remembered by name.
  EXPECT_NE(later.answerTaskId, runningId);
}

// Replace asks the running worker of the same name to stop and starts a new one under that name.
// The worker for "other" shares the prefix but not the name, and it shows that the prefix alone
// does not count.
TEST_F(LaunchPattern, ReplaceStopsTheRunningWorkerOfTheName) {
  const Plan plan{.prefix = "Replace-", .nameBy = &Msg::deviceId, .taskIdTo = &Msg::taskId,
                  .whenRunning = Launch::WhenRunning::Replace};
  Msg first;
  first.deviceId = L"dev";
  Msg elsewhere;
  elsewhere.deviceId = L"other";
  ASSERT_TRUE(Launch::Start(&first, plan, Factory()));
  ASSERT_TRUE(Launch::Start(&elsewhere, plan, Factory()));
  ASSERT_TRUE(log.WaitStarted(2));

  Msg second;
  second.deviceId = L"dev";
  EXPECT_TRUE(Launch::Start(&second, plan, Factory()));
  EXPECT_EQ(made.size(), 3u);
  ASSERT_TRUE(log.WaitStopped("Replace-dev"));
  // Three starts in total: the two from before and the replacement.
  ASSERT_TRUE(log.WaitStarted(3));
  // The name must now lead to the new worker, which the task id proves.
  SampleWorker* now = Running("Replace-dev");
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->taskId, second.taskId);
  // The stop request was for the old worker and must not carry over to the one that took its name.
  EXPECT_FALSE(now->CheckExit());
  EXPECT_EQ(log.Stopped(), std::vector<std::string>{"Replace-dev"});  // the other device's runs on
}

// The plan names two fields: the command and the task id it refers to. When the command is
// kCancelCommand, the worker called prefix plus that id is asked to stop and the factory is not
// called.
TEST_F(LaunchPattern, CancelStopsTheNamedWorkerAndStartsNothing) {
  const Plan plan{.prefix = "Cancel-", .taskIdTo = &Msg::taskId,
                  .cancel = {&Msg::command, &Msg::namedTaskId}};
  Msg check;
  Msg unrelated;
  ASSERT_TRUE(Launch::Start(&check, plan, Factory()));
  ASSERT_TRUE(Launch::Start(&unrelated, plan, Factory()));
  ASSERT_TRUE(log.WaitStarted(2));
  const std::string name = "Cancel-" + std::to_string(check.taskId);

  Msg cancel;
  cancel.command = Launch::kCancelCommand;
  cancel.namedTaskId = check.taskId;
  EXPECT_TRUE(Launch::Start(&cancel, plan, Factory()));
  EXPECT_EQ(made.size(), 2u);
  EXPECT_EQ(cancel.taskId, 0);  // nothing written back
  ASSERT_TRUE(log.WaitStopped(name));
  // The list holds this one name, so the other worker with the same prefix was not stopped.
  EXPECT_EQ(log.Stopped(), std::vector<std::string>{name});

  // With another command the named task id is ignored and the request is launched like any other,
  // which makes a third worker.
  Msg notACancel;
  notACancel.command = 6;
  notACancel.namedTaskId = unrelated.taskId;
  EXPECT_TRUE(Launch::Start(&notACancel, plan, Factory()));
  EXPECT_EQ(made.size(), 3u);
}

// The number 4242 is taken from the request instead of being newly issued. It becomes the worker's
// id, the end of its name and the value written back, while the unnamed taskId field stays zero.
TEST_F(LaunchPattern, TaskIdFromTheRequest) {
  Msg request;
  request.requestId = 4242;
  EXPECT_TRUE(Launch::Start(&request,
                            {.prefix = "FromRequest-", .taskIdFrom = &Msg::requestId,
                             .taskIdTo = &Msg::answerTaskId},
                            Factory()));
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].taskId, 4242);
  EXPECT_EQ(made[0].name, "FromRequest-4242");
  EXPECT_EQ(request.answerTaskId, 4242);
  EXPECT_EQ(request.taskId, 0);
}

TEST_F(LaunchPattern, NoTaskIdWithAFixedNameOrNoName) {
  // With a fixed name the prefix is the whole name and nothing is appended, so this kind has at
  // most one worker when combined with Skip. No task id is drawn, and the factory is given 0.
  const Launch::LaunchPlan<const sample::NoticeMsg> fixed{
      .prefix = "SampleFixedThread", .nameBy = Launch::NameBy::Fixed,
      .taskIdFrom = Launch::TaskIdFrom::None, .whenRunning = Launch::WhenRunning::Skip};
  auto factory = [this](const std::string& name, int id, const sample::NoticeMsg&) {
    made.push_back({name, id});
    return new SampleWorker(name, id, &log, nullptr);
  };
  const sample::NoticeMsg notice;  // the Send road: nothing can be written back
  EXPECT_TRUE(Launch::Start(&notice, fixed, factory));
  ASSERT_TRUE(log.WaitStarted(1));
  EXPECT_TRUE(Launch::Start(&notice, fixed, factory));  // skipped while it runs
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].name, "SampleFixedThread");
  EXPECT_EQ(made[0].taskId, 0);

  // A worker without a name starts while the fixed one is still running, also with task id 0.
  EXPECT_TRUE(Launch::Start(&notice,
                            {.prefix = "", .nameBy = Launch::NameBy::None, .taskIdFrom = Launch::TaskIdFrom::None},
                            factory));
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[1].name, "");
  EXPECT_EQ(made[1].taskId, 0);
}

// The record's state must be 1 for a launch. An unknown device and one in state 2 are still
// accepted, as Start returns true, but no worker is made and the task id stays zero.
TEST_F(LaunchPattern, DeviceRecordPreconditionNeedsStateOne) {
  DeviceDataManager* devices = Singleton::GetDeviceDataManager();
  devices->AddDeviceItem({L"ready", 1});
  devices->AddDeviceItem({L"busy", 2});
  const Plan plan{.prefix = "Record-", .taskIdTo = &Msg::taskId, .deviceRecord = &Msg::deviceId};
  for (const wchar_t* id : {L"unknown", L"busy", L"ready"}) {
    Msg request;
    request.deviceId = id;
    EXPECT_TRUE(Launch::Start(&request, plan, Factory()));
    EXPECT_EQ(request.taskId != 0, std::wstring(id) == L"ready") << request.taskId;
  }
  EXPECT_EQ(made.size(), 1u);
  // The device manager is shared by the whole process, so the records are taken out again for the
  // tests that follow.
  devices->RemoveDeviceItem(L"ready");
  devices->RemoveDeviceItem(L"busy");
}

// The worker reads request.taskId through the pointer as soon as its thread runs. Written after
// Run, the id could arrive too late and the worker would read 0; the BeforeRun setting rules this
// out.
TEST_F(LaunchPattern, TaskIdWrittenBeforeRunIsSeenByTheWorker) {
  Msg request;
  EXPECT_TRUE(Launch::Start(&request,
                            {.prefix = "Before-", .taskIdTo = &Msg::taskId,
                             .writeTaskId = Launch::WriteTaskId::BeforeRun},
                            Factory(&request.taskId)));
  ASSERT_TRUE(log.WaitStarted(1));  // the worker has read the field; request may go now
  EXPECT_GT(request.taskId, 0);
  EXPECT_EQ(log.Peeked("Before-" + std::to_string(request.taskId)), request.taskId);
}

// The function runs on the caller's thread before AnswerInPlace returns, so the answer can be read
// at once. No thread is started and no task id is given. A null request is accepted without
// calling the function.
TEST_F(LaunchPattern, SynchronousKindsAnswerInPlace) {
  Msg request;
  EXPECT_TRUE(Launch::AnswerInPlace(&request, [](Msg& r) { r.answer = L"now"; }));
  EXPECT_EQ(request.answer, L"now");
  bool called = false;
  EXPECT_TRUE(Launch::AnswerInPlace(static_cast<Msg*>(nullptr), [&](Msg&) { called = true; }));
  EXPECT_FALSE(called);
  EXPECT_EQ(request.taskId, 0);
  EXPECT_EQ(Threads()->RunningCount(), 0u);
}

// A dispatcher of the sample kinds, reached the way the host reaches the
// module's: through the message center. (Its launchers hide each other's
// bases' Handle by name, as the module's dispatcher does.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
class SampleDispatcher : public BaseGetData<sample::RequestMsg>,
                         public BaseHandler<sample::NoticeMsg>,
                         public virtual IAvailable {
 public:
  explicit SampleDispatcher(WorkerLog* log) : log_(log) { m_bAvailable = true; }

  // The GetData road hands over a request that can be changed, so the task id can be written into
  // it.
  bool Handle(sample::RequestMsg* request) override {
    return Launch::Start(request, {.prefix = "SampleGet-", .taskIdTo = &sample::RequestMsg::taskId},
                         [this](const std::string& name, int id, const sample::RequestMsg&) {
                           return new SampleWorker(name, id, log_, nullptr);
                         });
  }
  // The notice is const, so this plan has no write-back field. The worker gets an id all the same,
  // but the sender does not learn it.
  bool Handle(const sample::NoticeMsg* notice) override {
    return Launch::Start(notice, {.prefix = "SampleSend-"},
                         [this](const std::string& name, int id, const sample::NoticeMsg&) {
                           return new SampleWorker(name, id, log_, nullptr);
                         });
  }

 private:
  WorkerLog* log_;
};
#pragma GCC diagnostic pop

// A worker that is also a handler (as a worker waiting for the host's
// notices is): while its factory runs, a notice from another thread does not
// reach it; once started, notices do; it detaches before it is deleted on
// its own thread.
class ListeningWorker final : public SampleWorkerBase,
                              public HandlerSet<BaseHandler<sample::NoticeMsg>, HandlerListEnd>,
                              public virtual IAvailable {
 public:
  ListeningWorker(const std::string& name, int id, WorkerLog* log, std::atomic<int>* heard)
      : SampleWorkerBase(name, id, log, nullptr), heard_(heard) {
    m_bAvailable = true;
  }
  // Detaching happens in the most derived destructor, while Handle and heard_ still exist. Left to
  // the base classes, a notice could arrive at an object already half destroyed.
  ~ListeningWorker() override { DetachAll(); }
  // Called on the sender's thread, not on the worker's own, hence the atomic counter.
  bool Handle(const sample::NoticeMsg*) override {
    ++*heard_;
    return true;
  }

 private:
  std::atomic<int>* heard_;
};

TEST_F(LaunchPattern, AWorkerWithHandlerBasesIsOfferedNothingWhileItIsBuilt) {
  const std::string type = typeid(sample::NoticeMsg).name();
  // Other handlers of this type may already be registered, so the later counts are compared with
  // this number and not with zero.
  const size_t before = Singleton::GetMessageCenter()->HandlerCount(type);
  std::atomic<int> heard{0};
  // Starts as true, so the check below passes only if Send really returned false.
  bool sentWhileBuilt = true;
  Msg request;
  ASSERT_TRUE(Launch::Start(&request, {.prefix = "Listening-", .taskIdTo = &Msg::taskId},
                            [&](const std::string& name, int id, const Msg&) {
                              auto* w = new ListeningWorker(name, id, &log, &heard);
                              // The join keeps the factory from returning until this Send is
                              // finished. Send therefore has to come back with false; if it waited
                              // for the building to end, the two would block each other.
                              std::thread([&] {
                                sample::NoticeMsg notice;
                                sentWhileBuilt = notice.Send();
                              }).join();
                              return w;
                            }));
  EXPECT_FALSE(sentWhileBuilt);
  EXPECT_EQ(heard.load(), 0);
  sample::NoticeMsg notice;
  // Start has returned, so the finished worker is open to notices and this one is counted.
  EXPECT_TRUE(notice.Send());
  EXPECT_EQ(heard.load(), 1);
  EXPECT_EQ(Singleton::GetMessageCenter()->HandlerCount(type), before + 1);  // the sentinel is none
  // The worker points at heard, which is local to the test. It is ended here because TearDown runs
  // after that variable has gone.
  log.ReleaseAll();
  ASSERT_TRUE(Threads()->WaitAll(5000));
  // The worker has been deleted by now, and its destructor took the registration back.
  EXPECT_EQ(Singleton::GetMessageCenter()->HandlerCount(type), before);
}

// A request kind and a notice kind each have their own road, and using the wrong one starts
// nothing. The results differ, though: Send accepts the request with true, while GetData refuses
// the notice with false.
TEST_F(LaunchPattern, BothRoadsThroughTheMessageCenter) {
  SampleDispatcher dispatcher(&log);
  Msg request;
  EXPECT_TRUE(Singleton::GetMessageCenter()->GetData(&request));
  EXPECT_GT(request.taskId, 0);
  EXPECT_TRUE(Singleton::GetMessageCenter()->Send(&request));  // GetData kind: nothing starts

  sample::NoticeMsg notice;
  EXPECT_TRUE(notice.Send());
  EXPECT_EQ(notice.taskId, 0);
  EXPECT_FALSE(Singleton::GetMessageCenter()->GetData(&notice));

  // One worker from GetData and one from the notice. Had the Send of the request started anything,
  // there would be three.
  EXPECT_EQ(Threads()->RunningCount(), 2u);
  EXPECT_NE(Running("SampleGet-" + std::to_string(request.taskId)), nullptr);
}

}  // namespace
