// The update-service client against the loopback services: the exact
// update query (address and body) by platform, mode, language, marker file
// and iPad, the answers that fail a check, and the soft-list look-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/CCodeOperation.h"
#include "install/CGetAppUpdateInfo.h"
#include "support/ModuleHost.h"
#include "support/ScopedSetting.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::ScopedSetting;

namespace {

constexpr char kAndroidPath[] = "/service.ashx";
// Android requests come here too in mode 2, as the "marker android" case shows.
constexpr char kIosPath[] = "/appupdate2/service.ashx";
constexpr char kSoftListPath[] = "/xmlcontroller.ashx";

// The defaults let a case leave out trailing fields. An itunesid of 0 means unknown, which makes
// the record a candidate for the soft-list look-up.
struct Rec {
  std::wstring identifier{};
  std::wstring versionCode{};
  std::wstring oldVersion{};
  std::wstring ios1{};
  std::wstring ios2{};
  int itunesid = 0;
};

// The _id field is left alone, because the client itself fills it from _itunesid during the
// look-up.
AppUpdateList Records(const std::vector<Rec>& recs) {
  AppUpdateList list;
  for (const Rec& r : recs) {
    auto item = std::make_shared<AppUpdateItem>();
    item->_identifier = r.identifier;
    item->_versionCode = r.versionCode;
    item->_oldVersion = r.oldVersion;
    item->_iosVersion1 = r.ios1;
    item->_iosVersion2 = r.ios2;
    item->_itunesid = r.itunesid;
    list.push_back(item);
  }
  return list;
}

// The imei and firmware reappear in kAndroidQ together with their checksum, so a change here needs
// a matching change there.
CGetAppUpdateInfo AndroidClient(const std::wstring& language = L"en") {
  CGetAppUpdateInfo c(false, L"dev-a", language, L"P");
  c.imei = L"860000000000001";
  c.firmware = L"4.4.2";
  return c;
}

// These values are tied to kIosQ in the same way. The iPad case spells out its own query, since
// its fw text and checksum differ.
CGetAppUpdateInfo IosClient(const std::wstring& language = L"en", bool pad = false,
                            bool jailbroken = false) {
  CGetAppUpdateInfo c(true, L"dev-i", language, L"P");
  c.imei = L"990000000000002";
  c.firmware = L"7.1.2";
  c.isPad = pad;
  c.jailbroken = jailbroken;
  return c;
}

void ServeAll(LoopbackServer& server) {
  server.Serve(kAndroidPath, LoopbackServer::Reply::Page(200, "{}"));
  server.Serve(kIosPath, LoopbackServer::Reply::Page(200, "{}"));
  server.Serve(kSoftListPath,
               LoopbackServer::Reply::Page(200, "<fileinfo><soft>77|a.b</soft></fileinfo>"));
}

const std::wstring kAndroidQ =
    L"fw=4.4.2&imei=860000000000001&checksum=02d17d0a831ae5dfda4072e845fe2487";
const std::wstring kIosQ =
    L"fw=7.1.2&imei=990000000000002&checksum=e099ba7972cd964c616bb9a26d793a9d";

// Neither record has an iTunes id, so a mode that needs ids must ask the soft list first.
const std::vector<Rec> kTwoAndroid = {{L"a.b", L"12", L"1.2"}, {L"c.d", L"3", L"0.9"}};
// The known id 6 spares the look-up. The version code "1" must not turn up in an iOS entry.
const std::vector<Rec> kOneIos = {{L"a.b", L"1", L"1.2", L"", L"v2", 6}};

// One expected POST: the path with its query, and the body.
struct Exchange {
  std::string target;
  std::string body;
};

// The mode picks the act number: 404, 504, 2605 and 2606 for modes 0 to 3. Android sends the
// increment flag; the iPad case sets it and its query still has none. In "zh mode 1" a.b has no id
// and is looked up, the soft list answers 77, and the update body then carries 77 and the already
// known 55.
TEST(UpdateRequest, QueryText) {
  struct Case {
    const char* name;
    bool ios;
    bool pad;
    bool jailbroken;
    int mode;
    std::wstring language;
    bool marker;
    bool increment;
    std::vector<Rec> recs;
    // Tells which server family must get the requests; the other must get none. The Chinese case
    // uses family B and has no country in its queries.
    bool familyB;
    // In order of sending: a look-up, where there is one, comes before the update query that uses
    // its ids. In mode 2 a record without versions is left out of the body, and a list of nothing
    // else is still sent with an empty body value.
    std::vector<Exchange> sent;
  } cases[] = {
      {"android mode 0", false, false, false, 0, L"en", false, false, kTwoAndroid, false,
       {{"/service.ashx?act=404&cv=1&platform=4&" + CCodeOperation::ws2s(kAndroidQ) +
             "&isjailbreak=0&lan=en&proj=P&country=in&increment=0",
         "&installedSofts=a.b,12,1.2;c.d,3,0.9;"}}},
      {"android increment", false, false, false, 0, L"en", false, true, kTwoAndroid, false,
       {{"/service.ashx?act=404&cv=1&platform=4&" + CCodeOperation::ws2s(kAndroidQ) +
             "&isjailbreak=0&lan=en&proj=P&country=in&increment=1",
         "&installedSofts=a.b,12,1.2;c.d,3,0.9;"}}},
      {"ios mode 3", true, false, true, 3, L"en", false, false, kOneIos, false,
       {{"/appupdate2/service.ashx?act=2606&platform=1&" + CCodeOperation::ws2s(kIosQ) +
             "&isjailbreak=1&lan=en&proj=P&country=in&istq=1",
         "&installedSofts=a.b,1.2,v2;"}}},
      {"ipad", true, true, false, 0, L"en", false, true, kOneIos, false,
       {{"/appupdate2/service.ashx?act=404&platform=1&fw=ipad_7.1.2&imei=990000000000002"
         "&checksum=a997f5fcb321303f601b64e016d03534&isjailbreak=0&lan=en&proj=P&country=in",
         "&installedSofts=a.b,1.2,v2;"}}},
      {"zh mode 1", true, false, false, 1, L"zh", false, false,
       {{L"a.b", L"1", L"1.2", L"", L"v2"}, {L"c.d", L"1", L"1.2", L"", L"v2", 55}}, true,
       {{"/xmlcontroller.ashx?action=getsoftlist&lan=zh", "a.b;"},
        {"/appupdate2/service.ashx?act=504&platform=1&" + CCodeOperation::ws2s(kIosQ) +
             "&isjailbreak=0&lan=zh&proj=P",
         "&installedSofts=77,1.2,v2;55,1.2,v2;"}}},
      {"ios mode 2 without versions", true, false, false, 2, L"en", false, false,
       {{L"bare", L"1", L"", L"", L"", 5}, {L"a.b", L"1", L"1.2", L"", L"v2", 6}}, false,
       {{"/appupdate2/service.ashx?act=2605&platform=1&" + CCodeOperation::ws2s(kIosQ) +
             "&isjailbreak=0&lan=en&proj=P&country=in",
         "&installedSofts=a.b,1.2,v2;"}}},
      {"ios mode 2 only versions", true, false, false, 2, L"en", false, false,
       {{L"bare", L"1", L"", L"", L"", 5}}, false,
       {{"/appupdate2/service.ashx?act=2605&platform=1&" + CCodeOperation::ws2s(kIosQ) +
             "&isjailbreak=0&lan=en&proj=P&country=in",
         "&installedSofts="}}},
      {"marker android", false, false, false, 2, L"en", true, false, kTwoAndroid, false,
       {{"/xmlcontroller.ashx?action=getsoftlist&lan=en&country=in", "a.b;c.d;"},
        {"/appupdate2/service.ashx?act=2605&platform=4&" + CCodeOperation::ws2s(kAndroidQ) +
             "&isjailbreak=0&lan=en&proj=P&country=in&increment=0",
         "&installedSofts=a.b,1,0.1;c.d,1,0.1;"}}},
      {"marker ios mode 1", true, false, false, 1, L"en", true, false, kOneIos, false,
       {{"/appupdate2/service.ashx?act=504&platform=1&" + CCodeOperation::ws2s(kIosQ) +
             "&isjailbreak=0&lan=en&proj=P&country=in",
         "&installedSofts=a.b,1,0.1;"}}},
      {"marker ios mode 2", true, false, false, 2, L"en", true, false, kOneIos, false,
       {{"/appupdate2/service.ashx?act=2605&platform=1&" + CCodeOperation::ws2s(kIosQ) +
             "&isjailbreak=0&lan=en&proj=P&country=in",
         "&installedSofts=a.b,1.2,v2;"}}},
      {"language is no format", false, false, false, 0, L"%s%n", false, false, kTwoAndroid, false,
       {{"/service.ashx?act=404&cv=1&platform=4&" + CCodeOperation::ws2s(kAndroidQ) +
             "&isjailbreak=0&lan=%s%n&proj=P&country=in&increment=0",
         "&installedSofts=a.b,12,1.2;c.d,3,0.9;"}}},
  };
  // All cases share one host, so the recorded requests are cleared before each case.
  ModuleHost host;
  ServeAll(host.familyA);
  ServeAll(host.familyB);
  const std::wstring markerFile = host.data.file(std::wstring(L"marker.txt"));
  ASSERT_TRUE(host.data.write("marker.txt", "x"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.familyA.clearRequests();
    host.familyB.clearRequests();
    // A case without the marker names a file this test does not write, rather than leaving the
    // setting at whatever it was. The setting must be in place before CheckUpdate runs.
    ScopedSetting marker(L"Update.MarkerFile",
                         c.marker ? markerFile : host.data.file(std::wstring(L"none.txt")));
    CGetAppUpdateInfo client = c.ios ? IosClient(c.language, c.pad, c.jailbroken)
                                     : AndroidClient(c.language);
    AppUpdateList items = Records(c.recs);
    AppUpdateList results;
    EXPECT_TRUE(client.CheckUpdate(items, results, c.mode, c.increment));
    LoopbackServer& used = c.familyB ? host.familyB : host.familyA;
    LoopbackServer& other = c.familyB ? host.familyA : host.familyB;
    const auto requests = used.requests();
    // The count must stop the test on a mismatch, because the loop below indexes the expected list
    // by the number of requests received.
    ASSERT_EQ(c.sent.size(), requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
      EXPECT_EQ("POST", requests[i].method);
      EXPECT_EQ(c.sent[i].target, requests[i].target);
      EXPECT_EQ(c.sent[i].body, requests[i].body);
    }
    EXPECT_EQ(0u, other.requestCount());
  }
}

// An empty list fails in all four modes before anything is sent, the soft-list look-up included.
TEST(UpdateRequest, NothingSentForAnEmptyList) {
  ModuleHost host;
  ServeAll(host.familyA);
  for (int mode = 0; mode <= 3; ++mode) {
    CGetAppUpdateInfo client = IosClient();
    AppUpdateList items, results;
    EXPECT_FALSE(client.CheckUpdate(items, results, mode, false));
  }
  EXPECT_EQ(0u, host.familyA.requestCount());
}

// An empty body or "0" is a failed check, and it leaves both the list and the caller's previous
// results as they were.
TEST(UpdateRequest, EmptyOrZeroAnswerFails) {
  ModuleHost host;
  for (const char* answer : {"", "0"}) {
    SCOPED_TRACE(answer);
    host.familyA.Serve(kAndroidPath, LoopbackServer::Reply::Page(200, answer));
    CGetAppUpdateInfo client = AndroidClient();
    AppUpdateList items = Records(kTwoAndroid);
    // This copies the pointers, so the later comparison checks that the same objects are still in
    // place.
    const AppUpdateList before = items;
    AppUpdateList results{items[0]};
    EXPECT_FALSE(client.CheckUpdate(items, results, 0, false));
    EXPECT_EQ(before, items);
    EXPECT_EQ(1u, results.size());
  }
  // A page or a failure code still counts as answered.
  host.familyA.Serve(kAndroidPath, LoopbackServer::Reply::Page(500, "<html>oops</html>"));
  CGetAppUpdateInfo client = AndroidClient();
  AppUpdateList items = Records(kTwoAndroid);
  AppUpdateList results{items[0]};
  EXPECT_TRUE(client.CheckUpdate(items, results, 0, false));
  // Unlike a failed check, an unreadable page clears the caller's earlier results.
  EXPECT_TRUE(results.empty());
}

TEST(UpdateRequest, AnswerIsWrittenIntoTheList) {
  ModuleHost host;
  host.familyA.Serve(kAndroidPath,
                     LoopbackServer::Reply::Page(
                         200, R"({"Result":[{"Identifier":"c.d","Update":"1","NewVersion":"1.0"}]})"));
  CGetAppUpdateInfo client = AndroidClient();
  AppUpdateList items = Records(kTwoAndroid);
  AppUpdateList results;
  ASSERT_TRUE(client.CheckUpdate(items, results, 0, false));
  ASSERT_EQ(1u, results.size());
  // The caller's two lists share the replaced record, just as the client's own results do.
  EXPECT_EQ(items[1], results[0]);
  EXPECT_EQ(L"1.0", results[0]->_newVersion);
}

// With its semicolon an identifier takes 100 characters of the body, so batch sizes can be read as
// counts. The dot ends the number, which keeps "id1." from matching inside "id10.".
std::wstring LongId(int i) {
  std::wstring id = L"id" + std::to_wstring(i) + L".";
  id.resize(99, L'x');
  return id;
}

// Twenty of the 21 identifiers are sent. Fifteen make exactly 1500 characters, which is not yet
// past the limit, so the first batch closes at sixteen with 1600; the remaining four make 400.
TEST(SoftListLookup, Batches) {
  ModuleHost host;
  host.familyA.Serve(kSoftListPath, LoopbackServer::Reply::Page(200, "<fileinfo></fileinfo>"));
  std::vector<Rec> recs;
  for (int i = 0; i < 21; ++i) recs.push_back({LongId(i), L"1", L"1"});
  recs[5].itunesid = 42;  // known: not sent
  AppUpdateList items = Records(recs);
  CGetAppUpdateInfo client = IosClient();
  EXPECT_TRUE(client.GetItunesidByIdentify(items, kUpdateGenuine));
  const auto requests = host.familyA.requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("/xmlcontroller.ashx?action=getsoftlist&lan=en&country=in", requests[0].target);
  EXPECT_EQ(1600u, requests[0].body.size());  // past 1500 characters
  EXPECT_EQ(400u, requests[1].body.size());   // the last, partial one
  EXPECT_EQ(std::string::npos, (requests[0].body + requests[1].body).find("id5."));
  // A known iTunes id is copied to _id without asking the server.
  EXPECT_EQ(42, items[5]->_id);
  for (const AppUpdateItemPtr& item : items) EXPECT_EQ(2, item->_kind);
}

// Of 40 records 39 are unknown, enough for three batches of 16, 16 and 7. An empty answer ends the
// look-up after one request and still returns true; another root ends it too but returns false. A
// malformed answer does not end it, so all three batches go out.
TEST(SoftListLookup, Answers) {
  struct Case {
    const char* name;
    std::string answer;
    bool result;
    size_t posts;
  } cases[] = {
      {"empty", "", true, 1},
      {"another root", "<files/>", false, 1},
      {"malformed", "<fileinfo><soft>", true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh host for each case starts the request count at zero.
    ModuleHost host;
    host.familyA.Serve(kSoftListPath, LoopbackServer::Reply::Page(200, c.answer));
    std::vector<Rec> recs;
    for (int i = 0; i < 40; ++i) recs.push_back({LongId(i), L"1", L"1"});
    recs[39].itunesid = 9;
    AppUpdateList items = Records(recs);
    CGetAppUpdateInfo client = IosClient();
    EXPECT_EQ(c.result, client.GetItunesidByIdentify(items, kUpdateGenuineAll));
    EXPECT_EQ(c.posts, host.familyA.requestCount());
    // Every record is prepared, however the look-up ended.
    EXPECT_EQ(9, items[39]->_id);
    for (const AppUpdateItemPtr& item : items) EXPECT_EQ(3, item->_kind);
  }
}

TEST(SoftListLookup, MalformedAnswersResendWithTheNextBatch) {
  ModuleHost host;
  host.familyA.Serve(kSoftListPath, LoopbackServer::Reply::Page(200, "<fileinfo><soft>"));
  std::vector<Rec> recs;
  for (int i = 0; i < 40; ++i) recs.push_back({LongId(i), L"1", L"1"});
  AppUpdateList items = Records(recs);
  CGetAppUpdateInfo client = IosClient();
  client.GetItunesidByIdentify(items, kUpdateGenuine);
  const auto requests = host.familyA.requests();
  ASSERT_EQ(3u, requests.size());
  EXPECT_EQ(1600u, requests[0].body.size());
  EXPECT_EQ(3200u, requests[1].body.size());  // the first batch again, then the second
  EXPECT_EQ(2400u, requests[2].body.size());  // the first is dropped, the second goes once more
}

// A service that never answers XML: each identifier goes out at most twice
// (its own batch and the next), so no POST grows past two batches.
TEST(SoftListLookup, ResentIdentifiersStayBounded) {
  ModuleHost host;
  host.familyA.Serve(kSoftListPath, LoopbackServer::Reply::Page(200, "<fileinfo><soft>"));
  std::vector<Rec> recs;
  size_t longest = 0;
  for (int i = 0; i < 90; ++i) {
    std::wstring id = L"com.example.app" + std::to_wstring(i) + L".";
    id.resize(40 + i % 21, L'x');
    longest = std::max(longest, id.size() + 1);
    recs.push_back({id, L"1", L"1"});
  }
  AppUpdateList items = Records(recs);
  CGetAppUpdateInfo client = IosClient();
  EXPECT_TRUE(client.GetItunesidByIdentify(items, kUpdateGenuine));

  const auto requests = host.familyA.requests();
  size_t total = 0;
  for (const Rec& r : recs) total += r.identifier.size() + 1;
  // Batches close once past 1500 characters; every POST but the first and
  // the last carries the batch before it.
  EXPECT_GE(requests.size(), total / (1500 + longest));
  EXPECT_LE(requests.size(), total / 1500 + 1);
  std::map<std::string, int> sent;
  for (const auto& r : requests) {
    EXPECT_LE(r.body.size(), 2 * (1500 + longest));
    EXPECT_LE(r.body.size(), 3200u);
    size_t from = 0;
    for (size_t semi; (semi = r.body.find(';', from)) != std::string::npos; from = semi + 1)
      ++sent[r.body.substr(from, semi - from)];
  }
  ASSERT_EQ(sent.size(), recs.size());
  for (const auto& [id, times] : sent) {
    EXPECT_GE(times, 1) << id;
    EXPECT_LE(times, 2) << id;
  }
}

}  // namespace
