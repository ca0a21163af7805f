// The web application sources: their request addresses byte for byte, the
// answers they read into counts and items, and the item addresses they build.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/CGetWebAppSource.h"
#include "common/CFileOperation.h"
#include "framework/CConfig.h"
#include "support/HostAnswer.h"
#include "support/ModuleHost.h"
#include "support/ScopedSetting.h"
#include "web/NetInfoHeler.h"
#include "web/RequestDeviceInfoCacheMsg.h"

using ostrel_test::HostAnswer;
using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::ScopedSetting;
using VxK2Ostrel::CGetWebAppCommendSource;
using VxK2Ostrel::CGetWebAppKeySource;
using VxK2Ostrel::CGetWebAppSource;
using ItemList = CGetWebAppSource::ItemList;

namespace {

// "qq 音乐" as UTF-8, URL-encoded.
constexpr wchar_t kKeyword[] = L"qq \u97F3\u4E50";
// A space is sent as "+" and each UTF-8 byte of the two Chinese characters as an uppercase %XX, so
// the 5 characters of the keyword become 21 in the address.
constexpr char kEncodedKeyword[] = "qq+%E9%9F%B3%E4%B9%90";

// Selects which of the three source classes BuildOne constructs.
enum class Source { Search, Suggestion, Recommendation };

// One row of inputs and the address they must give. The pad flag and firmware are not listed
// because BuildOne derives them from platform; language is not a constructor argument either, so
// the test loop puts it into the shared configuration.
struct AddressCase {
  const char* name;
  Source source;
  bool mainHostVariant;
  const wchar_t* language;
  int platform;
  bool isSoft;
  std::string expected;  // with "<kw>" for the encoded keyword
};

// Replaces the first "<kw>" only, which is enough because no address carries the keyword twice.
// Text without the mark comes back unchanged, which the recommendation rows rely on.
std::string WithKeyword(std::string text) {
  const size_t at = text.find("<kw>");
  if (at != std::string::npos) text.replace(at, 4, kEncodedKeyword);
  return text;
}

// Builds the address for one combination without sending anything. The language is read from
// CConfig and not passed in, so a caller has to set it first when a row depends on it.
std::string BuildOne(Source source, bool mainHostVariant, int platform, bool isSoft) {
  // Platform 0 gives pad=0 with fw=4.4.2, while any other value gives pad=1 with fw=7.1.2.
  const bool pad = platform != 0;
  const std::wstring fw = platform == 0 ? L"4.4.2" : L"7.1.2";
  switch (source) {
    case Source::Search: {
      CGetWebAppSource s(kKeyword, L"dev", isSoft, platform, pad, fw, 5);
      s.mainHostVariant = mainHostVariant;
      return s.BuildUrl();
    }
    case Source::Suggestion: {
      CGetWebAppKeySource s(kKeyword, L"dev", isSoft, platform, pad, fw, 5);
      s.mainHostVariant = mainHostVariant;
      return s.BuildUrl();
    }
    case Source::Recommendation: {
      CGetWebAppCommendSource s(kKeyword, L"dev", isSoft, platform, pad, fw, 5);
      s.mainHostVariant = mainHostVariant;
      // Only the recommendation source gets a device number here, which is why the suggestion rows
      // expect an empty "imei=".
      s.imei = L"356938035643809";
      return s.BuildUrl();
    }
  }
  // Reached only for a value outside the enumeration; every listed case returns from inside the
  // switch.
  return std::string();
}

class WebAppSourceTest : public ::testing::Test {
 protected:
  // Every host kind the sources use gets a name of its own, so the address
  // shows which host it was built for.
  WebAppSourceTest() {
    // Naming std::pair once fixes the element type for the whole list. The names decay to
    // pointers, so literals of different lengths fit together.
    for (auto [kind, name] : {std::pair{WebHostKind::Main, L"main"},
                              {WebHostKind::Store, L"store"},
                              {WebHostKind::Search, L"search"},
                              {WebHostKind::SecondSearch, L"search2"},
                              {WebHostKind::Suggestion, L"suggest"}}) {
      // Five kinds times two families give ten settings; Store with family B, for example, becomes
      // "store-b.test".
      for (auto [family, letter] : {std::pair{WebHostFamily::A, L"a"}, {WebHostFamily::B, L"b"}})
        hosts.push_back(std::make_unique<ScopedSetting>(
            WebHostSettingKey(kind, family), std::wstring(name) + L"-" + letter + L".test"));
    }
  }

  // Declared before the settings so that it exists when the constructor body fills them in.
  // Members are destroyed in reverse order, so the settings go first and the host last.
  ModuleHost host;
  // Held by pointer, so a growing vector moves only the pointers and each setting stays in force
  // until the fixture ends.
  std::vector<std::unique_ptr<ScopedSetting>> hosts;
};

TEST_F(WebAppSourceTest, RequestAddressesByteForByte) {
  // The main form is used when mainHostVariant is set or platform is 0; the store form needs
  // platform 1 with the flag off. isSoft shows up differently in each form: nobcid or bcid in the
  // main search, game=2 or game=1 in the store search, isgame=-1 or isgame=1 in recommendations.
  // Small irregularities are part of the expected bytes, such as "id=" instead of "ids=" for main
  // family B and the absent num for store family A.
  const AddressCase cases[] = {
      {"search main, Android applications", Source::Search, false, L"en", 0, true,
       "http://search-a.test/service.ashx?act=0&platform=4&fw=4.4.2&pad=0&nobcid=32&keyword=<kw>"
       "&page=1&size=5&proj=1001&lan=en"},
      {"search main, iOS games, family B", Source::Search, true, L"zh", 1, false,
       "http://search-b.test/service.ashx?act=0&platform=1&fw=7.1.2&pad=1&bcid=32&keyword=<kw>"
       "&page=1&size=5&proj=1001&lan=zh"},
      {"search store, applications", Source::Search, false, L"en", 1, true,
       "http://search2-a.test/service.ashx?act=10&platform=iPhone&fw=7.1.2&pad=1&game=2"
       "&keyword=<kw>&page=1&size=5&proj=1001&lan=en"},
      {"search store, games", Source::Search, false, L"en", 1, false,
       "http://search2-a.test/service.ashx?act=10&platform=iPhone&fw=7.1.2&pad=1&game=1"
       "&keyword=<kw>&page=1&size=5&proj=1001&lan=en"},
      {"suggestion main", Source::Suggestion, false, L"en", 0, true,
       "http://suggest-a.test/service.ashx?act=1001&iv=5&platform=4&fw=4.4.2&pad=0&size=5"
       "&sv=3.2.1.0&keyword=<kw>&imei=&proj=1001&lan=en"},
      {"suggestion store", Source::Suggestion, false, L"zh", 1, true,
       "http://suggest-b.test/service.ashx?act=303&iv=5&platform=1&fw=7.1.2&pad=1&size=5"
       "&sv=3.2.1.0&keyword=<kw>&imei=&proj=1001&lan=zh"},
      {"recommendation main, family A", Source::Recommendation, false, L"en", 0, true,
       "http://main-a.test/app/controller.ashx?act=getrecommendsoftsbyimei&imei=356938035643809"
       "&platform=4&fw=4.4.2&isgame=-1&num=5&lan=en&ids="},
      {"recommendation main, family B", Source::Recommendation, true, L"zh", 1, false,
       "http://main-b.test/app/controller.ashx?act=getrecommendsoftsbyimei&imei=356938035643809"
       "&platform=1&fw=7.1.2&isgame=1&num=5&lan=zh&id="},
      {"recommendation store, family A: no num", Source::Recommendation, false, L"en", 1, false,
       "http://store-a.test/controller.ashx?act=getreccommendsoftsbyimei&imei=356938035643809"
       "&platform=1&fw=7.1.2&isgame=1&lan=en&ids="},
      {"recommendation store, family B", Source::Recommendation, false, L"zh", 1, true,
       "http://store-b.test/controller.ashx?act=getreccommendsoftsbyimei&imei=356938035643809"
       "&platform=1&fw=7.1.2&isgame=-1&num=5&lan=zh&ids="},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The language decides both the lan value and the host family: "en" leads to the "-a" names
    // and "zh" to the "-b" names. It must be set before the address is built.
    CConfig::GetInstance()->language = std::wstring(c.language);
    EXPECT_EQ(BuildOne(c.source, c.mainHostVariant, c.platform, c.isSoft), WithKeyword(c.expected));
  }
}

TEST_F(WebAppSourceTest, PercentInSettingsIsSentLiterally) {
  // These values would consume arguments if they ever ended up inside a printf-style format. They
  // must arrive unchanged, not even escaped to %25.
  CConfig::GetInstance()->projectId = std::wstring(L"10%d%s");
  CConfig::GetInstance()->language = std::wstring(L"e%sn");
  EXPECT_EQ(BuildOne(Source::Search, true, 0, true),
            WithKeyword("http://search-a.test/service.ashx?act=0&platform=4&fw=4.4.2&pad=0"
                        "&nobcid=32&keyword=<kw>&page=1&size=5&proj=10%d%s&lan=e%sn"));
  // This address has no proj parameter, so only the language can show the percent sign. A language
  // that is neither "en" nor "zh" still goes to family A.
  EXPECT_EQ(BuildOne(Source::Recommendation, true, 0, true),
            "http://main-a.test/app/controller.ashx?act=getrecommendsoftsbyimei"
            "&imei=356938035643809&platform=4&fw=4.4.2&isgame=-1&num=5&lan=e%sn&ids=");
}

// ---- answers ------------------------------------------------------------------

struct AnswerCase {
  const char* name;
  std::string answer;
  // The return value of ReadAnswer. It comes from cnt and not from the length of the list, so 25
  // can go with two items.
  int count;
  size_t items;
};

TEST(WebAppSourceAnswer, CountsAndItems) {
  const std::string two = R"([{"f_id":1},{"f_id":2}])";
  // A code equal to 0, as number or string, is required before anything else counts; otherwise the
  // result is 0 with no items. After that, count and list are read independently: a missing cnt
  // gives -1 but keeps both items, and an unusable data keeps the count 4 with no items.
  const AnswerCase cases[] = {
      {"count and two elements", R"({"code":0,"cnt":25,"data":)" + two + "}", 25, 2},
      {"code as a string", R"({"code":"0","cnt":3,"data":)" + two + "}", 3, 2},
      {"code 1 with a list", R"({"code":1,"cnt":3,"data":)" + two + "}", 0, 0},
      {"no code", R"({"cnt":3,"data":)" + two + "}", 0, 0},
      {"no cnt: -1 with the items", R"({"code":0,"data":)" + two + "}", -1, 2},
      {"data not an array", R"({"code":0,"cnt":4,"data":{"f_id":1}})", 4, 0},
      {"no data", R"({"code":0,"cnt":4})", 4, 0},
      {"not JSON", "code=0&cnt=3", 0, 0},
      {"empty body", "", 0, 0},
      {"error page", "<html><body>500 Internal Server Error</body></html>", 0, 0},
  };
  ModuleHost host;
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new source and list for each row, so no row sees the items of the one before.
    CGetWebAppSource source(L"k", L"dev", true, 0, false, L"4.4.2", 5);
    ItemList items;
    EXPECT_EQ(source.ReadAnswer(c.answer, items), c.count);
    EXPECT_EQ(items.size(), c.items);
  }
}

TEST(WebAppSourceAnswer, GetDataPostsAnEmptyBodyAndReadsTheAnswer) {
  ModuleHost host;
  // Family A answers properly and family B with an error page, so the language alone decides which
  // outcome a call meets.
  host.familyA.Serve("/service.ashx",
                     LoopbackServer::Reply::Page(200, R"({"code":0,"cnt":25,"data":[{"f_id":1},{"f_id":2}]})"));
  host.familyB.Serve("/service.ashx",
                     LoopbackServer::Reply::Page(500, R"(<html>error</html>)"));
  CGetWebAppSource source(L"k", L"dev", true, 0, false, L"4.4.2", 5);
  ItemList items;
  EXPECT_EQ(source.GetData(items), 25);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1]->f_id, 2);
  auto requests = host.familyA.requests();
  // Stops the test here if nothing arrived, since the next lines index the first request.
  ASSERT_EQ(requests.size(), 1u);
  // All parameters travel in the request target even though the method is POST, which leaves the
  // body empty.
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].body, "");
  EXPECT_EQ(requests[0].target,
            "/service.ashx?act=0&platform=4&fw=4.4.2&pad=0&nobcid=32&keyword=k&page=1&size=5"
            "&proj=1001&lan=en");

  // Changed before the second source is constructed, so its request goes to family B and meets
  // status 500.
  CConfig::GetInstance()->language = std::wstring(L"zh");
  CGetWebAppSource failing(L"k", L"dev", true, 0, false, L"4.4.2", 5);
  ItemList none;
  EXPECT_EQ(failing.GetData(none), 0);
  EXPECT_TRUE(none.empty());
  // Exactly one request means the failed call was not repeated.
  EXPECT_EQ(host.familyB.requestCount(), 1u);
}

TEST(WebAppSourceAnswer, ReaderDefaultsAndSaturatedSizes) {
  ModuleHost host;
  CGetWebAppSource source(L"k", L"dev", true, 0, false, L"4.4.2", 5);
  ItemList items;
  // The list has six elements while cnt says 5, and both numbers are kept as they are.
  ASSERT_EQ(source.ReadAnswer(R"({"code":0,"cnt":5,"data":[{},
      {"f_size":1e300},{"f_size":"1e400"},{"f_size":-1e300},{"f_size":"nan"},
      {"f_size":123456789012.9,"f_name":"\u540d","f_id":"42","f_isgrant":true,"f_ischinese":1,
       "f_forsearchshow":2,"Price":"1.5","f_minfw":3}]})",
                              items),
            5);
  ASSERT_EQ(items.size(), 6u);
  const WebAppItem& empty = *items[0];
  EXPECT_TRUE(empty.f_name.empty());
  EXPECT_TRUE(empty.f_vername.empty());
  // Absent ids and types read as -1, whereas sizes and prices read as 0.
  EXPECT_EQ(empty.f_id, -1);
  EXPECT_EQ(empty.f_marktype, -1);
  EXPECT_EQ(empty.f_size, 0);
  EXPECT_EQ(empty.Price, 0.0);
  EXPECT_FALSE(empty.f_supportpad);
  EXPECT_FALSE(empty.kind);  // the search source's itemKind
  // Converting a double outside the int64_t range is undefined in C++, so sizes are clamped first.
  // The text "1e400" is beyond a double as well and ends at the same maximum; "nan" becomes 0.
  EXPECT_EQ(items[1]->f_size, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(items[2]->f_size, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(items[3]->f_size, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(items[4]->f_size, 0);
  const WebAppItem& full = *items[5];
  // The fraction is cut off, not rounded: 123456789012.9 would otherwise end in 013.
  EXPECT_EQ(full.f_size, 123456789012);
  EXPECT_EQ(full.f_name, L"\u540d");
  EXPECT_EQ(full.f_id, 42);
  EXPECT_TRUE(full.f_isgrant);
  EXPECT_TRUE(full.f_ischinese);
  // The flag reader accepts true and 1, but the 2 given here is not taken as true.
  EXPECT_FALSE(full.f_forsearchshow);
  EXPECT_EQ(full.Price, 1.5);
  EXPECT_EQ(full.f_minfw, 3.0);
}

TEST(WebAppSourceAnswer, MainHostItemAddressesCarryPositionAndTheDeviceTail) {
  ModuleHost host;
  DeviceInfoForOstrel info;
  info.deviceId = L"android-9";
  info.imei = L"356938035643809";
  info.fw = L"4.4.2";
  // Registers the device under the id that the source below is constructed with, so both produce
  // the same tail.
  NetInfoHeler::GetInstance()->InitData(L"android-9", info);
  const std::wstring tail =
      NetInfoHeler::GetInstance()->GetGlobalParam(L"android-9", EnumPhoneOS_Android, false);
  // With an empty tail the comparisons below would pass even if nothing were appended.
  ASSERT_FALSE(tail.empty());

  CGetWebAppCommendSource source(L"k", L"android-9", false, 0, false, L"4.4.2", 5);
  ItemList items;
  ASSERT_EQ(source.ReadAnswer(R"({"code":0,"cnt":2,"data":[{"f_id":7},{"f_id":8}]})", items), 2);
  ASSERT_EQ(items.size(), 2u);
  const std::wstring main = L"http://" + CCodeOperation::UTF_8ToUnicode(host.familyA.hostPort());
  // positionindex is the zero-based place in the list, so the second item, f_id 8, carries 1. The
  // p=game part follows from isSoft being false.
  EXPECT_EQ(items[1]->detailUrl,
            main + L"/App/Detail.aspx?position=1110012&f_id=8&p=game&positionindex=1&lan=en" + tail);
  EXPECT_EQ(items[0]->f_downurl,
            main + L"/app/controller.ashx?act=download&position=1110011&f_id=7&p=game"
                   L"&positionindex=0&lan=en" +
                tail);
  EXPECT_TRUE(items[0]->kind);  // the recommendation source's itemKind
}

TEST(WebAppSourceAnswer, StoreItemAddressesHaveNoTail) {
  ModuleHost host;
  CGetWebAppSource source(L"my app", L"ipad-1", true, 1, true, L"7.1.2", 5);
  // Together with platform 1 this selects the store form of the item addresses.
  source.mainHostVariant = false;
  ItemList items;
  ASSERT_EQ(source.ReadAnswer(R"({"code":0,"cnt":1,"data":[{"f_id":7,"f_name":"My App",
      "f_version":"1.0","f_imgsrc":"http://img/a.png","f_identifier":"com.x","f_summary":"long",
      "f_downurl":"http://old"}]})",
                              items),
            1);
  ASSERT_EQ(items.size(), 1u);
  const std::wstring store = L"http://" + CCodeOperation::UTF_8ToUnicode(host.familyA.hostPort());
  // The detail address says iPad because pad is true, although the store search request says
  // iPhone in the same situation.
  EXPECT_EQ(items[0]->detailUrl, store + L"/SoftDetail.aspx?position=1110012&platform=iPad"
                                         L"&fw=7.1.2&ClientVer=5.0&id=7&keyword=my+app&lan=en");
  EXPECT_EQ(items[0]->f_downurl,
            store + L"/xmlController.ashx?action=dostat&position=1110011&ClientVer=3.2.1.0&f_id=7"
                    L"&price=0.000000&f_name=My+App&f_version=1.0&f_img=http://img/a.png"
                    L"&f_identifier=com.x&f_summary=&secure=SAFE&ext=ipa&keyword=my+app&lan=en");
  // The summary is left blank in the address above, but the item itself keeps its text.
  EXPECT_EQ(items[0]->f_summary, L"long");
}

TEST(WebAppSourceAnswer, SuggestionItemsTakeTheDownloadTemplate) {
  ModuleHost host;
  struct Case {
    const char* name;
    std::string answer;
    std::wstring downurl;
  };
  const std::string app =
      R"({"id":7,"platform":4,"name":"my app \u4e50","category":"tools","identifier":"com.x",)"
      R"("imgsrc":"i.png","summary":"s","size":"2 MB","supportpad":true})";
  // {index} is the zero-based place in the list, {id} is replaced at both occurrences, and the
  // name is URL-encoded on the way in. When result is itself the array, the items are still read
  // but there is no template, so the download address stays empty.
  const Case cases[] = {
      {"placeholders replaced",
       R"({"code":0,"cnt":1,"result":{"downloadUrl":"http://dl/{category}/{index}/{id}/{name}/)"
       R"({identifier}/{imgsrc}?again={id}","apps":[)" + app + "]}}",
       L"http://dl/tools/0/7/my+app+%E4%B9%90/com.x/i.png?again=7"},
      {"template without placeholders",
       R"({"code":0,"cnt":1,"result":{"downloadUrl":"http://dl/fixed","apps":[)" + app + "]}}",
       L"http://dl/fixed"},
      {"result as an array: no template", R"({"code":0,"cnt":1,"result":[)" + app + "]}", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGetWebAppKeySource source(L"k", L"dev", true, 0, false, L"4.4.2", 5);
    ItemList items;
    ASSERT_EQ(source.ReadKeyAnswer(c.answer, items), 1);
    ASSERT_EQ(items.size(), 1u);
    const WebAppItem& it = *items[0];
    EXPECT_EQ(it.f_downurl, c.downurl);
    EXPECT_EQ(it.f_id, 7);
    EXPECT_EQ(it.f_platform, 4);
    EXPECT_EQ(it.f_name, L"my app \u4e50");
    EXPECT_EQ(it.f_category_name, L"tools");
    // The size arrives as display text here and is kept as text, not parsed into a number.
    EXPECT_EQ(it.sizeText, L"2 MB");
    EXPECT_TRUE(it.f_supportpad);
    EXPECT_TRUE(it.detailUrl.empty());
    EXPECT_TRUE(it.kind);
  }
}

// ---- what one answer can cost ------------------------------------------------------

std::string LogText(const ModuleHost& host) {
  return CFileOperation::ReadFile(host.data.path() +
                                  CCodeOperation::UTF_8ToUnicode(LogHelper::kFileName));
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string Elements(size_t n, const std::string& element = "{}") {
  std::string list = "[";
  for (size_t i = 0; i < n; ++i) list += (i ? "," : "") + element;
  return list + "]";
}

constexpr char kItemCapLine[] = "past the cap of";
constexpr char kAddressCapLine[] = "download addresses over";

TEST(WebAppSourceLimits, ElementsPastTheCapAreNotReadAndLoggedOnce) {
  struct Case {
    const char* name;
    const wchar_t* cap;  // null: the default
    size_t elements;
    size_t items;
    size_t logLines;
  };
  const Case cases[] = {
      {"20,000 tiny elements: the first 1,000", nullptr, 20000, 1000, 1},
      {"a cap of 3 over 5", L"3", 5, 3, 1},
      {"exactly the cap: nothing logged", L"3", 3, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleHost host;
    std::optional<ScopedSetting> cap;
    if (c.cap != nullptr) cap.emplace(L"WebApp.MaxItemsPerAnswer", c.cap);
    const std::string list = Elements(c.elements);

    CGetWebAppSource search(L"k", L"", true, 0, false, L"4.4.2", 5);
    ItemList items;
    EXPECT_EQ(search.ReadAnswer(R"({"code":0,"cnt":7,"data":)" + list + "}", items), 7);
    ASSERT_EQ(items.size(), c.items);
    // The items kept are the first ones, in order.
    EXPECT_NE(items.back()->detailUrl.find(L"positionindex=" + std::to_wstring(c.items - 1) + L"&"),
              std::wstring::npos);

    CGetWebAppKeySource suggestion(L"k", L"", true, 0, false, L"4.4.2", 5);
    ItemList suggested;
    EXPECT_EQ(suggestion.ReadKeyAnswer(
                  R"({"code":0,"cnt":7,"result":{"downloadUrl":"http://dl/{index}","apps":)" +
                      list + "}}",
                  suggested),
              7);
    ASSERT_EQ(suggested.size(), c.items);
    EXPECT_EQ(suggested.back()->f_downurl, L"http://dl/" + std::to_wstring(c.items - 1));

    EXPECT_EQ(Occurrences(LogText(host), kItemCapLine), 2 * c.logLines);
  }
}

TEST(WebAppSourceLimits, DeviceTailIsBuiltOncePerFetch) {
  ModuleHost host;
  // An unregistered iOS device: each tail asks the host for its cached record.
  HostAnswer<RequestDeviceInfoCacheMsg> deviceCache;
  CGetWebAppSource source(L"k", L"unregistered-1", true, 1, false, L"7.1.2", 5);
  ItemList items;
  ASSERT_EQ(source.ReadAnswer(R"({"code":0,"cnt":50,"data":)" + Elements(50) + "}", items), 50);
  ASSERT_EQ(items.size(), 50u);
  EXPECT_EQ(deviceCache.calls(), 1);
  const std::wstring tail =
      NetInfoHeler::GetInstance()->GetGlobalParam(L"unregistered-1", EnumPhoneOS_iOS, false);
  for (const auto& item : items) {
    ASSERT_GE(item->detailUrl.size(), tail.size());
    EXPECT_EQ(item->detailUrl.substr(item->detailUrl.size() - tail.size()), tail);
    EXPECT_EQ(item->f_downurl.substr(item->f_downurl.size() - tail.size()), tail);
  }
}

TEST(WebAppSourceLimits, OversizeDownloadAddressesAreEmptyAndLoggedOnce) {
  struct Case {
    const char* name;
    const wchar_t* cap;  // null: the default
    std::string downloadUrl;
    std::vector<std::string> names;
    std::vector<std::wstring> expected;
  };
  const Case cases[] = {
      {"a 100 KB template and 200 elements", nullptr,
       "http://dl/" + std::string(100 * 1024, 'a') + "/{id}", std::vector<std::string>(200, "n"),
       std::vector<std::wstring>(200, L"")},
      {"only the expansion that outgrows the cap", L"64", "http://dl/{name}/{name}",
       {"short", std::string(30, 'x'), "also"},
       {L"http://dl/short/short", L"", L"http://dl/also/also"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleHost host;
    std::optional<ScopedSetting> cap;
    if (c.cap != nullptr) cap.emplace(L"WebApp.MaxDownloadUrlChars", c.cap);
    std::string apps;
    for (const std::string& name : c.names)
      apps += (apps.empty() ? "" : ",") + std::string(R"({"id":1,"name":")") + name + "\"}";
    CGetWebAppKeySource source(L"k", L"", true, 0, false, L"4.4.2", 5);
    ItemList items;
    ASSERT_EQ(source.ReadKeyAnswer(R"({"code":0,"cnt":1,"result":{"downloadUrl":")" +
                                       c.downloadUrl + R"(","apps":[)" + apps + "]}}",
                                   items),
              1);
    ASSERT_EQ(items.size(), c.expected.size());
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->f_downurl, c.expected[i]) << i;
    EXPECT_EQ(Occurrences(LogText(host), kAddressCapLine), 1u);
  }
}

}  // namespace
