// What the daily, clean-up, pre-install and recommended-application kinds
// answer when the device or the service fails: no answer for a device that
// is not connected, and otherwise always their empty answer, in time.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/DailyAndGuessInfoMsg.h"
#include "catalogue/PreInstallRecommendSoftMsg.h"
#include "catalogue/RecommendSoftsMsg.h"
#include "support/ModuleHost.h"
#include "support/NetStreamWriter.h"
#include "support/ScopedSetting.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::NetStreamWriter;
using ostrel_test::RecordingWindow;
using ostrel_test::ScopedSetting;
using VxK2Corvane::SimulatedDeviceProperties;

namespace {

// Runs each request kind through the same failures and counts the items in whatever answer reaches
// the window. Kinds builds the table: how to ask, which path to serve, how to count, and one good
// answer to damage. The tests clear the window, ask, wait for the workers and then count, in that
// order, because the counter looks at the first answer of its type. A count of 0 is an answer
// without items, and -1 is no answer, so the two cannot be mixed up.
SimulatedDeviceProperties Android(bool fail = false) {
  SimulatedDeviceProperties p;
  p.deviceId = L"android-1";
  p.deviceType = 0;
  p.firmwareVersion = L"4.4.2";
  p.imei = L"356938035643809";
  p.failCalls = fail;
  return p;
}

// One kind: how to ask, where it is served, and its answer's item count
// (-1 while no answer has come).
struct Kind {
  const char* name;
  // True for the kinds that look up the connected device. The first two tests skip the others, and
  // Service uses it to choose the host.
  bool readsDevice;
  const char* path;
  std::function<void()> ask;
  // Waits (bounded) for the answer, which may be posted, and counts its items.
  std::function<int(RecordingWindow&)> items;
  std::string goodAnswer;  // one usable record
};

// Msg is named by the caller and Count is deduced from the lambda. The result hides the message
// type, so kinds with different answers fit in one table.
template <class Msg, class Count>
std::function<int(RecordingWindow&)> CountOf(Count count) {
  return [count](RecordingWindow& w) {
    if (!w.WaitForType<Msg>(1)) return -1;
    return count(*w.All<Msg>().at(0));
  };
}

// Writes one record whatever count says, so only a count of 1 gives a well-formed answer. The
// empty second list belongs to the layout; the clean-up kind reads the same bytes.
std::string DailyRecords(int32_t count) {
  NetStreamWriter w;
  w.Int(1).BeginStruct().BeginList(count);
  w.BeginStruct().Int(1);
  for (int i = 0; i < 7; ++i) w.String("t");
  w.Int64(0).Int(0).String("t").String("t").EndStruct();
  w.BeginList(0).EndStruct();
  return w.bytes();
}

// The icon address is a parameter because it has to point at the running loopback server.
std::string PreInstallRecords(int32_t count, const std::string& iconUrl) {
  NetStreamWriter w;
  w.Int(1).BeginStruct().BeginList(count);
  w.BeginStruct().Int(1).String("t").String(iconUrl).String("t").Int(0).String("t").String("t");
  w.String("t").String("icon").String("t").EndStruct();
  w.EndStruct();
  return w.bytes();
}

// Twelve strings, as in the main host layout of the recommended applications. None is empty, so
// the record is kept.
std::string ActivityRecords(int32_t count) {
  NetStreamWriter w;
  w.Int(1).BeginStruct().BeginList(count).BeginStruct();
  for (int i = 0; i < 12; ++i) w.String("t");
  w.EndStruct().EndStruct();
  return w.bytes();
}

// Needs the host because the icon address depends on it, and also serves the icon there. Each test
// therefore calls it again for its own host. Serving does not count as a request, which the tests
// that expect 0 rely on.
std::vector<Kind> Kinds(ModuleHost& host) {
  const std::string icon = host.familyA.url("/icons/icon.png");
  host.familyA.Serve("/icons/icon.png", LoopbackServer::Reply::Page(200, "PNG"));
  return {
      {"daily", true, "/protocol/getdailyandguessinfo",
       [] {
         RequestDailyAndGuessInfoMsg r;
         r.deviceId = L"android-1";
         r.GetData();
       },
       CountOf<ResponseDailyAndGuessInfoMsg>([](const ResponseDailyAndGuessInfoMsg& m) {
         // Adds both lists, so an item left over in either one makes a failure case miss its 0.
         return static_cast<int>(m.daily.size() + m.guess.size());
       }),
       DailyRecords(1)},
      {"clean-up", true, "/protocol/GetRecommendSoftsForClearUp",
       [] {
         RequestOneKeyCleanRecommendMsg r;
         r.deviceId = L"android-1";
         r.Send();
       },
       CountOf<ResponseOneKeyCleanRecommendMsg>([](const ResponseOneKeyCleanRecommendMsg& m) {
         return static_cast<int>(m.first.size() + m.second.size());
       }),
       DailyRecords(1)},
      {"pre-install", true, "/protocol/GetRecommendSoftsPreInstall",
       [] {
         RequestPreInstallRecommendSoftMsg r;
         r.deviceId = L"android-1";
         r.GetData();
       },
       CountOf<ResponsePreInstallRecommendSoftMsg>(
           [](const ResponsePreInstallRecommendSoftMsg& m) { return static_cast<int>(m.items.size()); }),
       PreInstallRecords(1, icon)},
      {"recommended", false, "/protocol/GetRecommendSoftsAndActivity",
       [] {
         RequestRecommendSoftsMsg r;
         r.deviceId = L"android-1";
         r.GetData();
       },
       CountOf<ResponseRecommendSoftsMsg>([](const ResponseRecommendSoftsMsg& m) {
         // Holds for the good answer, 1 and 1, and for the damaged ones, 0 and 0: a huge count
         // read from the wire must not be left in recordCount.
         EXPECT_EQ(m.recordCount, static_cast<int>(m.items.size()));
         return static_cast<int>(m.items.size());
       }),
       ActivityRecords(1)},
  };
}

// Fits the default language and the Android device used here; another language or platform can
// move a kind to another host.
LoopbackServer& Service(ModuleHost& host, const Kind& kind) {
  // The recommended applications' main endpoint is kept on family B.
  return kind.readsDevice ? host.familyA : host.familyB;
}

// No device is connected on purpose. The recommended kind is skipped, since it never looks for
// one.
TEST(RecommendationFailuresTest, UnknownDeviceGetsNoRequestAndNoAnswer) {
  ModuleHost host;
  for (const Kind& kind : Kinds(host)) {
    if (!kind.readsDevice) continue;
    SCOPED_TRACE(kind.name);
    kind.ask();
    ASSERT_TRUE(host.WaitForWorkers());
    EXPECT_EQ(host.window.Count(), 0u);
    // The counts add up over the kinds, so a request made by one kind also fails the checks of
    // those after it.
    EXPECT_EQ(host.familyA.requestCount() + host.familyB.requestCount(), 0u);
  }
}

TEST(RecommendationFailuresTest, ThrowingDeviceGivesTheEmptyAnswer) {
  ModuleHost host;
  // With failCalls set the device is found but its calls fail. That must end in an empty answer,
  // unlike the silence for an unknown device, and before the service is asked.
  ModuleHost::Connect(Android(true));
  for (const Kind& kind : Kinds(host)) {
    if (!kind.readsDevice) continue;
    SCOPED_TRACE(kind.name);
    host.window.Clear();
    kind.ask();
    ASSERT_TRUE(host.WaitForWorkers());
    EXPECT_EQ(kind.items(host.window), 0);
    EXPECT_EQ(host.familyA.requestCount(), 0u);
  }
}

TEST(RecommendationFailuresTest, HostileAnswersGiveTheEmptyAnswer) {
  ModuleHost host;
  ModuleHost::Connect(Android());
  for (const Kind& kind : Kinds(host)) {
    SCOPED_TRACE(kind.name);
    const std::string& good = kind.goodAnswer;
    NetStreamWriter hugeCount;
    // Status and structure are valid up to the list, which announces 2147483647 records and holds
    // none, so the count itself has to be refused.
    hugeCount.Int(1).BeginStruct().BeginList(0x7fffffff).EndStruct();
    struct Case {
      const char* name;
      LoopbackServer::Reply reply;
      int items;
    };
    // The good row comes first and must give 1 item; without it the zeros below could come from a
    // badly built answer. The others cut off four bytes, add two, or replace the content.
    const Case cases[] = {
        {"good", LoopbackServer::Reply::Page(200, good), 1},
        {"truncated", LoopbackServer::Reply::Page(200, good.substr(0, good.size() - 4)), 0},
        {"wrong total length", LoopbackServer::Reply::Page(200, good + "xy"), 0},
        {"count 2^31-1", LoopbackServer::Reply::Page(200, hugeCount.bytes()), 0},
        {"garbage", LoopbackServer::Reply::Page(200, std::string(257, '\xfe')), 0},
        {"500 page", LoopbackServer::Reply::Page(500, "<html>down</html>"), 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      host.window.Clear();
      // Serving the same path again replaces the reply of the previous row.
      Service(host, kind).Serve(kind.path, c.reply);
      kind.ask();
      ASSERT_TRUE(host.WaitForWorkers());
      EXPECT_EQ(kind.items(host.window), c.items);
    }
  }
}

TEST(RecommendationFailuresTest, StalledServiceGivesTheEmptyAnswerWithinTheTimeOut) {
  ModuleHost host;
  ScopedSetting receive(L"WinInet.ReceiveTimeoutMs", L"300");
  ModuleHost::Connect(Android());
  for (const Kind& kind : Kinds(host)) {
    SCOPED_TRACE(kind.name);
    host.window.Clear();
    LoopbackServer::Reply stalled = LoopbackServer::Reply::Stalled(kind.goodAnswer, kind.goodAnswer.size() / 2);
    stalled.stallLimit = std::chrono::seconds(30);
    Service(host, kind).Serve(kind.path, stalled);
    kind.ask();
    ASSERT_TRUE(host.WaitForWorkers(std::chrono::seconds(5)));
    EXPECT_EQ(kind.items(host.window), 0);
  }
}

}  // namespace
