// Channel download addresses: the answer parser as a function, then the
// worker end to end through the test host.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "install/ChannelDownloadMsg.h"
#include "install/GetChannelDownload.h"
#include "support/HostAnswer.h"
#include "support/ModuleHost.h"
#include "support/NetStreamWriter.h"
#include "support/ScopedSetting.h"
#include "web/CNetStreamExport.h"
#include "web/RequestDeviceInfoCacheMsg.h"

using ostrel_test::HostAnswer;
using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::NetStreamWriter;
using ostrel_test::ScopedSetting;
using VxNetResponse::CNetStreamExport;

namespace {

// Writes the five fields in the order the parser reads them: tag "1" gives a1, b1, the number, c1
// and d1, which land in text1, text2, value, text3 and text4.
void Record(NetStreamWriter& w, const std::string& tag, int64_t value) {
  w.BeginStruct().String("a" + tag).String("b" + tag).Int64(value).String("c" + tag);
  w.String("d" + tag).EndStruct();
}

// Load only has to accept the bytes here; whether they hold a record is decided by
// ParseChannelDownloadItems, whose result goes out through `ok` to callers that want it. The one
// item put in beforehand lets a test see that a failed parse leaves the vector empty.
std::vector<ChannelDownloadItem> Parse(const std::string& bytes, bool* ok = nullptr) {
  CNetStreamExport reader;
  std::vector<ChannelDownloadItem> items(1);  // replaced, never appended to
  EXPECT_TRUE(reader.Load(bytes.data(), bytes.size()));
  const bool parsed = ParseChannelDownloadItems(reader, items);
  if (ok != nullptr) *ok = parsed;
  return items;
}

TEST(ChannelDownloadParseTest, OnlyTheFirstRecordIsRead) {
  NetStreamWriter w;
  w.Int(3);
  // 2^32 + 1 is 4294967297; the item keeps the low 32 bits, hence the 1 expected below.
  Record(w, "1", (int64_t{1} << 32) + 1);
  Record(w, "2", 2);
  Record(w, "3", 3);
  bool ok = false;
  auto items = Parse(w.bytes(), &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text1, "a1");
  EXPECT_EQ(items[0].text2, "b1");
  EXPECT_EQ(items[0].value, 1);
  EXPECT_EQ(items[0].text3, "c1");
  EXPECT_EQ(items[0].text4, "d1");
}

// These answers have to give false and an empty vector: a count of 0 or below, a structure with no
// fields, a count with nothing behind it, and no count at all.
TEST(ChannelDownloadParseTest, NoRecordCases) {
  std::vector<std::string> answers;
  {
    NetStreamWriter w;
    w.Int(0);
    Record(w, "1", 1);  // a structure the count does not announce
    answers.push_back(w.bytes());
  }
  {
    NetStreamWriter w;
    w.Int(-1);
    answers.push_back(w.bytes());
  }
  {
    NetStreamWriter w;
    w.Int(1).EmptyStruct();
    answers.push_back(w.bytes());
  }
  {
    NetStreamWriter w;
    // A parser that sized its vector from the count would ask for over two billion items here.
    w.Int(0x7fffffff);
    answers.push_back(w.bytes());
  }
  answers.push_back(NetStreamWriter().bytes());
  for (size_t i = 0; i < answers.size(); ++i) {
    // Starts true, so the false checked below has to come from the parser.
    bool ok = true;
    EXPECT_TRUE(Parse(answers[i], &ok).empty()) << i;
    EXPECT_FALSE(ok) << i;
  }
}

// One string is enough to count as a record, in contrast to the empty structure above; the fields
// past the end of the structure read as "" and 0.
TEST(ChannelDownloadParseTest, ShortStructureGivesEmptyFieldsNotAFault) {
  NetStreamWriter w;
  w.Int(1).BeginStruct().String("only").EndStruct();
  auto items = Parse(w.bytes());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text1, "only");
  EXPECT_EQ(items[0].value, 0);
  EXPECT_EQ(items[0].text4, "");
}

// The two variants differ in host and path, and the store variant also names its action in the
// query, as act=getchannelDownload.
constexpr char kMainPath[] = "/protocol/getchannelDownload";
constexpr char kStorePath[] = "/controller.ashx";

// The count is written as given, so 0 yields a count with no record after it. With more than one,
// the first record keeps the plain tag and value and the next ones get a number: tag "g", value 1
// and count 2 give ag with 1 and ag1 with 2.
std::string OneRecord(const std::string& tag, int64_t value, int32_t count = 1) {
  NetStreamWriter w;
  w.Int(count);
  for (int32_t i = 0; i < count; ++i) Record(w, i == 0 ? tag : tag + std::to_string(i), value + i);
  return w.bytes();
}

// What the host's cache reports about a device. Platform 1 without a jailbreak goes to the store
// host; the other combinations tested here go to the main host.
struct CachedDevice {
  int32_t platform;
  const wchar_t* fw;
  bool jailbroken;
};

class ChannelDownloadTest : public ::testing::Test {
 protected:
  // Asks for the identifier on the device; the host's cache answers from
  // `device` (no answer at all when it is null).
  ResponseGetChannelDownloadMsg* Ask(const CachedDevice* device, const std::wstring& identifier,
                                     std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    // The optional keeps the responder in place until Ask returns, which on the normal path is
    // after the worker has finished; left empty, nothing answers the cache request.
    std::optional<HostAnswer<RequestDeviceInfoCacheMsg>> cache;
    if (device != nullptr) {
      cache.emplace([device](RequestDeviceInfoCacheMsg& m) {
        // For another device the message goes back untouched, so a wrong id would show up as the
        // defaults: android and an empty fw.
        if (m.deviceId != L"dev-1") return;
        m.info.device.platform = device->platform;
        m.info.device.fw = device->fw;
        m.info.isJailbreak = device->jailbroken;
      });
    }
    RequestGetChannelDownloadMsg request;
    request.deviceId = L"dev-1";
    request.hostText1 = L"h1";
    request.identifier = identifier;
    // Two different numbers, so that a swap of the host values on the way to the answer would be
    // seen.
    request.hostValue1 = 11;
    request.hostValue2 = 22;
    request.Send();
    EXPECT_EQ(request.taskId, 0);
    // Counts from an empty window, so a test that asks more than once has to clear the window
    // before the next call.
    if (!host.window.WaitForType<ResponseGetChannelDownloadMsg>(1, wait)) return nullptr;
    // Once the workers have finished no late second answer can arrive, which gives the count of
    // exactly one below its meaning.
    EXPECT_TRUE(host.WaitForWorkers());
    EXPECT_EQ(host.window.CountOf<ResponseGetChannelDownloadMsg>(), 1u);
    return host.window.All<ResponseGetChannelDownloadMsg>().at(0);
  }

  // A failed request gives back nothing it was sent: the device id is empty and the host values
  // are 0 although Ask set them, so a receiver cannot use them to match the answer.
  void ExpectNotFound(const ResponseGetChannelDownloadMsg& answer) {
    EXPECT_FALSE(answer.found);
    EXPECT_EQ(answer.text1, L"");
    EXPECT_EQ(answer.text4, L"");
    EXPECT_EQ(answer.value, 0);
    EXPECT_EQ(answer.deviceId, L"");
    EXPECT_FALSE(answer.protocolVariant);
    EXPECT_EQ(answer.hostValue1, 0);
    EXPECT_EQ(answer.hostValue2, 0);
    EXPECT_EQ(answer.platformCode, 0);
  }

  ModuleHost host;
};

TEST_F(ChannelDownloadTest, DeviceSelectsTheVariantAndTheQuery) {
  // A second server gives the store variant an address of its own, so the recorded requests show
  // which host was asked.
  LoopbackServer store;
  ostrel_platform::SetSetting(WebHostSettingKey(WebHostKind::Store, WebHostFamily::A),
                              CCodeOperation::UTF_8ToUnicode(store.hostPort()));
  // The queries below still say proj=7100, so this configured project id does not reach the
  // request.
  CConfig::GetInstance()->projectId = L"1234";
  host.familyA.Serve(kMainPath, LoopbackServer::Reply::Page(200, OneRecord("m", 5)));
  store.Serve(kStorePath, LoopbackServer::Reply::Page(200, OneRecord("s", 6)));

  struct Case {
    const char* what;
    CachedDevice device;
    bool mainHost;
    std::string query;
  };
  // Values are form-encoded: "7.1" becomes 7%2E1 and "com.a b" becomes com%2Ea+b. On the main host
  // the query begins with "&", and that character is part of the expected text.
  const Case cases[] = {
      {"iPhone not jailbroken", {1, L"7.1", false}, false,
       "act=getchannelDownload&platform=iphone&fw=7%2E1&identifier=com%2Ea+b&proj=7100"},
      {"jailbroken iPhone", {1, L"7.1", true}, true,
       "&platform=iphone&fw=7%2E1&identifier=com%2Ea+b&proj=7100"},
      {"Android", {0, L"4.4", false}, true,
       "&platform=android&fw=4%2E4&identifier=com%2Ea+b&proj=7100"},
      {"other platform code", {2, L"", false}, true,
       "&platform=android&fw=&identifier=com%2Ea+b&proj=7100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Ask expects exactly one answer and the checks below exactly one request, so leftovers of the
    // previous case have to go.
    host.window.Clear();
    host.familyA.clearRequests();
    store.clearRequests();
    auto* answer = Ask(&c.device, L"com.a b");
    ASSERT_NE(answer, nullptr);
    LoopbackServer& used = c.mainHost ? host.familyA : store;
    auto requests = used.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, c.mainHost ? kMainPath : kStorePath);
    EXPECT_EQ(requests[0].query, c.query);
    EXPECT_EQ((c.mainHost ? store : host.familyA).requestCount(), 0u);

    EXPECT_TRUE(answer->found);
    // Tag m is served by the main host and tag s by the store, so the text also proves where the
    // record came from.
    EXPECT_EQ(answer->text1, c.mainHost ? L"am" : L"as");
    EXPECT_EQ(answer->value, c.mainHost ? 5 : 6);
    EXPECT_EQ(answer->deviceId, L"dev-1");
    EXPECT_EQ(answer->protocolVariant, c.mainHost);
    // The raw code comes back, not the name that was sent: platform 2 is asked for as android and
    // still returns 2.
    EXPECT_EQ(answer->platformCode, c.device.platform);
    EXPECT_EQ(answer->hostValue1, 11);
    EXPECT_EQ(answer->hostValue2, 22);
  }
}

TEST_F(ChannelDownloadTest, FirstOfSeveralRecordsWithUtf8TextsAndTheLow32Bits) {
  NetStreamWriter w;
  w.Int(3);
  // E4 B8 AD and E6 96 87 are the UTF-8 forms of U+4E2D and U+6587; they sit in the first and the
  // last text, so both ends of the record go through the conversion.
  w.BeginStruct().String("\xE4\xB8\xAD").String("b").Int64((int64_t{1} << 32) + 1);
  w.String("c").String("\xE6\x96\x87").EndStruct();
  Record(w, "2", 2);
  Record(w, "3", 3);
  host.familyA.Serve(kMainPath, LoopbackServer::Reply::Page(200, w.bytes()));
  const CachedDevice android{0, L"4.4", true};
  auto* answer = Ask(&android, L"com.a");
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->found);
  EXPECT_EQ(answer->text1, L"\u4E2D");
  EXPECT_EQ(answer->text4, L"\u6587");
  EXPECT_EQ(answer->value, 1);
}

TEST_F(ChannelDownloadTest, NoCacheAnswerAsksAsAndroidOnTheMainHost) {
  host.familyA.Serve(kMainPath, LoopbackServer::Reply::Page(200, OneRecord("m", 1)));
  auto* answer = Ask(nullptr, L"x");
  ASSERT_NE(answer, nullptr);
  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 1u);
  // With no cache answer the message keeps its defaults, so fw is empty and the platform is sent
  // as android, which selects the main host without any jailbreak being reported.
  EXPECT_EQ(requests[0].query, "&platform=android&fw=&identifier=x&proj=7100");
  EXPECT_TRUE(answer->found);
  EXPECT_TRUE(answer->protocolVariant);
}

// Only /moved holds a record, so the value 9 can come from nowhere but the redirect target.
TEST_F(ChannelDownloadTest, RedirectIsFollowed) {
  host.familyA.Serve(kMainPath, LoopbackServer::Reply::Redirect(302, "/moved"));
  host.familyA.Serve("/moved", LoopbackServer::Reply::Page(200, OneRecord("r", 9)));
  const CachedDevice android{0, L"4.4", true};
  auto* answer = Ask(&android, L"x");
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->found);
  EXPECT_EQ(answer->value, 9);
}

TEST_F(ChannelDownloadTest, BadAnswersGiveNotFoundOnce) {
  // Keeps the stalled case far below the 2000 ms checked in the loop.
  ScopedSetting receive(L"WinInet.ReceiveTimeoutMs", L"300");
  const std::string good = OneRecord("g", 1);
  NetStreamWriter empty;
  empty.Int(1).EmptyStruct();
  NetStreamWriter huge;
  huge.Int(0x7fffffff);
  LoopbackServer::Reply wrongLength = LoopbackServer::Reply::Page(200, good);
  wrongLength.fault = LoopbackServer::Fault::WrongLength;
  wrongLength.declaredLength = good.size() - 3;  // the record's own length no longer matches
  LoopbackServer::Reply stalled = LoopbackServer::Reply::Stalled(good, 6);
  struct Case {
    const char* what;
    LoopbackServer::Reply reply;
  };
  // Some replies arrive as whole 200 pages and are rejected by their content, others break on the
  // HTTP level; both kinds have to end in the same single answer.
  const Case cases[] = {
      {"count 0", LoopbackServer::Reply::Page(200, OneRecord("g", 1, 0))},
      {"structure of length 4", LoopbackServer::Reply::Page(200, empty.bytes())},
      {"length mismatch", LoopbackServer::Reply::Page(200, good + "x")},
      {"truncated", LoopbackServer::Reply::Page(200, good.substr(0, good.size() - 3))},
      {"garbage", LoopbackServer::Reply::Page(200, std::string(64, '\x7f'))},
      {"huge count", LoopbackServer::Reply::Page(200, huge.bytes())},
      {"wrong HTTP length", wrongLength},
      {"404", LoopbackServer::Reply::Page(404, "")},
      {"500", LoopbackServer::Reply::Page(500, "<html>down</html>")},
      {"stalled", stalled},
  };
  const CachedDevice android{0, L"4.4", true};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.window.Clear();
    host.familyA.Serve(kMainPath, c.reply);
    const auto start = std::chrono::steady_clock::now();
    auto* answer = Ask(&android, L"x");
    ASSERT_NE(answer, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    ExpectNotFound(*answer);
  }

  std::wstring closed;
  {
    // The server lives only for this block, so its port has no listener left when the request goes
    // out and the connection itself fails.
    LoopbackServer gone;
    closed = CCodeOperation::UTF_8ToUnicode(gone.hostPort());
  }
  // Comes after the loop because from here on the main host is the dead address.
  ostrel_platform::SetSetting(WebHostSettingKey(WebHostKind::Main, WebHostFamily::A), closed);
  host.window.Clear();
  auto* answer = Ask(&android, L"x");
  ASSERT_NE(answer, nullptr);
  ExpectNotFound(*answer);
}

}  // namespace
