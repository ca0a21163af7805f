// The module's entry object and its dispatcher.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "catalogue/DailyAndGuessInfoMsg.h"
#include "catalogue/HotRecommendedMsg.h"
#include "catalogue/PreInstallRecommendSoftMsg.h"
#include "catalogue/RankSoftsMsg.h"
#include "catalogue/RecommendSoftMsg.h"
#include "catalogue/RecommendSoftsMsg.h"
#include "content/BulletinMsg.h"
#include "content/ContactRecommendedMsg.h"
#include "content/DistributorMacMsg.h"
#include "content/ModuleMenuMsg.h"
#include "content/PCSuiteSkinMsg.h"
#include "content/PcSuiteDataMsg.h"
#include "content/QuestionMsg.h"
#include "content/WebAdvertisementMsg.h"
#include "entry/Ostrel.h"
#include "entry/OstrelManager.h"
#include "framework/MessageCenter.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"
#include "install/AppsyncMsg.h"
#include "install/BuiltInSoftListMsg.h"
#include "install/CopycateSoftMsg.h"
#include "install/DeviceAppUpdateMsg.h"
#include "install/IosDSIDHelper.h"
#include "install/LocalAppUpdateMsg.h"
#include "install/MusicDecMsg.h"
#include "install/QPKWhiteListMsg.h"
#include "support/Gate.h"
#include "support/LoopbackServer.h"
#include "support/ModuleHost.h"
#include "support/NetStreamWriter.h"
#include "support/ScopedSetting.h"
#include "web/WebHosts.h"

namespace {

// Counts the handlers of the whole process, so callers compare with a base taken beforehand
// instead of a fixed number.
size_t Handlers() { return Singleton::GetMessageCenter()->HandlerCount(); }

// How many handlers one dispatcher attaches.
size_t DispatcherHandlers() {
  const size_t before = Handlers();
  OstrelManager manager;
  // The difference is worked out while the local dispatcher still exists; its destructor detaches
  // the handlers only after the return value is ready.
  return Handlers() - before;
}

class Entry : public ::testing::Test {
 protected:
  // The account-id list lives for the process once made (its two handlers
  // attached), so it belongs to every count's base.
  void SetUp() override {
    // Drops an instance that may be left from earlier, so that the count below includes no
    // dispatcher.
    Ostrel::Release();
    IosDSIDHelper::GetInstance();
    helperHandlers = Handlers();
  }
  void TearDown() override { Ostrel::Release(); }

  // The handler count with the account-id helper present and no dispatcher, which is what a
  // complete Release must return to.
  size_t helperHandlers = 0;
};

TEST_F(Entry, ConcurrentFirstCallsMakeOneObject) {
  std::vector<Ostrel*> seen(8, nullptr);
  std::vector<std::thread> threads;
  // Each thread writes only its own element of a vector that is already full size, so no lock is
  // needed; the joins come before the first read.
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
  // The dispatcher built for measuring has taken its handlers away with it, so the base still
  // holds.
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

enum class Road { GetData, Send };

// One line of the expected index: the kind's number, its type name as the message center reports
// it, the road it should take and the road the dispatcher was really built with.
struct KindRow {
  int index;
  const char* type;
  Road expected;
  Road built;
};

template <class T>
KindRow Kind(int index, Road expected) {
  // Decided at compile time from the dispatcher's base classes. A kind without a BaseGetData base
  // is counted as Send; no Send base is looked for.
  const Road built = std::is_base_of_v<BaseGetData<T>, OstrelManager> ? Road::GetData : Road::Send;
  return {index, typeid(T).name(), expected, built};
}

// The dispatcher's index: every kind at its number, on its road, attached in
// this order.
TEST_F(Entry, DispatcherAttachesEveryKindInIndexOrder) {
  using R = Road;
  const KindRow index[] = {
      Kind<RequestDevicePhoneImageMsg>(1, R::GetData),
      Kind<RequestRecommendSoftMsg>(2, R::GetData),
      Kind<RequestRiskFileMsg>(3, R::GetData),
      Kind<RequestAppUpdateMsg>(4, R::GetData),
      Kind<RequestMoudleMenuDataMsg>(5, R::GetData),
      Kind<RequestMoudleTopMenuDataMsg>(6, R::GetData),
      Kind<Requeset_AppUpdateInfoMsg>(7, R::GetData),
      Kind<Requeset_DevTypeAppUpdateInfoMsg>(8, R::GetData),
      Kind<RequestWebAppSearchMsg>(9, R::GetData),
      Kind<RequestHotRecommendedMsg>(10, R::GetData),
      Kind<RequestIsShowQuestionHoverMsg>(11, R::Send),
      Kind<RequestQuestionResultMsg>(12, R::Send),
      Kind<RequestDeviceSellInfoMsg>(13, R::Send),
      Kind<RequestBulletinInfoMsg>(14, R::Send),
      Kind<RequestQPKWhiteListMsg>(15, R::GetData),
      Kind<RequestMusicDecMsg>(16, R::Send),
      Kind<RequestSkipUrlMsg>(17, R::GetData),
      Kind<RequestGetAppUpdateContextMsg>(18, R::GetData),
      Kind<RequestBatchDownloadMsg>(19, R::GetData),
      Kind<RequestContactRecommendedMsg>(20, R::GetData),
      Kind<RequestDownloadAppsync>(21, R::GetData),
      Kind<RequestGetAppDownloadInfoMsg>(22, R::GetData),
      Kind<RequestNeedInstallAppMsg>(23, R::GetData),
      Kind<RequestPcSuiteDataMsg>(24, R::Send),
      Kind<RequestUSBTutorialMsg>(25, R::Send),
      Kind<RequestGuidInfo>(26, R::GetData),
      Kind<RequestGetGuidDeaultUrl>(27, R::GetData),
      Kind<RequestGetPCSuiteSkin>(28, R::GetData),
      Kind<RequestRecommendSoftsMsg>(29, R::GetData),
      Kind<RequestGetDebugURL>(30, R::Send),
      Kind<RequestConnectModelTutorialMsg>(31, R::Send),
      Kind<RequestCheckCopycateSoftMsg>(32, R::GetData),
      Kind<RequestGetBuiltInSoftListMsg>(33, R::GetData),
      Kind<RequestDailyAndGuessInfoMsg>(34, R::GetData),
      Kind<RequestOneKeyCleanRecommendMsg>(35, R::Send),
      Kind<RequestDistributorMacMsg>(36, R::Send),
      Kind<ReuqestiOSAllowInstallMsg>(37, R::GetData),
      Kind<RequestGetChannelDownloadMsg>(38, R::Send),
      Kind<RequestLoadWebImageMsg>(39, R::Send),
      Kind<RequestAppGradeMsg>(40, R::GetData),
      Kind<RequestPreInstallRecommendSoftMsg>(41, R::GetData),
      Kind<RequestEditerRecommendInfoMsg>(42, R::GetData),
      Kind<RequestGetRankSoftsInfoMsg>(43, R::GetData),
      Kind<RequestPhoneSupportLinkUrlInfoMsg>(44, R::GetData),
      Kind<RequestLoadPhoneSupportImageMsg>(45, R::GetData),
      Kind<ResponseDeviceBaseInfoMsg>(46, R::Send),
      Kind<RequestWebAdvertisementMsg>(47, R::Send),
  };
  MessageCenter* center = Singleton::GetMessageCenter();
  std::vector<std::string> attached;
  {
    // The center lists handlers in attach order, so whatever stands past the old size was added by
    // this dispatcher. With two helper handlers present, the copy starts at element 2. The list
    // has to be taken inside the block, before the dispatcher's destructor detaches everything.
    const size_t before = center->HandlerTypes().size();
    OstrelManager manager;
    const std::vector<std::string> types = center->HandlerTypes();
    attached.assign(types.begin() + static_cast<std::ptrdiff_t>(before), types.end());
  }
  // Must stop the test on a mismatch, because the loop below reads attached by the table's
  // positions and would run past the end of a shorter list.
  ASSERT_EQ(attached.size(), std::size(index));
  for (size_t i = 0; i < std::size(index); ++i) {
    const KindRow& row = index[i];
    SCOPED_TRACE(row.index);
    // The numbers have to follow the positions, 1 at position 0 and 47 at position 46, so a
    // skipped or repeated number in the table fails here.
    EXPECT_EQ(row.index, static_cast<int>(i) + 1);
    EXPECT_EQ(attached[i], row.type);
    EXPECT_EQ(row.built, row.expected);
  }

  // The same kinds again through the entry object: exactly one handler each after Init and none
  // after Release, whatever other handlers the process holds.
  Ostrel::GetInstance()->Init();
  for (const KindRow& row : index) EXPECT_EQ(center->HandlerCount(row.type), 1u) << row.index;
  Ostrel::Release();
  for (const KindRow& row : index) EXPECT_EQ(center->HandlerCount(row.type), 0u) << row.index;
}

// Requests from another host thread, sent without a pause, while the
// dispatcher is built and destroyed again and again: each reaches a whole
// dispatcher or none (the sanitizer builds check every access).
TEST_F(Entry, RequestsRacingInitAndReleaseReachAWholeDispatcherOrNone) {
  // Each Init starts an account-id fetch: a port that refuses ends each at once.
  ostrel_test::ScopedSetting storeA(WebHostSettingKey(WebHostKind::Store, WebHostFamily::A),
                                    L"127.0.0.1:1");
  std::atomic<bool> stop{false};
  // Counts the requests that came back with a task id, the sign that a dispatcher took them and
  // started work.
  std::atomic<int> launched{0};
  // Both kinds: the first base stays half built the longest.
  auto send = [&](auto request) {
    for (unsigned i = 0; !stop.load(); ++i) {
      request.deviceId = L"no-such-device";  // the worker ends at once
      // The request object is used again in each round. Without this reset, an id from an earlier
      // round would count as a launch even when no dispatcher was there to answer.
      request.taskId = 0;
      // Three rounds in four ask for data (i = 0, 1, 2) and the fourth (i = 3) goes down the Send
      // road, so both delivery paths meet the dispatcher's construction and destruction.
      if (i % 4 != 3) {
        request.GetData();
        if (request.taskId != 0) launched.fetch_add(1);
      } else {
        request.Send();  // a GetData kind is accepted on the Send road and starts nothing
      }
    }
  };
  // The thread gets its own copy of the request, so the two senders share nothing but the two
  // atomics.
  std::thread editors(send, RequestEditerRecommendInfoMsg());
  std::thread rankings(send, RequestGetRankSoftsInfoMsg());
  for (int i = 0; i < 2000; ++i) {
    Ostrel::GetInstance()->Init();
    Ostrel::Release();
  }
  // At least one request meets a whole dispatcher.
  Ostrel::GetInstance()->Init();
  // The spin is bounded, so if no request is ever accepted the test goes on to fail at the
  // launched check instead of hanging.
  for (int spin = 0; spin < 1000000 && launched.load() == 0; ++spin) std::this_thread::yield();
  // The order matters: the senders are stopped and joined while the dispatcher still stands, and
  // only then is it released. After the joins no new worker can start, so the wait at the end
  // covers all that are left.
  stop.store(true);
  editors.join();
  rankings.join();
  Ostrel::Release();
  EXPECT_GT(launched.load(), 0);
  EXPECT_TRUE(Singleton::GetThreadManager()->WaitAll(10000));
}

// A worker holds no reference to the dispatcher: released while it waits for
// its service, it still answers the window.
TEST_F(Entry, WorkerRunningAcrossReleaseStillAnswers) {
  ostrel_test::ModuleHost host;
  VxK2Corvane::SimulatedDeviceProperties phone;
  phone.deviceId = L"android-release";
  phone.deviceType = 0;
  ostrel_test::ModuleHost::Connect(phone);
  ostrel_test::Gate answer;
  ostrel_test::NetStreamWriter empty;
  empty.Int(1).BeginStruct().Int(0).EndStruct();
  const std::string body = empty.bytes();
  host.familyA.Serve("/protocol/GetRankSofts", [&](const ostrel_test::LoopbackServer::Request&) {
    // Holds the reply back, which keeps the worker in the middle of its request until the test
    // opens the gate.
    answer.Wait();
    return ostrel_test::LoopbackServer::Reply::Page(200, body);
  });

  RequestGetRankSoftsInfoMsg request;
  request.deviceId = phone.deviceId;
  request.GetData();
  // A task id of 0 would mean that no worker was started, and the waits below would have nothing
  // to wait for.
  ASSERT_NE(request.taskId, 0);
  // The request must have reached the server before the release; otherwise the worker might not
  // yet be waiting for its service and the case would not be tested.
  ASSERT_TRUE(host.familyA.waitForRequests(1, std::chrono::seconds(5)));
  Ostrel::Release();
  // The handlers are already gone while the reply is still held back, so Release does not wait for
  // running workers.
  EXPECT_EQ(Handlers(), helperHandlers);
  answer.Open();

  ASSERT_TRUE(host.window.WaitForType<ResponseGetRankSoftsInfoMsg>(1));
  // The answer carries the id given to the request, which ties it to the worker that outlived the
  // dispatcher.
  EXPECT_EQ(host.window.All<ResponseGetRankSoftsInfoMsg>().at(0)->taskId, request.taskId);
  EXPECT_TRUE(host.WaitForWorkers());
}

TEST_F(Entry, ReleaseWithoutInstanceDoesNothing) {
  // Called twice with nothing to release: SetUp has already released the entry object, so neither
  // call finds an instance.
  Ostrel::Release();
  Ostrel::Release();
  const size_t base = Handlers();
  Ostrel::GetInstance();
  Ostrel::Release();  // an instance without a dispatcher
  EXPECT_EQ(Handlers(), base);
}

TEST(Dispatcher, AlwaysAvailable) {
  OstrelManager manager;
  // Asks through the interface as well as the class, so both ways of calling must give the same
  // answer.
  IAvailable& available = manager;
  EXPECT_TRUE(manager.Available());
  EXPECT_TRUE(available.Available());
}

}  // namespace
