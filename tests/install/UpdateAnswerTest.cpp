// The update-service client's readers and entries, over text: the update
// answer (matching, replacement, results, "Other"), the soft-list answer and
// the "installedSofts" entries.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "install/CGetAppUpdateInfo.h"

namespace {

// The host fields get non-default values, so a field carried over to a replacement can be told
// from a freshly built one. The installed version contains the identifier, so values swapped
// between records would show. An id of 0 stands for a record whose id is not known.
AppUpdateItemPtr Record(const std::wstring& identifier, int id = 0, int kind = 1) {
  auto r = std::make_shared<AppUpdateItem>();
  r->_identifier = identifier;
  r->_id = id;
  r->_kind = kind;
  r->_isIos = 1;
  r->_hostNumber = 9;
  r->_installedVersion = L"inst-" + identifier;
  r->_hostText1 = L"h1";
  r->_hostText2 = L"h2";
  return r;
}

// No loopback host is started for these clients: the tests here hand them text directly, and the
// first argument picks iOS.
CGetAppUpdateInfo Client() { return CGetAppUpdateInfo(true, L"dev", L"en", L"P"); }

// DES-CBC with PKCS#7 padding through OpenSSL: triple DES with three equal
// keys is single DES.
std::string OpenSslDes(const std::string& plain, const std::string& key8) {
  // The cipher reads 24 key bytes and 8 IV bytes through bare pointers with no length check, so
  // key8 must hold exactly 8 bytes. The same 8 bytes serve as the IV.
  const std::string key = key8 + key8 + key8;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      &EVP_CIPHER_CTX_free);
  EVP_EncryptInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr,
                     reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(key8.data()));
  // PKCS#7 padding adds 1 to 8 bytes, so 16 spare bytes are enough: a 16-byte text becomes 24
  // bytes.
  std::string out(plain.size() + 16, '\0');
  int n = 0, tail = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  EVP_EncryptUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(plain.data()),
                    static_cast<int>(plain.size()));
  // The padded last block goes behind the n bytes already written; the final length is the sum of
  // both counts.
  EVP_EncryptFinal_ex(ctx.get(), o + n, &tail);
  out.resize(n + tail);
  return out;
}

std::string Hex(const std::string& bytes, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  // The byte must be unsigned: a negative char would make the shift produce a negative index. 0xAF
  // gives 'A' then 'F' in upper case.
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Text that is no JSON still returns true, as does a Code given as a string; the numeric Code 1 is
// what gives false here, even though that answer holds a matching element. In all four cases the
// old results are dropped and the list is untouched.
TEST(UpdateAnswer, FailuresLeaveItemsAlone) {
  struct Case {
    const char* answer;
    bool result;
  } cases[] = {
      {"not json", true},
      {"<html><body>error</body></html>", true},
      {R"({"Code":1,"Result":[{"Identifier":"a","Update":"1"}]})", false},
      {R"({"Code":"1","Result":"none"})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    CGetAppUpdateInfo client = Client();
    AppUpdateList items{Record(L"a")};
    const AppUpdateItemPtr before = items[0];
    client.results.push_back(before);  // a previous answer's results go
    EXPECT_EQ(c.result, client.ParseUpdateResult(items, kUpdateByIdentifier, c.answer));
    EXPECT_TRUE(client.results.empty());
    // This compares pointers, so even an equal copy put in the slot would fail.
    EXPECT_EQ(before, items[0]);
  }
}

// The answer lists c.d before a.b, the reverse of the list, so matching cannot rest on position.
// "zz" matches no record and is dropped without adding one, and "e.f" has no element and stays as
// it was.
TEST(UpdateAnswer, MatchReplacesAndCarriesHostFields) {
  CGetAppUpdateInfo client = Client();
  AppUpdateList items{Record(L"a.b"), Record(L"c.d"), Record(L"e.f")};
  const std::string answer = R"({"Code":0,"Result":[
    {"f_id":"12","Name":"名字","Free":"1","Size":"2048","Identifier":"c.d","OldVersion":"1.0",
     "NewVersion":"2.0","VersionCode":"20","Update":"1","DownNum":"77","URL":"http://d/x",
     "IncFileList":"l","IncSize":"0","IncUrl":"http://x/?exDownUrl=http%3A%2F%2Fi%2Fy%20z",
     "isbigver":3},
    {"Identifier":"a.b","Update":"0","NewVersion":"9"},
    {"Identifier":"zz","Update":"1"}]})";
  EXPECT_TRUE(client.ParseUpdateResult(items, kUpdateByIdentifier, answer));
  ASSERT_EQ(1u, client.results.size());
  const AppUpdateItem& r = *items[1];
  // The result and the list slot share one object; a change made through either is seen through
  // both.
  EXPECT_EQ(client.results[0], items[1]);
  EXPECT_EQ(12, r._id);
  EXPECT_EQ(L"名字", r._name);
  EXPECT_EQ(1, r._free);
  EXPECT_EQ(2048, r._size);
  EXPECT_EQ(L"2.0", r._newVersion);
  EXPECT_EQ(L"20", r._versionCode);
  EXPECT_EQ(77, r._downloadCount);
  EXPECT_EQ(L"http://d/x", r._downloadUrl);
  // The increment address is what follows "exDownUrl=" in IncUrl, percent-decoded: %3A%2F%2F
  // becomes "://" and %20 a space.
  EXPECT_EQ(L"http://i/y z", r._incrementUrl);
  EXPECT_EQ(2, r._bigVersion);
  // The element carries f_id 12, but in this mode the identifier decides the match and the id is
  // merely stored.
  EXPECT_FALSE(r._matchById);
  EXPECT_TRUE(r._hasUpdate);
  // Carried from the record it replaced.
  EXPECT_EQ(9, r._hostNumber);
  EXPECT_EQ(L"inst-c.d", r._installedVersion);
  EXPECT_EQ(L"h1", r._hostText1);
  EXPECT_EQ(L"h2", r._hostText2);
  EXPECT_EQ(1, r._isIos);
  // Matched without an update: replaced, not a result.
  EXPECT_EQ(L"9", items[0]->_newVersion);
  EXPECT_FALSE(items[0]->_hasUpdate);
  EXPECT_EQ(L"inst-e.f", items[2]->_installedVersion);
  EXPECT_TRUE(items[2]->_newVersion.empty());
}

// A numeric isbigver of 0 stays 0, 1 and 2 become 1, and 3 becomes 2; a missing or string value
// also gives 2. Size is read from strings alone: "-7x" yields -7 from its leading digits, while a
// value beyond int and the bare number 12 both yield 0. IncUrl is cut at the first "exDownUrl=",
// so "a%26b&exDownUrl=c" keeps its second marker and decodes to "a&b&exDownUrl=c".
TEST(UpdateAnswer, ElementFields) {
  struct Case {
    const char* element;
    int bigVersion;
    const wchar_t* incrementUrl;
    int size;
  } cases[] = {
      {R"({"Identifier":"a"})", 2, L"", 0},
      {R"({"Identifier":"a","isbigver":0})", 0, L"", 0},
      {R"({"Identifier":"a","isbigver":1})", 1, L"", 0},
      {R"({"Identifier":"a","isbigver":2})", 1, L"", 0},
      {R"({"Identifier":"a","isbigver":3})", 2, L"", 0},
      {R"({"Identifier":"a","isbigver":"0"})", 2, L"", 0},
      {R"({"Identifier":"a","IncUrl":"http://x/y"})", 2, L"", 0},
      {R"({"Identifier":"a","IncUrl":"exDownUrl="})", 2, L"", 0},
      {R"({"Identifier":"a","IncUrl":"p?exDownUrl=a%26b&exDownUrl=c"})", 2, L"a&b&exDownUrl=c", 0},
      {R"({"Identifier":"a","Size":"99999999999"})", 2, L"", 0},
      {R"({"Identifier":"a","Size":"-7x"})", 2, L"", -7},
      {R"({"Identifier":"a","Size":12})", 2, L"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    CGetAppUpdateInfo client = Client();
    AppUpdateList items{Record(L"a")};
    // The wrapper has no Code field, and an answer without one is accepted.
    ASSERT_TRUE(client.ParseUpdateResult(items, kUpdateByIdentifier,
                                         std::string(R"({"Result":[)") + c.element + "]}"));
    EXPECT_EQ(c.bigVersion, items[0]->_bigVersion);
    EXPECT_EQ(c.incrementUrl, items[0]->_incrementUrl);
    EXPECT_EQ(c.size, items[0]->_size);
  }
}

TEST(UpdateAnswer, AddTimeIsLocalTime) {
  const char* old = std::getenv("TZ");
  // The text is copied because the pointer from getenv may no longer be valid once setenv has run.
  const std::string saved = old != nullptr ? old : "";
  // POSIX zone offsets count westward, so "CST-8" is eight hours ahead of UTC.
  setenv("TZ", "CST-8", 1);
  tzset();
  CGetAppUpdateInfo client = Client();
  AppUpdateList items{Record(L"a")};
  client.ParseUpdateResult(items, kUpdateByIdentifier,
                           R"({"Result":[{"Identifier":"a","AddTime":"2012-12-12 12:12:12"}]})");
  // 1355314332 is 2012-12-12 12:12:12 read as UTC. Read as local time at UTC+8 it is 04:12:12 UTC,
  // which is 28800 seconds less.
  EXPECT_EQ(1355314332LL - 8 * 3600, items[0]->_addTime);
  // The zone belongs to the whole process, so it is put back for later tests. The old pointer is
  // just compared with null here, which keeps an unset variable apart from an empty one.
  if (old != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// A record already replaced by this answer is not matched again, so elements with the same key
// move on to the next record that has it.
TEST(UpdateAnswer, RepeatedKeyReplacesEachRecordOnce) {
  const std::string twice =
      R"({"Result":[{"Identifier":"a","Update":"1","NewVersion":"1"},)"
      R"({"Identifier":"a","Update":"1","NewVersion":"2"}]})";
  {
    // With a single record the second element finds nothing left to match, so version "1" stays
    // and there is one result.
    CGetAppUpdateInfo client = Client();
    AppUpdateList items{Record(L"a")};
    client.ParseUpdateResult(items, kUpdateByIdentifier, twice);
    ASSERT_EQ(1u, client.results.size());
    EXPECT_EQ(items[0], client.results[0]);
    EXPECT_EQ(L"1", items[0]->_newVersion);
  }
  {
    // Here the first element takes slot 0 and the second takes slot 2, passing over "b".
    CGetAppUpdateInfo client = Client();
    AppUpdateList items{Record(L"a"), Record(L"b"), Record(L"a")};
    client.ParseUpdateResult(items, kUpdateByIdentifier, twice);
    ASSERT_EQ(2u, client.results.size());
    EXPECT_EQ(items[0], client.results[0]);
    EXPECT_EQ(items[2], client.results[1]);
    EXPECT_EQ(L"1", items[0]->_newVersion);
    EXPECT_EQ(L"2", items[2]->_newVersion);
    EXPECT_TRUE(items[1]->_newVersion.empty());
  }
}

// A missing f_id reads as 0, and 0 never matches by itself: "q" does not take record "x" although
// both ids are 0. Such an element falls back to its identifier, which finds "y". A real id wins
// over the identifier, so 55 finds "z".
TEST(UpdateAnswer, IdMatching) {
  CGetAppUpdateInfo client = Client();
  AppUpdateList items{Record(L"x", 0), Record(L"y", 0), Record(L"z", 55)};
  const std::string answer =
      R"({"Result":[{"Identifier":"q","Update":"1"},)"    // id 0, no such identifier
      R"({"Identifier":"y","Update":"1"},)"               // id 0 and "y": the second record
      R"({"f_id":"55","Identifier":"other","Update":"1"}]})";
  client.ParseUpdateResult(items, kUpdateGenuineAll, answer);
  ASSERT_EQ(2u, client.results.size());
  EXPECT_TRUE(items[0]->_newVersion.empty() && !items[0]->_hasUpdate);
  EXPECT_EQ(items[1], client.results[0]);
  // The flag is set although the identifier settled this match.
  EXPECT_TRUE(items[1]->_matchById);
  EXPECT_EQ(items[2], client.results[1]);
  // The identifier comes from the answer too, so the record found by id 55 changes from "z" to
  // "other".
  EXPECT_EQ(L"other", items[2]->_identifier);
}

TEST(UpdateAnswer, OtherFieldOfGenuineAnswers) {
  const std::string key = "%^&KLM57";
  const std::string cipher =
      OpenSslDes(R"({"requesturl":["http://r/1",5,"http://r/2"],"reposturl":"http://p/"})", key);
  // In the first two cases the number 5 in "requesturl" is skipped, leaving two addresses, and
  // "reposturl" is a single string giving one. An empty string adds no address.
  struct Case {
    std::string other;
    size_t requestUrls;
    size_t repostUrls;
  } cases[] = {
      {Hex(cipher, true), 2, 1},
      {Hex(cipher, false) + "A", 2, 1},  // odd length: the lone digit is dropped
      {"zz" + Hex(cipher, true), 0, 0},
      {Hex(OpenSslDes(R"({"reposturl":""})", key), true), 0, 0},
      {Hex(OpenSslDes("not json", key), true), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.other);
    CGetAppUpdateInfo client = Client();
    AppUpdateList items{Record(L"a", 3)};
    client.ParseUpdateResult(
        items, kUpdateGenuine,
        R"({"Other":")" + c.other + R"(","Result":[{"f_id":"3","Update":"1"}]})");
    EXPECT_EQ(c.requestUrls, client.requestUrls.size());
    EXPECT_EQ(c.repostUrls, client.repostUrls.size());
    // An "Other" field that cannot be decoded or parsed does not stop the elements from being
    // read.
    EXPECT_EQ(1u, client.results.size());
  }
  // Only mode 1 reads it.
  CGetAppUpdateInfo client = Client();
  AppUpdateList items{Record(L"a", 3)};
  client.ParseUpdateResult(items, kUpdateGenuineAll,
                           R"({"Other":")" + Hex(cipher, true) + R"(","Result":[]})");
  EXPECT_TRUE(client.requestUrls.empty());
}

TEST(SoftListAnswer, Reads) {
  AppUpdateList items{Record(L"a.b"), Record(L"c.d"), Record(L"a.b"), Record(L"应用")};
  // One entry fills all records with its identifier, so "12|a.b" reaches slots 0 and 2, and both
  // the id and the iTunes id are set. The <other> element is ignored, which is why c.d does not
  // get 5.
  EXPECT_EQ(SoftListAnswer::Read,
            ReadSoftListAnswer("<?xml version=\"1.0\"?><fileinfo><soft>12|a.b</soft>"
                               "<soft>1|c.d</soft><other>5|c.d</other>"
                               "<soft>99999999999|应用</soft></fileinfo>",
                               items));
  EXPECT_EQ(12, items[0]->_itunesid);
  EXPECT_EQ(12, items[0]->_id);
  EXPECT_EQ(12, items[2]->_itunesid);
  EXPECT_EQ(0, items[1]->_itunesid);  // "1|c.d": the bar stands too early
  EXPECT_EQ(0, items[3]->_itunesid);  // out of range
  // Well-formed XML with another root is told apart from text that does not parse at all; the
  // look-up reacts differently to the two.
  EXPECT_EQ(SoftListAnswer::NotFileinfo, ReadSoftListAnswer("<files><soft>12|a.b</soft></files>", items));
  EXPECT_EQ(SoftListAnswer::Malformed, ReadSoftListAnswer("<fileinfo><soft>", items));
  EXPECT_EQ(SoftListAnswer::Malformed, ReadSoftListAnswer("{\"json\":1}", items));
}

TEST(SoftListAnswer, LaterElementOfAnIdentifierWins) {
  AppUpdateList items{Record(L"a.b"), Record(L"c.d"), Record(L"a.b")};
  EXPECT_EQ(SoftListAnswer::Read,
            ReadSoftListAnswer("<fileinfo><soft>12|a.b</soft><soft>34|c.d</soft>"
                               "<soft>56|a.b</soft></fileinfo>",
                               items));
  EXPECT_EQ(56, items[0]->_id);
  EXPECT_EQ(56, items[2]->_itunesid);
  EXPECT_EQ(34, items[1]->_id);
}

// Answers shaped for the most look-up work, at a growing number of records:
// the work (identifiers converted, names looked up, records reached) per
// answer byte stays level, where a walk of every record per element would
// grow it 4 and 16 times.
TEST(SoftListAnswer, LookUpWorkIsLinearInTheAnswer) {
  struct Shape {
    const char* name;
    // Records and the answer for n units.
    void (*build)(int n, AppUpdateList& items, std::string& answer);
  };
  const Shape shapes[] = {
      {"every record named once",
       [](int n, AppUpdateList& items, std::string& answer) {
         answer = "<fileinfo>";
         for (int i = 0; i < n; ++i) {
           items.push_back(Record(L"com.app" + std::to_wstring(i)));
           answer += "<soft>" + std::to_string(100 + i) + "|com.app" + std::to_string(i) + "</soft>";
         }
         answer += "</fileinfo>";
       }},
      {"one identifier named again and again over many records",
       [](int n, AppUpdateList& items, std::string& answer) {
         answer = "<fileinfo>";
         for (int i = 0; i < n; ++i) {
           items.push_back(Record(i % 4 ? L"com.app" + std::to_wstring(i) : L"dup"));
           answer += "<soft>" + std::to_string(100 + i) + "|dup</soft>";
         }
         answer += "</fileinfo>";
       }},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    double base = 0;
    for (int factor : {1, 4, 16}) {
      SCOPED_TRACE(factor);
      AppUpdateList items;
      std::string answer;
      shape.build(1000 * factor, items, answer);
      SoftListIndex index(items);
      ASSERT_EQ(SoftListAnswer::Read, ReadSoftListAnswer(answer, index));
      const double perByte = static_cast<double>(index.Work()) / static_cast<double>(answer.size());
      if (factor == 1)
        base = perByte;
      else
        EXPECT_LT(perByte, 1.5 * base);
      // The answers themselves: the first record is named, with the last id
      // its identifier was given.
      EXPECT_EQ(items[0]->_id, 100 + (shape.build == shapes[0].build ? 0 : 1000 * factor - 1));
    }
  }
}

// An entry is key, version, second version and a closing semicolon. Android sends the version code
// and old version; iOS sends the old version and an iOS version. The marker replaces both versions
// with "1,0.1", except on iOS in mode 2.
TEST(UpdateEntry, ByPlatformModeAndMarker) {
  AppUpdateItem r;
  r._identifier = L"a.b";
  r._id = 77;
  r._versionCode = L"12";
  r._oldVersion = L"1.2";
  // With the first iOS version empty, the "v2" in the expected entries shows the fallback to the
  // second.
  r._iosVersion1 = L"";
  r._iosVersion2 = L"v2";
  AppUpdateItem bare = r;
  bare._oldVersion.clear();
  bare._iosVersion2.clear();
  // In mode 2 the iOS version also stands in for a missing old version, giving "a.b,s,s;". With
  // neither present the entry is empty, whereas mode 0 still sends "a.b,,;".
  AppUpdateItem onlySecond = bare;
  onlySecond._iosVersion2 = L"s";
  struct Case {
    const char* name;
    const AppUpdateItem& item;
    bool ios;
    int mode;
    bool idKeys;
    bool marker;
    const wchar_t* entry;
  } cases[] = {
      {"android", r, false, 0, false, false, L"a.b,12,1.2;"},
      {"android marker", r, false, 2, false, true, L"a.b,1,0.1;"},
      {"ios mode 0", r, true, 0, false, false, L"a.b,1.2,v2;"},
      {"ios mode 1 ids", r, true, 1, true, false, L"77,1.2,v2;"},
      {"ios marker", r, true, 3, false, true, L"a.b,1,0.1;"},
      {"ios mode 2 ignores marker", r, true, 2, false, true, L"a.b,1.2,v2;"},
      {"ios mode 2 no versions", bare, true, 2, false, false, L""},
      {"ios mode 2 second only", onlySecond, true, 2, false, false, L"a.b,s,s;"},
      {"ios mode 0 no versions", bare, true, 0, false, false, L"a.b,,;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.entry, UpdateEntry(c.item, c.ios, c.mode, c.idKeys, c.marker));
  }
}

TEST(UpdateRecords, Builders) {
  LocalAppItemInfo local;
  local.app.identifier = L"a.b";
  local.app.version = L"1.2";
  local.app.iosVersion1 = L"i1";
  local.app.iosVersion2 = L"i2";
  local.app.versionCode = 12;
  local.app.itunesId = 34;
  local.app.hostNumber = 5;
  local.app.hostText1 = L"t1";
  local.app.hostText2 = L"t2";
  // The same source is passed twice to show that equal inputs still give separate records.
  const AppUpdateList full = CGetAppUpdateInfo::ToAppUpdateItems({local, local});
  ASSERT_EQ(2u, full.size());
  EXPECT_NE(full[0], full[1]);
  EXPECT_EQ(L"1.2", full[0]->_installedVersion);
  EXPECT_EQ(L"12", full[0]->_versionCode);
  EXPECT_EQ(L"i2", full[0]->_iosVersion2);
  // This builder leaves the host number at 0 although the source has 5; MakeUpdateItem below does
  // carry it.
  EXPECT_EQ(0, full[0]->_hostNumber);
  const AppUpdateList single = CGetAppUpdateInfo::ToSingleListUpdateItems({local});
  EXPECT_TRUE(single[0]->_iosVersion1.empty() && single[0]->_installedVersion.empty());
  EXPECT_EQ(34, single[0]->_itunesid);
  const AppUpdateItemPtr made = CGetAppUpdateInfo::MakeUpdateItem(true, 3, local.app);
  EXPECT_EQ(3, made->_kind);
  EXPECT_EQ(1, made->_isIos);
  EXPECT_EQ(5, made->_hostNumber);
  EXPECT_EQ(L"t2", made->_hostText2);
  // A new record starts with the value that an answer without isbigver gives.
  EXPECT_EQ(2, made->_bigVersion);
}

}  // namespace
