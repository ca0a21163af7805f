// The QPK white list, end to end: kind 15 through GetData, the enciphered
// file in the white-list folder, the white-list host's version and list
// answers, and the one answer through the message center.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/CFileOperation.h"
#include "common/CStrOperation.h"
#include "framework/CConfig.h"
#include "install/QPKWhiteList.h"
#include "install/QPKWhiteListMsg.h"
#include "support/ModuleHost.h"
#include "support/RecordingHandler.h"
#include "support/ScopedSetting.h"
#include "web/WebHosts.h"

namespace {

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::RecordingHandler;
using ostrel_test::ScopedSetting;

// The version and list questions both go to this path, so the test server can tell them apart only
// by the getversion value in the query.
constexpr char kPath[] = "/soft/all/controller.ashx";
constexpr char kVersionQuery[] = "action=getsoftwhitelist&platform=iphone&getversion=true&lan=en";
constexpr char kListQuery[] = "action=getsoftwhitelist&platform=iphone&getversion=false&lan=en";

// The version is written as the second attribute on purpose. The odd-shape cases below show that
// its position counts and not its name. Identifiers are pasted in without escaping, so they must
// not hold characters that XML reserves.
std::string ListXml(int version, const std::vector<std::string>& ids) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><list name=\"qpk\" ver=\"" +
                    std::to_string(version) + "\">";
  for (const std::string& id : ids) xml += "<soft identifier=\"" + id + "\"/>";
  return xml + "</list></root>";
}

std::wstring FilePath() {
  return CFileOperation::MakeFilePath(CConfig::GetInstance()->whiteListDir, L"QPKWhiteList.txt");
}
// An ASSERT needs a function that returns void, and it leaves only this helper. If the write
// fails, the test is marked as failed but the caller still goes on.
void WriteCipher(const std::string& bytes) {
  ASSERT_TRUE(CFileOperation::WriteBinFile(FilePath(), bytes));
}
// Enciphers with the same key that StoredPlain deciphers with. A test that needs bytes which do
// not decipher calls WriteCipher directly.
void WriteList(const std::string& plain) {
  WriteCipher(CStrOperation::EncryptDes(plain, WhiteListKey()));
}
std::string StoredPlain() {
  return CStrOperation::DecryptDes(CFileOperation::ReadFile(FilePath(), true), WhiteListKey());
}

// The service: a version answer and a full list, each optional.
struct Service {
  std::string version;  // empty: "" answered
  std::string list;
  int listStatus = 200;
};

class QPKWhiteListTest : public ::testing::Test {
 protected:
  // Replaces what the path serves from now on. The status in Service applies to the list alone;
  // the version question is answered with 200 even when its text is empty.
  void Serve(const Service& s) {
    // The service is captured by value because the handler runs later, when the temporary that the
    // tests pass in is gone.
    host.familyA.Serve(kPath, [s](const LoopbackServer::Request& r) {
      if (r.query.find("getversion=true") != std::string::npos)
        return LoopbackServer::Reply::Page(200, s.version);
      return LoopbackServer::Reply::Page(s.listStatus, s.list);
    });
  }

  // Asks about each identifier (one request each, in order) and returns the
  // answers; each carries its request's task id.
  std::vector<bool> Ask(const std::vector<std::string>& ids) {
    std::vector<bool> out;
    for (const std::string& id : ids) {
      // Answers pile up over the whole test, so the one for this request is at the index that
      // equals the count before it was sent.
      const size_t before = answers.Count();
      RequestQPKWhiteListMsg request;
      // Widening char by char is right for ASCII identifiers only, which is what the tests use.
      request.identifier = std::wstring(id.begin(), id.end());
      request.deviceId = L"ipad-1";
      request.GetData();
      EXPECT_NE(request.taskId, 0);
      // The workers are waited for, rather than the first answer, so that a second answer to the
      // same request would already be in the count below.
      EXPECT_TRUE(host.WaitForWorkers());
      EXPECT_EQ(answers.Count(), before + 1) << id;  // exactly one answer
      // Without an answer there is nothing at this index to read. The result is then shorter than
      // ids, so a caller's at(0) may throw.
      if (answers.Count() <= before) return out;
      const ResponseQPKWhiteListMsg a = answers.At(before);
      EXPECT_EQ(a.taskId, request.taskId);
      EXPECT_TRUE(a.answerText.empty());
      out.push_back(a.inWhiteList);
    }
    return out;
  }

  // Returns the queries since the last clearRequests, in order of arrival. Tests that compare them
  // after an earlier question have to clear first.
  std::vector<std::string> Queries() {
    std::vector<std::string> q;
    for (const auto& r : host.familyA.requests()) {
      EXPECT_EQ(r.path, kPath);
      q.push_back(r.query);
    }
    return q;
  }

  // Members are destroyed in reverse order, so the answer handler goes away while the host is
  // still there.
  ModuleHost host;
  RecordingHandler<ResponseQPKWhiteListMsg> answers;
  // An entry of the default list, which stands in when there is no file or the file deciphers to
  // nothing. A true answer for it shows that the default list was in use.
  const std::string defaultId = "com.ostrel.suite.assistant";
};

TEST_F(QPKWhiteListTest, StoredListIsRefreshedOnlyWhenTheServiceIsNewer) {
  struct Case {
    const char* name;
    bool file;
    int local;
    const char* serviceVersion;
    std::vector<std::string> queries;
  };
  // With the service at 7, a local 7 or 8 ends after the version question, while a local 6 goes on
  // to fetch the list. An empty version answer also leads to a fetch, although it parses as 0 and
  // 0 is below 7. Without a file there is no version to compare, so the list is asked for at once.
  const std::vector<Case> cases = {
      {"same version", true, 7, "<Version>7</Version>", {kVersionQuery}},
      {"older service", true, 8, "<Version>7</Version>", {kVersionQuery}},
      {"newer service", true, 6, "<Version>7</Version>", {kVersionQuery, kListQuery}},
      {"no version answer", true, 7, "", {kVersionQuery, kListQuery}},
      {"no file", false, 0, "<Version>7</Version>", {kListQuery}},
  };
  const std::string fresh = ListXml(7, {"com.both", "com.new.only"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve({c.serviceVersion, fresh});
    const bool refreshed = c.queries.back() == kListQuery;
    std::vector<bool> listed;
    // Each probe from the same start: the old entries stay, the new join.
    for (const char* id : {"com.both", "com.old.only", "com.new.only", "com.none"}) {
      // A refresh rewrites the file at version 7. Without this reset, the second probe of the
      // "newer service" case would find 7 instead of 6 and would not fetch.
      CFileOperation::DeleteFileW(FilePath());
      if (c.file) WriteList(ListXml(c.local, {"com.old.only", "com.both"}));
      host.familyA.clearRequests();
      listed.push_back(Ask({id}).at(0));
      EXPECT_EQ(Queries(), c.queries) << id;
    }
    // com.both is in the old and the new list. com.old.only is found whenever there was a file,
    // even after a refresh, and com.new.only only after a refresh.
    EXPECT_EQ(listed, (std::vector<bool>{true, c.file, refreshed, false}));
    if (refreshed) {
      // The file receives the service's text alone. Old entries that still counted for this answer
      // are not written back.
      EXPECT_EQ(StoredPlain(), fresh);
    }
  }
}

TEST_F(QPKWhiteListTest, EmptyDecipheringFileUsesTheDefaultListAndRefreshes) {
  WriteList("");
  Serve({"<Version>9</Version>", ListXml(9, {"com.fresh"})});
  // The fetched list names only com.fresh, so this true answer must come from the default list,
  // which the new entries join rather than replace.
  EXPECT_EQ(Ask({defaultId}), (std::vector<bool>{true}));
  EXPECT_EQ(Queries(), (std::vector<std::string>{kListQuery}));  // version -1: no version query
  EXPECT_EQ(StoredPlain(), ListXml(9, {"com.fresh"}));

  // Garbage that does not decipher acts the same.
  WriteCipher(std::string(37, '\x5a'));
  host.familyA.clearRequests();
  EXPECT_EQ(Ask({"com.fresh"}), (std::vector<bool>{true}));
  EXPECT_EQ(Queries(), (std::vector<std::string>{kListQuery}));
}

TEST_F(QPKWhiteListTest, ServiceDownKeepsWhatThereIs) {
  // Points family A's white-list host away from the test server for the life of this object, so
  // both questions go unanswered.
  ScopedSetting down(WebHostSettingKey(WebHostKind::WhiteList, WebHostFamily::A), L"127.0.0.1:1");
  struct Case {
    const char* name;
    const char* plain;  // null: no file
    std::vector<std::string> ids;
    std::vector<bool> listed;
  };
  // The first case keeps a pointer into this string, so it has to live as long as the table.
  const std::string kept = ListXml(3, {"com.kept"});
  const std::vector<Case> cases = {
      {"file kept", kept.c_str(), {"com.kept", defaultId}, {true, false}},
      {"no file", nullptr, {defaultId, "com.kept", "com.other"}, {true, false, false}},
      {"empty file", "", {defaultId, "com.kept"}, {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFileOperation::DeleteFileW(FilePath());
    if (c.plain != nullptr) WriteList(c.plain);
    const std::string before = CFileOperation::ReadFile(FilePath(), true);
    // A readable file replaces the default list, so defaultId is not listed in the first case. It
    // is listed when the file is absent or empty.
    EXPECT_EQ(Ask(c.ids), c.listed);
    EXPECT_EQ(CFileOperation::IsFileExist(FilePath()), c.plain != nullptr);
    EXPECT_EQ(CFileOperation::ReadFile(FilePath(), true), before);
  }
}

TEST_F(QPKWhiteListTest, BadFullListsKeepTheFile) {
  const std::string kept = ListXml(6, {"com.kept"});
  // The stored version is 6 and the service reports 7, so the full list is asked for in every
  // case. Where no status is given it stays 200, and the list must be refused for its content:
  // <root/> is well-formed but has no list element.
  const std::vector<std::pair<const char*, Service>> cases = {
      {"404", {"<Version>7</Version>", "<html>not found</html>", 404}},
      {"empty", {"<Version>7</Version>", ""}},
      {"text", {"<Version>7</Version>", "busy, try later"}},
      {"no list element", {"<Version>7</Version>", "<root/>"}},
  };
  for (const auto& [name, service] : cases) {
    SCOPED_TRACE(name);
    WriteList(kept);
    const std::string before = CFileOperation::ReadFile(FilePath(), true);
    Serve(service);
    EXPECT_EQ(Ask({"com.kept", defaultId}), (std::vector<bool>{true, false}));
    EXPECT_EQ(CFileOperation::ReadFile(FilePath(), true), before);
  }
  // With no file, a bad list writes nothing and the default list answers.
  CFileOperation::DeleteFileW(FilePath());
  Serve({"", "<html>down</html>", 500});
  EXPECT_EQ(Ask({defaultId, "com.kept"}), (std::vector<bool>{true, false}));
  EXPECT_FALSE(CFileOperation::IsFileExist(FilePath()));
}

// Well-formed pages are no list unless the list element's second attribute
// is decimal digits (id="main" would read as version 0): the file stays, so
// the next run still answers from it.
TEST_F(QPKWhiteListTest, PagesThatParseAreNoList) {
  const std::string kept = ListXml(6, {"com.kept"});
  const std::vector<std::pair<const char*, Service>> cases = {
      {"404 page",
       {"<Version>7</Version>",
        "<html><body class=\"error\" id=\"main\"><h1>Not Found</h1></body></html>", 404}},
      {"maintenance page",
       {"<Version>7</Version>",
        "<html lang=\"en\"><body class=\"x\" id=\"main\"><p identifier=\"com.page\">Back "
        "soon</p></body></html>"}},
      {"empty version", {"<Version>7</Version>", "<r><l a=\"x\" v=\"\"><s identifier=\"com.page\"/></l></r>"}},
      {"signed version", {"<Version>7</Version>", "<r><l a=\"x\" v=\"-7\"><s identifier=\"com.page\"/></l></r>"}},
      {"digits then text", {"<Version>7</Version>", "<r><l a=\"x\" v=\"7a\"><s identifier=\"com.page\"/></l></r>"}},
      {"one attribute", {"<Version>7</Version>", "<r><l v=\"7\"><s identifier=\"com.page\"/></l></r>"}},
  };
  for (const auto& [name, service] : cases) {
    SCOPED_TRACE(name);
    WriteList(kept);
    const std::string before = CFileOperation::ReadFile(FilePath(), true);
    Serve(service);
    EXPECT_EQ(Ask({"com.kept", "com.page", "com.kept"}), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(CFileOperation::ReadFile(FilePath(), true), before);
  }
  // A list with version 0 is a list.
  WriteList(kept);
  Serve({"<Version>7</Version>", ListXml(0, {"com.zero"})});
  EXPECT_EQ(Ask({"com.zero"}), (std::vector<bool>{true}));
  EXPECT_EQ(StoredPlain(), ListXml(0, {"com.zero"}));
}

// A stored file that gives no list, and a refresh that brings none: the
// built-in list answers, as for a missing file, and the file stays.
TEST_F(QPKWhiteListTest, FileWithoutAListAndAFailedRefreshUseTheDefaultList) {
  const std::vector<std::pair<const char*, std::string>> files = {
      {"not XML", "service busy <"},
      {"no list element", "<root/>"},
  };
  const std::vector<std::pair<const char*, Service>> refreshes = {
      {"404 page", {"", "<html><body class=\"e\" id=\"main\"/></html>", 404}},
      {"empty answer", {"", ""}},
  };
  for (const auto& [fileName, plain] : files) {
    for (const auto& [refreshName, service] : refreshes) {
      SCOPED_TRACE(std::string(fileName) + ", " + refreshName);
      WriteList(plain);
      const std::string before = CFileOperation::ReadFile(FilePath(), true);
      Serve(service);
      host.familyA.clearRequests();
      EXPECT_EQ(Ask({defaultId, "com.other"}), (std::vector<bool>{true, false}));
      EXPECT_EQ(Queries(), (std::vector<std::string>{kListQuery, kListQuery}));
      EXPECT_EQ(CFileOperation::ReadFile(FilePath(), true), before);
    }
  }
  // The same with the service unreachable.
  ScopedSetting down(WebHostSettingKey(WebHostKind::WhiteList, WebHostFamily::A), L"127.0.0.1:1");
  WriteList("<root/>");
  EXPECT_EQ(Ask({defaultId}), (std::vector<bool>{true}));
}

// A good list that cannot be written still answers this run.
TEST_F(QPKWhiteListTest, ListThatCannotBeStoredAnswersThisRun) {
  CFileOperation::DeleteFileW(FilePath());
  const std::filesystem::path blocker = CFileOperation::ToNativePath(FilePath());
  ASSERT_TRUE(std::filesystem::create_directories(blocker));  // a folder where the file goes
  Serve({"", ListXml(3, {"com.fresh"})});
  EXPECT_EQ(Ask({"com.fresh", defaultId}), (std::vector<bool>{true, false}));
  EXPECT_TRUE(std::filesystem::is_directory(blocker));
  std::filesystem::remove(blocker);
}

TEST_F(QPKWhiteListTest, EntriesMatchWholeAndCaseSensitive) {
  WriteList(ListXml(4, {"com.Example.App", "com.example.app2"}));
  // The service has the same version as the file, so no list is fetched and the answers come from
  // the stored entries alone.
  Serve({"<Version>4</Version>", ""});
  // Beyond the change of case, the rejected texts are a prefix of a stored entry, an entry with a
  // trailing space, which is not trimmed, and the empty string.
  EXPECT_EQ(Ask({"com.Example.App", "com.example.app", "com.Example.Ap", "com.example.app2 ", ""}),
            (std::vector<bool>{true, false, false, false, false}));
}

TEST_F(QPKWhiteListTest, OddListShapesDoNotFail) {
  struct Case {
    const char* name;
    std::string plain;
    std::vector<std::string> ids;
    std::vector<bool> listed;
    size_t queries;  // version -1 skips the version query; the empty list keeps the file
  };
  // With v="5" as the only attribute just one request is made, as if there were no version. With
  // another attribute before it the version question comes first, and "five" in that place does
  // not prevent this. A child with an empty identifier does not make the empty string listed.
  const std::vector<Case> cases = {
      {"one attribute", "<r><l v=\"5\"><s identifier=\"com.a\"/></l></r>", {"com.a"}, {true}, 1},
      {"child without identifier",
       "<r><l a=\"x\" v=\"5\"><s id=\"com.b\"/><s identifier=\"\"/><s "
       "identifier=\"com.c\"/></l></r>",
       {"com.b", "com.c", ""},
       {false, true, false},
       2},
      {"no children", "<r><l a=\"x\" v=\"5\"/></r>", {"com.a"}, {false}, 2},
      {"version not a number",
       "<r><l a=\"x\" v=\"five\"><s identifier=\"com.d\"/></l></r>",
       {"com.d"},
       {true},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteList(c.plain);
    Serve({"", ""});  // the service has nothing: the file stays
    host.familyA.clearRequests();
    // The first identifier is asked alone so that the request count belongs to a single question.
    EXPECT_EQ(Ask({c.ids[0]}).at(0), c.listed[0]);
    EXPECT_EQ(host.familyA.requestCount(), c.queries);
    EXPECT_EQ(Ask(c.ids), c.listed);
  }
}

TEST_F(QPKWhiteListTest, WorkersAtOnceEachAnswerTheirOwnRequest) {
  WriteList(ListXml(1, {"com.old"}));
  const std::string fresh = ListXml(2, {"com.new"});
  Serve({"<Version>2</Version>", fresh});
  constexpr int kRequests = 6;
  std::vector<RequestQPKWhiteListMsg> requests(kRequests);
  for (int i = 0; i < kRequests; ++i) {
    // Neighbouring requests expect opposite answers, so an answer that carried another request's
    // result would show. com.new is only in the service's list, so true also requires the refresh.
    requests[i].identifier = i % 2 ? L"com.new" : L"com.none";
    requests[i].GetData();
  }
  ASSERT_TRUE(answers.WaitForCount(kRequests));
  ASSERT_TRUE(host.WaitForWorkers());
  EXPECT_EQ(answers.Count(), static_cast<size_t>(kRequests));
  // The workers may finish in any order, so answers are matched by task id. Six keys from six
  // answers also prove that no id was used twice.
  std::map<int, bool> byTask;
  for (size_t i = 0; i < answers.Count(); ++i)
    byTask[answers.At(i).taskId] = answers.At(i).inWhiteList;
  ASSERT_EQ(byTask.size(), static_cast<size_t>(kRequests));
  for (int i = 0; i < kRequests; ++i) {
    // Checked first because operator[] would insert a missing id with the value false, which would
    // pass for a correct answer to the even requests.
    ASSERT_TRUE(byTask.count(requests[i].taskId)) << i;
    EXPECT_EQ(byTask[requests[i].taskId], i % 2 == 1) << i;
  }
  EXPECT_EQ(StoredPlain(), fresh);
}

TEST(QPKWhiteListFamily, ZhAsksFamilyB) {
  ModuleHost host(L"zh");
  RecordingHandler<ResponseQPKWhiteListMsg> answers;
  // One fixed reply is enough here: no list is stored, so the version question is skipped.
  host.familyB.Serve(kPath, LoopbackServer::Reply::Page(200, ListXml(1, {"com.b"})));
  RequestQPKWhiteListMsg request;
  request.identifier = L"com.b";
  request.GetData();
  ASSERT_TRUE(answers.WaitForCount(1));
  EXPECT_TRUE(answers.At(0).inWhiteList);
  auto requests = host.familyB.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query, "action=getsoftwhitelist&platform=iphone&getversion=false&lan=zh");
  EXPECT_EQ(host.familyA.requestCount(), 0u);
}

// Text without a number gives 0, the same as a real version 0. A number too large for an int stops
// at the largest int instead of wrapping round, and a bare number is read without its tags.
TEST(QPKWhiteListText, VersionAnswers) {
  const std::pair<const char*, int> cases[] = {
      {"<Version>7</Version>", 7},
      {"<Version>0</Version>", 0},
      {"", 0},
      {"<Version></Version>", 0},
      {"<Version>99999999999</Version>", 2147483647},
      {"<html>", 0},
      {"12", 12},
  };
  for (const auto& [text, version] : cases) EXPECT_EQ(ParseWhiteListVersion(text), version) << text;
}

}  // namespace
