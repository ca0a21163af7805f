// The copycat check, end to end: kind 32 through GetData, the device's
// applications in the request, the service's records out as a grouped answer
// (1123, 1124 per application, 1122) at the recording window.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "framework/CConfig.h"
#include "framework/ReadWriteConfig.h"
#include "install/CopycateSoftMsg.h"
#include "support/HostAnswer.h"
#include "support/ModuleHost.h"
#include "support/NetStreamWriter.h"
#include "support/RecordingWindow.h"
#include "web/RequestDeviceInfoCacheMsg.h"

namespace {

using ostrel_test::HostAnswer;
using ostrel_test::kMsgDeliver;
using ostrel_test::kMsgGroupBegin;
using ostrel_test::kMsgGroupEnd;
using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::NetStreamWriter;
using VxK2Corvane::SimulatedAppProperties;
using VxK2Corvane::SimulatedDeviceProperties;

constexpr char kPath[] = "/protocol/GetPCSuiteAppCheckInfo";

// State 0 is what the request treats as normally installed. The texts are built from the id, so a
// mix-up between two applications would show in the request or in the answer.
SimulatedAppProperties App(const wchar_t* id, int state = 0) {
  SimulatedAppProperties a;
  a.identifier = id;
  a.appText = std::wstring(L"name of ") + id;
  a.state = state;
  a.signInfo = std::wstring(L"sign ") + id;
  return a;
}

// The firmware here is 9.3 while the fixture's cache says 9.3.1, so the request body reveals which
// source was used. The cache answer does not set a pad mark, so ispad=1 comes from isPad here.
SimulatedDeviceProperties Phone(std::vector<SimulatedAppProperties> apps) {
  SimulatedDeviceProperties p;
  p.deviceId = L"iphone-7";
  p.deviceType = 1;
  p.firmwareVersion = L"9.3";
  p.isPad = true;
  p.apps = std::move(apps);
  return p;
}

// The field order serves brace initialisation and is not the order on the wire, where info sits
// between c and d. The bytes a, c, d and e come back as markA, markC, markD and notMarkE, the last
// one reversed.
struct Record {
  std::string identifier;
  std::string info;
  uint8_t a = 0, b = 0, c = 0, d = 0, e = 0;
};

Record Named(const char* identifier) {
  Record r;
  r.identifier = identifier;
  return r;
}

// A status, then one structure around a counted list of records. Of the statuses tested here only
// 1 gives items; with 0 or -1 the same records are ignored.
std::string Answer(const std::vector<Record>& records, int status = 1) {
  NetStreamWriter w;
  w.Int(status).BeginStruct().BeginList(static_cast<int32_t>(records.size()));
  for (const Record& r : records) {
    // The record opens with an int before the identifier; leaving it out would shift the fields
    // after it.
    w.BeginStruct().Int(5).String(r.identifier).Byte(r.a).Byte(r.b).Byte(r.c).String(r.info);
    w.Byte(r.d).Byte(r.e).EndStruct();
  }
  w.EndStruct();
  return w.bytes();
}

class CopycatCheckTest : public ::testing::Test {
 protected:
  // The lambda reads `platform` when the worker asks, not now, so a test can change it between
  // requests. `platform` is declared before `cache` and so has its value by the time the responder
  // exists.
  CopycatCheckTest()
      : cache([this](RequestDeviceInfoCacheMsg& m) {
          m.info.device.platform = platform;
          m.info.device.fw = L"9.3.1";
        }) {}

  // Sends the request, waits for the worker, and returns the window's ids.
  std::vector<UINT> Check(const std::wstring& deviceId = L"iphone-7") {
    RequestCheckCopycateSoftMsg request;
    request.deviceId = deviceId;
    request.GetData();
    EXPECT_NE(request.answerTaskId, 0);
    // Kept in the fixture because the request is gone when Check returns; tests compare it with
    // groupTaskId.
    taskId = request.answerTaskId;
    // The number of messages depends on the case, so the helper waits for the worker to finish and
    // not for a message count.
    EXPECT_TRUE(host.WaitForWorkers());
    return host.window.Ids();
  }

  ResponseCheckCopycateSoftMsg* At(size_t i) {
    return host.window.As<ResponseCheckCopycateSoftMsg>(i);
  }

  ModuleHost host;
  int platform = 1;
  HostAnswer<RequestDeviceInfoCacheMsg> cache;
  int taskId = 0;
};

TEST_F(CopycatCheckTest, RequestCarriesTheNormallyInstalledAppsAndTheCachedPlatform) {
  // States 1 and 2 are left out, so two of the four applications remain, as "id,sign" pairs joined
  // by ";" and URL-encoded as one value.
  ModuleHost::Connect(Phone({App(L"com.a", 1), App(L"com.b"), App(L"com.c", 2), App(L"com.d")}));
  host.familyA.Serve(kPath, LoopbackServer::Reply::Page(200, Answer({})));
  const std::string data =
      CNetOperation::URLEncode(std::string("com.b,sign com.b;com.d,sign com.d"));
  // Cached platform 0 is sent as 4, while 1 and 2 are both sent as 1.
  for (const auto& [cached, sent] : std::map<int, std::string>{{0, "4"}, {2, "1"}, {1, "1"}}) {
    SCOPED_TRACE(cached);
    platform = cached;
    host.familyA.clearRequests();
    Check();
    auto requests = host.familyA.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, kPath);
    EXPECT_EQ(requests[0].body, "&platform=" + sent + "&fw=9%2E3%2E1&ispad=1&data=" + data);
  }
}

TEST_F(CopycatCheckTest, EachNamedAppStillOnTheDeviceIsReported) {
  // com.gone is in the service's reply but not on the device, so it gets no message of its own;
  // total still says 3, the number of records received and not of items delivered.
  ModuleHost::Connect(Phone({App(L"com.one"), App(L"com.three")}));
  int error = 0;
  // The text stored here is expected back as storeText in the first item; it is not part of the
  // service's reply.
  ASSERT_TRUE(ReadWriteConfig::GetInstance()->WriteIni(2, {{3, L"store text"}}, error));
  host.familyA.Serve(
      kPath, LoopbackServer::Reply::Page(200, Answer({{"com.one", "info 1", 1, 0, 0, 1, 1},
                                                      {"com.gone", "info 2", 1, 1, 1, 1, 1},
                                                      {"com.three", "info 3", 0, 1, 1, 0, 0}})));
  EXPECT_EQ(Check(), (std::vector<UINT>{kMsgGroupBegin, kMsgDeliver, kMsgDeliver, kMsgGroupEnd}));
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_NE(At(i), nullptr);
    EXPECT_EQ(At(i)->total, 3);
    EXPECT_EQ(At(i)->deviceId, L"iphone-7");
    EXPECT_EQ(At(i)->groupTaskId, taskId);
  }
  // com.one was sent with a, d and e at 1 and c at 0: markA and markD are true, and e at 1 makes
  // notMarkE false.
  const ResponseCheckCopycateSoftMsg& first = *At(1);
  EXPECT_EQ(first.item.identifier, L"com.one");
  EXPECT_EQ(first.item.appText, L"name of com.one");
  EXPECT_EQ(first.item.info, L"info 1");
  EXPECT_EQ(first.item.storeText, L"store text");
  EXPECT_TRUE(first.item.iconPath.empty());  // the host gave no folder
  EXPECT_FALSE(first.notMarkE);
  EXPECT_TRUE(first.markA);
  EXPECT_TRUE(first.markD);
  EXPECT_FALSE(first.markC);
  // For com.three only b and c are 1, so markC is true, and e at 0 turns notMarkE true.
  const ResponseCheckCopycateSoftMsg& third = *At(2);
  EXPECT_EQ(third.item.identifier, L"com.three");
  EXPECT_TRUE(third.notMarkE);
  EXPECT_FALSE(third.markA);
  EXPECT_FALSE(third.markD);
  EXPECT_TRUE(third.markC);
  // The end carries the message as it stood after the last item, with the
  // group's handler list.
  EXPECT_EQ(At(3)->item.identifier, L"com.three");
  EXPECT_EQ(At(3)->item.info, L"info 3");
  EXPECT_EQ(At(3)->handlerCount, At(0)->handlerCount);
}

// A check for non-zero would take 2 and 255 as true. Here a=2, c=255 and d=2 give false, and e=2
// leaves notMarkE true.
TEST_F(CopycatCheckTest, MarksAreTrueOnlyForOne) {
  ModuleHost::Connect(Phone({App(L"com.x")}));
  host.familyA.Serve(kPath,
                     LoopbackServer::Reply::Page(200, Answer({{"com.x", "", 2, 0, 255, 2, 2}})));
  ASSERT_EQ(Check().size(), 3u);
  EXPECT_FALSE(At(1)->markA);
  EXPECT_FALSE(At(1)->markC);
  EXPECT_FALSE(At(1)->markD);
  EXPECT_TRUE(At(1)->notMarkE);
}

TEST_F(CopycatCheckTest, IconPathOnlyForAFileInTheHostsFolder) {
  ModuleHost::Connect(Phone({App(L"com.icon"), App(L"../x"), App(L"com.noicon")}));
  // The paths are joined without a separator, so appIconRootDir has to end in one.
  const std::wstring root = CConfig::GetInstance()->appIconRootDir;
  ASSERT_TRUE(CFileOperation::WriteBinFile(root + L"icons/com.icon.png", std::string("png")));
  // This is the file that icons/../x.png would lead to. It exists, so the empty path for "../x"
  // comes from the identifier and not from a missing file.
  ASSERT_TRUE(CFileOperation::WriteBinFile(root + L"x.png", std::string("png")));
  // The folder field arrives holding "None". If it is left unanswered, as in the test of the named
  // applications above, the items have no icon path.
  HostAnswer<GetApplicationIconSaveFolderMsg> folder([](GetApplicationIconSaveFolderMsg& m) {
    EXPECT_EQ(m.folder, L"None");
    EXPECT_EQ(m.deviceId, L"iphone-7");
    m.folder = L"icons";
  });
  host.familyA.Serve(kPath,
                     LoopbackServer::Reply::Page(
                         200, Answer({Named("com.icon"), Named("../x"), Named("com.noicon")})));
  // Begin, three items and end: an application without an icon is still reported.
  ASSERT_EQ(Check().size(), 5u);
  EXPECT_EQ(At(1)->item.iconPath, root + L"icons\\com.icon.png");
  EXPECT_TRUE(CFileOperation::IsFileExist(At(1)->item.iconPath));
  EXPECT_EQ(At(2)->item.identifier, L"../x");
  EXPECT_TRUE(At(2)->item.iconPath.empty());
  EXPECT_TRUE(At(3)->item.iconPath.empty());
}

// Whatever goes wrong with the reply, the window still gets a begin and an end, both with total 0
// and the end with the request's id, so a receiver can tell that the check is over.
TEST_F(CopycatCheckTest, FailedAnswersGiveAnEmptyGroup) {
  ModuleHost::Connect(Phone({App(L"com.one")}));
  const std::string good = Answer({Named("com.one")});
  // Status 1 promises a structure that is then absent.
  NetStreamWriter noOuter;
  noOuter.Int(1);
  const std::pair<const char*, LoopbackServer::Reply> cases[] = {
      {"status 0", LoopbackServer::Reply::Page(200, Answer({Named("com.one")}, 0))},
      {"status -1", LoopbackServer::Reply::Page(200, Answer({Named("com.one")}, -1))},
      {"bad total length", LoopbackServer::Reply::Page(200, good + "xx")},
      {"truncated", LoopbackServer::Reply::Page(200, good.substr(0, good.size() - 3))},
      {"no outer structure", LoopbackServer::Reply::Page(200, noOuter.bytes())},
      {"empty", LoopbackServer::Reply::Page(200, "")},
      {"error page", LoopbackServer::Reply::Page(500, "<html>down</html>")},
  };
  for (const auto& [name, reply] : cases) {
    SCOPED_TRACE(name);
    // Check returns the ids of the whole window, so the previous case's group has to be cleared
    // first.
    host.window.Clear();
    host.familyA.Serve(kPath, reply);
    ASSERT_EQ(Check(), (std::vector<UINT>{kMsgGroupBegin, kMsgGroupEnd}));
    EXPECT_EQ(At(0)->total, 0);
    EXPECT_EQ(At(1)->total, 0);
    EXPECT_EQ(At(1)->groupTaskId, taskId);
  }
}

// With no such device not even the begin is sent, in contrast to a device that is there but fails.
// GetData sets answerTaskId all the same, so an id alone does not mean that a group will follow.
TEST_F(CopycatCheckTest, MissingDeviceGivesNothing) {
  EXPECT_TRUE(Check(L"not-connected").empty());
  EXPECT_EQ(host.familyA.requestCount(), 0u);
}

TEST_F(CopycatCheckTest, DeviceFailuresStillCloseTheGroup) {
  // Failing from the start: as a failed request.
  SimulatedDeviceProperties failing = Phone({App(L"com.one")});
  // Set before Connect, so the device fails from the first call. The service has a good reply
  // ready, which lets the request count of 0 show that the worker gave up before asking.
  failing.failCalls = true;
  ModuleHost::Connect(failing);
  host.familyA.Serve(
      kPath, LoopbackServer::Reply::Page(200, Answer({Named("com.one"), Named("com.two")})));
  EXPECT_EQ(Check(), (std::vector<UINT>{kMsgGroupBegin, kMsgGroupEnd}));
  EXPECT_EQ(At(1)->total, 0);
  EXPECT_EQ(host.familyA.requestCount(), 0u);
}

TEST_F(CopycatCheckTest, DeviceFailingAfterTheBeginStillClosesTheGroup) {
  VxK2Corvane::DeviceData* device = ModuleHost::Connect(Phone({App(L"com.one"), App(L"com.two")}));
  // The device stops answering while the first item is filled.
  HostAnswer<GetApplicationIconSaveFolderMsg> folder(
      [device](GetApplicationIconSaveFolderMsg&) { device->SetFailCalls(true); });
  host.familyA.Serve(
      kPath, LoopbackServer::Reply::Page(200, Answer({Named("com.one"), Named("com.two")})));
  // com.one was already being filled and is still delivered; com.two no longer is. The end keeps
  // total 2, the records in the reply, along with the item last delivered.
  EXPECT_EQ(Check(), (std::vector<UINT>{kMsgGroupBegin, kMsgDeliver, kMsgGroupEnd}));
  EXPECT_EQ(At(2)->total, 2);
  EXPECT_EQ(At(2)->item.identifier, L"com.one");
}

}  // namespace
