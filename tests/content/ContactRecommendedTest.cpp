// Recommended contacts through the test host: GetData in, one sent answer
// out; the version service and the package are loopback fixtures, the INI
// key and the unpacked data land in the host's folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "content/ContactRecommendedMsg.h"
#include "framework/CConfig.h"
#include "support/ModuleHost.h"
#include "support/ScopedSetting.h"
#include "support/ZipBuilder.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::ZipBytes;
using ostrel_test::ZipEntry;

namespace {

// Both paths are served by the same loopback server, familyA, so its request log mixes version
// queries with package fetches; Downloads() has to filter by path.
constexpr char kPath[] = "/controller.ashx";
constexpr char kPackagePath[] = "/pkg/contacts.zip";
// Marks a row that starts without the INI key. The text is compared and never written, which keeps
// "no key" apart from a real version value.
const wchar_t kMissing[] = L"<missing>";

// A body that stops after a few bytes and stays silent (bounded).
LoopbackServer::Reply Stalled(const std::string& body) {
  return LoopbackServer::Reply::Stalled(body, 3, std::chrono::milliseconds(3000));
}

// The fixture asks CConfig for its paths at each call and stores none of them. Messages pile up in
// the window over a whole test, so tests tell Ask() how many answers came earlier.
class ContactRecommendedTest : public ::testing::Test {
 protected:
  std::wstring DataFile() const {
    return std::wstring(CConfig::GetInstance()->dataDir) + L"Addressbook/ContactRecommended.json";
  }
  std::wstring Ini() const {
    // A missing key reads as an empty string, which is what the "no key, no data" row expects
    // afterwards. The key is spelled with a double n here and in SetIni(); both must match the key
    // the module uses, or seeded versions would go unseen.
    return CFileOperation::GetIniFileValue(CConfig::GetInstance()->mainIniPath, L"Addressbook",
                                           L"ConntactRecommendedVersion");
  }
  void SetIni(const std::wstring& value) {
    CFileOperation::SetIniFileValue(CConfig::GetInstance()->mainIniPath, L"Addressbook",
                                    L"ConntactRecommendedVersion", value);
  }
  // Builds the good form of the answer: Answer(4) gives code 0, Version 4 and a Url that leads
  // back to kPackagePath on the loopback server.
  std::string Answer(int version) const {
    return "{\"code\":0,\"Version\":" + std::to_string(version) + ",\"Url\":\"" +
           host.familyA.url(kPackagePath) + "\"}";
  }

  // Sends one request and returns its answer, or null when none arrives. The argument is the
  // number of answers already in the window, so the new one sits at that index; a wrong count
  // would hand back an older answer.
  ResponseContactRecommendedMsg* Ask(size_t before) {
    RequestContactRecommendedMsg request;
    request.deviceId = L"dev-9";
    request.GetData();
    EXPECT_NE(request.taskId, 0);
    if (!host.window.WaitForType<ResponseContactRecommendedMsg>(before + 1)) return nullptr;
    // The answer can be in the window while its worker is still running; waiting here lets callers
    // read the INI and the data file without racing it.
    EXPECT_TRUE(host.WaitForWorkers());
    auto* answer = host.window.All<ResponseContactRecommendedMsg>().at(before);
    EXPECT_EQ(answer->deviceId, L"dev-9");
    EXPECT_EQ(answer->contactTaskId, request.taskId);
    return answer;
  }

  // Each comparison adds 0 or 1, so the sum counts package fetches since the last clearRequests().
  size_t Downloads() const {
    size_t n = 0;
    for (const auto& r : host.familyA.requests()) n += r.path == kPackagePath;
    return n;
  }

  ModuleHost host;
};

// Each row rebuilds the INI, the data folder, the served replies and the request log; only the
// window's messages carry over from row to row.
TEST_F(ContactRecommendedTest, VersionTable) {
  const std::string goodZip = ZipBytes({{"ContactRecommended.json", "[\"new\"]"}});
  struct Case {
    const char* name;
    std::wstring ini;  // kMissing: no key
    bool dataFile;
    std::string answer;  // "V<n>": a good answer announcing n
    // Served in each row, also where no download is expected, so an unwanted fetch would succeed
    // and show up in the count.
    LoopbackServer::Reply package;
    // The version the query must carry. It is "0" when the data file is missing, whatever the INI
    // says, and empty when the file is there but the key is not.
    const char* versionSent;
    bool downloads;
    std::wstring iniAfter;
    bool ready;
  };
  const auto zip = LoopbackServer::Reply::Page(200, goodZip);
  // An offer is taken only when it is one above the version sent: for 3, version 4 is fetched and
  // 5 is not; for 0 or an empty version, 1 is fetched and 2 is not. An empty answer leaves ready
  // to the presence of the data file, while an error code or a broken package gives false even
  // with old data there.
  const std::vector<Case> cases = {
      {"3 with data, 4 offered", L"3", true, "V4", zip, "3", true, L"4", true},
      {"3 without data, 1 offered", L"3", false, "V1", zip, "0", true, L"1", true},
      {"5 offered for 3", L"3", true, "V5", zip, "3", false, L"3", false},
      {"no key, no data", kMissing, false, "V2", zip, "0", false, L"", false},
      {"no key, data present", kMissing, true, "V1", zip, "", true, L"1", true},
      {"empty answer, data present", L"3", true, "", zip, "3", false, L"3", true},
      {"empty answer, no data", L"3", false, "", zip, "0", false, L"3", false},
      {"error code", L"3", true, "{\"code\":1,\"Version\":4,\"Url\":\"x\"}", zip, "3", false,
       L"3", false},
      {"no JSON", L"3", true, "<html>", zip, "3", false, L"3", false},
      {"package 404", L"3", true, "V4", LoopbackServer::Reply::Page(404, ""), "3", true, L"3",
       false},
      {"package no zip", L"3", true, "V4", LoopbackServer::Reply::Page(200, "not a zip"), "3",
       true, L"3", false},
      {"zip climbing out", L"3", true, "V4",
       LoopbackServer::Reply::Page(
           200, ZipBytes({{"ContactRecommended.json", "x"}, {"../escaped.json", "x"}})),
       "3", true, L"3", false},
      {"zip without the data file", L"3", false, "V1",
       LoopbackServer::Reply::Page(200, ZipBytes({{"other.json", "x"}})), "0", true, L"3", false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // Removing the whole file, not just the key, is what gives the kMissing rows their start; a
    // file that is already absent is no error.
    std::filesystem::remove(CFileOperation::ToNativePath(CConfig::GetInstance()->mainIniPath));
    if (c.ini != kMissing) SetIni(c.ini);
    // Also clears what the previous row unpacked, which would otherwise pass for this row's data
    // file.
    std::filesystem::remove_all(
        CFileOperation::ToNativePath(std::wstring(CConfig::GetInstance()->dataDir) + L"Addressbook"));
    if (c.dataFile) CFileOperation::WriteBinFile(DataFile(), std::string("[\"old\"]"));
    // rfind with position 0 tests for a leading V: "V4" becomes Answer(4), while the empty, HTML
    // and error texts are sent as they stand.
    const std::string body = c.answer.rfind("V", 0) == 0 ? Answer(std::stoi(c.answer.substr(1)))
                                                         : c.answer;
    host.familyA.Serve(kPath, LoopbackServer::Reply::Page(200, body));
    host.familyA.Serve(kPackagePath, c.package);
    // Needed so that requests[0] is this row's version query and Downloads() counts this row
    // alone.
    host.familyA.clearRequests();

    auto* answer = Ask(i);
    // Stops the whole table, because a missing answer would shift the index of each later one.
    ASSERT_NE(answer, nullptr);
    auto requests = host.familyA.requests();
    ASSERT_GE(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, std::string("act=getpcsuitefunctionconfig&version=") +
                                     c.versionSent + "&name=contactrecommended&lan=en");
    EXPECT_EQ(Downloads(), c.downloads ? 1u : 0u);
    EXPECT_EQ(Ini(), c.iniAfter);
    EXPECT_EQ(answer->ready, c.ready);
    // The entry "../escaped.json" would land here, one level above the Addressbook folder, if the
    // unpacking followed it.
    EXPECT_FALSE(std::filesystem::exists(CFileOperation::ToNativePath(
        std::wstring(CConfig::GetInstance()->dataDir) + L"escaped.json")));
  }
}

// A stalled version query counts as no answer; a stalled package as a
// failed download.
TEST_F(ContactRecommendedTest, StallsEndWithinTheTimeOut) {
  // 300 ms is far below the 3000 ms for which the server stays silent, so it is the client's limit
  // that ends the wait.
  ostrel_test::ScopedSetting stallLimit(L"Net.StallTimeoutMs", L"300");
  SetIni(L"3");
  CFileOperation::WriteBinFile(DataFile(), std::string("[\"old\"]"));
  host.familyA.Serve(kPath, Stalled(Answer(4)));
  auto* answer = Ask(0);
  ASSERT_NE(answer, nullptr);
  // Same outcome as the table's "empty answer, data present" row: the old file still counts.
  EXPECT_TRUE(answer->ready);
  EXPECT_EQ(Downloads(), 0u);

  host.familyA.Serve(kPath, LoopbackServer::Reply::Page(200, Answer(4)));
  host.familyA.Serve(kPackagePath, Stalled(ZipBytes({{"ContactRecommended.json", "[]"}})));
  answer = Ask(1);
  ASSERT_NE(answer, nullptr);
  EXPECT_FALSE(answer->ready);
  // Version and file both stay old, so the pair still matches and version 4 can be offered again.
  EXPECT_EQ(Ini(), L"3");
  EXPECT_EQ(CFileOperation::ReadFile(DataFile()), "[\"old\"]");
}

// The language is text put in place, never read as a format, and nothing
// is cut.
TEST_F(ContactRecommendedTest, LanguageIsNeverAFormat) {
  // 1107 characters with printf directives: a formatting call would try to consume arguments for
  // them, and a 1024-character buffer would cut the text.
  const std::wstring language = L"e%s%d%n" + std::wstring(1100, L'x');
  CConfig::GetInstance()->language = language;
  host.familyA.Serve(kPath, LoopbackServer::Reply::Page(200, ""));
  ASSERT_NE(Ask(0), nullptr);
  auto requests = host.familyA.requests();
  // The empty body announces no package, so the version query is the only request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query, "act=getpcsuitefunctionconfig&version=0&name=contactrecommended&lan=" +
                                   CCodeOperation::UnicodeToUTF_8(language));
}

// The table checks the INI and the ready flag; this test checks that the unpacked bytes really
// replace the old file.
TEST_F(ContactRecommendedTest, NewDataIsUnpackedInPlace) {
  SetIni(L"3");
  CFileOperation::WriteBinFile(DataFile(), std::string("[\"old\"]"));
  host.familyA.Serve(kPath, LoopbackServer::Reply::Page(200, Answer(4)));
  host.familyA.Serve(kPackagePath, LoopbackServer::Reply::Page(
                                       200, ZipBytes({{"ContactRecommended.json", "[\"new\"]"}})));
  auto* answer = Ask(0);
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->ready);
  EXPECT_EQ(CFileOperation::ReadFile(DataFile()), "[\"new\"]");
}

}  // namespace
