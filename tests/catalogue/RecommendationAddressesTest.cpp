// The exact requests of the hot, daily, clean-up, pre-install and
// recommended-application kinds: which service, method, query and body,
// from the request's or the device's values and the language.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "catalogue/DailyAndGuessInfoMsg.h"
#include "catalogue/HotRecommendCacheTestPeer.h"
#include "catalogue/HotRecommendedMsg.h"
#include "catalogue/PreInstallRecommendSoftMsg.h"
#include "catalogue/RecommendSoftsMsg.h"
#include "support/ModuleHost.h"

using ostrel_test::kMsgDeliver;
using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using VxK2Corvane::SimulatedDeviceProperties;

namespace {

// Sends one request per table row and compares the single HTTP request it causes, piece by piece,
// with literal text. Some kinds carry their own values, as Hot and Recommend fill them in; the
// others hold just a device id, so their values come from the simulated device that was connected
// before. Each row gets a new ModuleHost in its own language, then the device, then the send. The
// hot kind also has a cache that outlives a host, so it is emptied around the rows.
std::vector<VxK2Corvane::SimulatedAppProperties> TwoApps() {
  std::vector<VxK2Corvane::SimulatedAppProperties> apps(2);
  apps[0].identifier = L"com.a";
  apps[1].identifier = L"com.b";
  return apps;
}

// Device type 0 goes out as platform=4. With apps false the list stays empty, for the rows that
// expect a key with no value after it.
SimulatedDeviceProperties Android(bool apps = true) {
  SimulatedDeviceProperties p;
  p.deviceId = L"android-1";
  p.deviceType = 0;
  p.firmwareVersion = L"4.4.2";
  p.imei = L"356938035643809";
  if (apps) p.apps = TwoApps();
  return p;
}

// Device type 1 goes out as platform=1. Its imei differs from the Android one, so a value taken
// from the wrong device would show.
SimulatedDeviceProperties IPhone() {
  SimulatedDeviceProperties p;
  p.deviceId = L"iphone-1";
  p.deviceType = 1;
  p.firmwareVersion = L"7.0";
  p.imei = L"990000862471854";
  p.apps = TwoApps();
  return p;
}

// Sets isipad, isgame, resolution and type together, because the two addresses use different
// parts: the main one sends resolution, type and isipad, the store one isgame and isipad.
// Comparing the whole query also proves that the unused ones are left out.
RequestHotRecommendedMsg Hot(int platform, const std::wstring& fw, bool jailbroken) {
  RequestHotRecommendedMsg r;
  r.deviceId = L"d";
  r.platform = platform;
  r.fw = fw;
  r.jailbroken = jailbroken;
  r.isipad = true;
  r.isgame = true;
  r.resolution = L"640*1136";
  r.type = 1;
  return r;
}

// ver is always filled in, yet only the store host row has it in its body; the main host must
// leave it out.
RequestRecommendSoftsMsg Recommend(int platform) {
  RequestRecommendSoftsMsg r;
  r.deviceId = L"d";
  r.platform = platform;
  r.jailbroken = false;
  r.fw = L"8.1";
  r.imei = L"123";
  r.ids = L"com.a,com.b";
  r.ver = L"3.2";
  return r;
}

// The loop maps A to host.familyA and B to host.familyB, and expects the one not named to get no
// request.
enum class Service { A, B };

// query and body are the exact escaped text. Letters and digits stay, while a dot becomes %2E, a
// star %2A, a comma %2C and a bar %7C, so 640*1136 is written 640%2A1136.
struct Case {
  const char* name;
  // Handed to the ModuleHost constructor. The same not jailbroken hot request goes to family A
  // under en and to family B under zh.
  const wchar_t* language;
  SimulatedDeviceProperties device;
  std::function<void()> send;
  Service service;
  const char* method;
  const char* path;
  const char* query;
  const char* body;
};

TEST(RecommendationAddressesTest, EachKindAsksItsServiceWithItsKeys) {
  const Case cases[] = {
      {"hot, platform 0 and no fw: Android defaults, family B main", L"en", Android(),
       [] { Hot(0, L"", false).GetData(); }, Service::B, "GET", "/protocol/gethotrecommended",
       "&platform=4&fw=5%2E1%2E1&resolution=640%2A1136&mobiletype=&type=1&isipad=1", ""},
      {"hot, jailbroken iOS under en: family B main", L"en", Android(),
       [] { Hot(1, L"7.0", true).GetData(); }, Service::B, "GET", "/protocol/gethotrecommended",
       "&platform=1&fw=7%2E0&resolution=640%2A1136&mobiletype=&type=1&isipad=1", ""},
      {"hot, not jailbroken platform 1: store host", L"en", Android(),
       [] { Hot(1, L"7.0", false).GetData(); }, Service::A, "GET", "/controller.ashx",
       "act=gethotrecommended&platform=1&fw=7%2E0&isgame=1&isipad=1", ""},
      {"hot, store host under zh", L"zh", Android(), [] { Hot(1, L"7.0", false).GetData(); },
       Service::B, "GET", "/controller.ashx",
       "act=gethotrecommended&platform=1&fw=7%2E0&isgame=1&isipad=1", ""},
      {"daily: ids each followed by a comma", L"en", Android(),
       [] {
         // Only the device id is set, so platform, fw, imei and the application ids in the body
         // have to be read from the connected device.
         RequestDailyAndGuessInfoMsg r;
         r.deviceId = L"android-1";
         r.GetData();
       },
       Service::A, "POST", "/protocol/getdailyandguessinfo", "",
       "&platform=4&fw=4%2E4%2E2&isipad=0&imei=356938035643809&idfs=com%2Ea%2Ccom%2Eb%2C"},
      {"clean-up: ids with a comma between, fixed keys", L"en", Android(),
       [] {
         // This kind is started with Send, not GetData, and its body has the key ispad where the
         // daily and pre-install bodies have isipad.
         RequestOneKeyCleanRecommendMsg r;
         r.deviceId = L"android-1";
         r.Send();
       },
       Service::A, "POST", "/protocol/GetRecommendSoftsForClearUp", "",
       "&platform=4&fw=4%2E4%2E2&ispad=0&imei=356938035643809&ids=com%2Ea%2Ccom%2Eb&isgame=0&"
       "num=&fnum=200"},
      {"pre-install: ids each followed by a bar", L"en", Android(),
       [] {
         RequestPreInstallRecommendSoftMsg r;
         r.deviceId = L"android-1";
         r.GetData();
       },
       Service::A, "POST", "/protocol/GetRecommendSoftsPreInstall", "",
       "&platform=4&fw=4%2E4%2E2&isipad=0&imei=356938035643809&ids=com%2Ea%7Ccom%2Eb%7C"},
      {"daily, no applications", L"en", Android(false),
       [] {
         // Without applications idfs stays in the body with an empty value; no lone comma is left
         // behind.
         RequestDailyAndGuessInfoMsg r;
         r.deviceId = L"android-1";
         r.GetData();
       },
       Service::A, "POST", "/protocol/getdailyandguessinfo", "",
       "&platform=4&fw=4%2E4%2E2&isipad=0&imei=356938035643809&idfs="},
      {"clean-up, no applications", L"en", Android(false),
       [] {
         RequestOneKeyCleanRecommendMsg r;
         r.deviceId = L"android-1";
         r.Send();
       },
       Service::A, "POST", "/protocol/GetRecommendSoftsForClearUp", "",
       "&platform=4&fw=4%2E4%2E2&ispad=0&imei=356938035643809&ids=&isgame=0&num=&fnum=200"},
      {"pre-install, no applications, family B", L"zh", Android(false),
       [] {
         // Changes two things at once: zh moves the request to family B, and the empty list leaves
         // ids without a bar.
         RequestPreInstallRecommendSoftMsg r;
         r.deviceId = L"android-1";
         r.GetData();
       },
       Service::B, "POST", "/protocol/GetRecommendSoftsPreInstall", "",
       "&platform=4&fw=4%2E4%2E2&isipad=0&imei=356938035643809&ids="},
      {"daily, not jailbroken iOS: store host", L"en", IPhone(),
       [] {
         // On the store host the kind is named by act in the query, and the values stay in the
         // body.
         RequestDailyAndGuessInfoMsg r;
         r.deviceId = L"iphone-1";
         r.GetData();
       },
       Service::A, "POST", "/controller.ashx", "act=getdailyandguessinfo",
       "&platform=1&fw=7%2E0&isipad=0&imei=990000862471854&idfs=com%2Ea%2Ccom%2Eb%2C"},
      {"clean-up, not jailbroken iOS: main host", L"en", IPhone(),
       [] {
         // Same device as the daily row before, but this kind keeps its main path and has no act
         // query.
         RequestOneKeyCleanRecommendMsg r;
         r.deviceId = L"iphone-1";
         r.Send();
       },
       Service::A, "POST", "/protocol/GetRecommendSoftsForClearUp", "",
       "&platform=1&fw=7%2E0&ispad=0&imei=990000862471854&ids=com%2Ea%2Ccom%2Eb&isgame=0&num=&"
       "fnum=200"},
      {"recommended, flag false, platform 0: family B main with 4", L"en", Android(),
       [] { Recommend(0).GetData(); }, Service::B, "POST",
       "/protocol/GetRecommendSoftsAndActivity", "",
       "&platform=4&fw=8%2E1&imei=123&ids=com%2Ea%2Ccom%2Eb"},
      {"recommended, flag false, platform 2: store host with ver", L"en", Android(),
       [] { Recommend(2).GetData(); }, Service::A, "POST", "/controller.ashx",
       "act=GetRecommendSoftsAndActivityForPC5",
       "&platform=1&fw=8%2E1&imei=123&ver=3%2E2&ids=com%2Ea%2Ccom%2Eb"},
      {"recommended, empty request: main host with 4", L"zh", Android(),
       [] { RequestRecommendSoftsMsg().GetData(); }, Service::B, "POST",
       "/protocol/GetRecommendSoftsAndActivity", "", "&platform=4&fw=&imei=&ids="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing kept from one hot row may reach the next. The two store host rows share type,
    // platform, jailbreak flag and fw and differ only in language, which the key text checked in
    // the last test does not contain.
    HotRecommendCacheTestPeer::Clear();
    ModuleHost host(c.language);
    ModuleHost::Connect(c.device);
    c.send();
    // No page was served, and an answer is delivered all the same. Waiting for the workers after
    // it means that a late second request would be counted too.
    ASSERT_TRUE(host.window.WaitForCount(kMsgDeliver, 1));
    ASSERT_TRUE(host.WaitForWorkers());
    LoopbackServer& asked = c.service == Service::A ? host.familyA : host.familyB;
    LoopbackServer& other = c.service == Service::A ? host.familyB : host.familyA;
    auto requests = asked.requests();
    // Stops the test here if there is no request, because the lines below read element 0.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(other.requestCount(), 0u);
    EXPECT_EQ(requests[0].method, c.method);
    EXPECT_EQ(requests[0].path, c.path);
    EXPECT_EQ(requests[0].query, c.query);
    EXPECT_EQ(requests[0].body, c.body);
  }
  HotRecommendCacheTestPeer::Clear();
}

// Shows that the defaults for platform 0 and an empty fw also reach the answer: it names platform
// 512, although the same request goes out with platform=4.
TEST(RecommendationAddressesTest, HotAnswerNamesThePlatformAfterDefaults) {
  HotRecommendCacheTestPeer::Clear();
  ModuleHost host;
  Hot(0, L"", false).GetData();
  ASSERT_TRUE(host.window.WaitForCount(kMsgDeliver, 1));
  auto all = host.window.All<ResponseHotRecommendedMsg>();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0]->platform, 512);
  // No worker may still be running when the cache is emptied at the end.
  ASSERT_TRUE(host.WaitForWorkers());
  // The key takes the completed values, 512 and 5.1.1, not the 0 and empty text of the request,
  // and writes the flag false as 0.
  EXPECT_EQ(HotRecommendCache::Key(1, 512, false, L"5.1.1"),
            L"type:1,platFrom:512,isJailBreak:0,fw:5.1.1");
  HotRecommendCacheTestPeer::Clear();
}

}  // namespace
