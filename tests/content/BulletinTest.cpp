// Announcements through the test host: the request goes in by Send, the
// list and the vote configuration come from one loopback path told apart
// by "act", the answer is posted to the main window and the files land
// under the request's folder.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "common/CFileOperation.h"
#include "common/CStrOperation.h"
#include "content/BulletinMsg.h"
#include "content/GetBulletinThread.h"
#include "ActRoutes.h"
#include "support/ModuleHost.h"
#include "support/PlainBase64.h"
#include "support/ScopedSetting.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::PlainBase64;

namespace {

constexpr char kPath[] = "/controller.ashx";
// The length is given because the data holds a zero byte: 9 bytes up to and including it, then the
// 4 of "icon".
const std::string kIcon = std::string("\x89PNG\r\n\x1a\n\0icon", 13);
const std::string kBack = "background bytes \xff\xfe";

// Runs each request through the module host. SetList and SetVote choose what the server answers,
// Ask sends one request and fetches its answer, and Read and Exists look at the files below the
// request's folder. routes is declared after host because it is built from host.familyA.
class BulletinTest : public ::testing::Test {
 protected:
  // By default the list is empty and notices are enabled; tests replace what they need before
  // calling Ask.
  BulletinTest() {
    SetList("");
    SetVote("<cfg NoticeEnabled=\"1\"><VoteConfig/></cfg>");
    folder = host.data.file(std::wstring(L"bulletins/"));
  }

  // before is the number of answers already in the window. Ask waits until there are before + 1
  // and returns the one at that index, so a loop can pass its counter. A null result means that no
  // answer was expected or none came in time.
  ResponseBulletinInfoMsg* Ask(int held, size_t before = 0, bool expectAnswer = true) {
    RequestBulletinInfoMsg request;
    request.deviceId = L"dev-1";
    request.phoneOS = EnumPhoneOS_iOS;
    request.heldVersion = held;
    request.folder = folder;
    request.listFileName = L"list.json";
    request.iconFileName = L"icon.png";
    request.backgroundFileName = L"back.png";
    request.buttonFileName = L"button.png";
    request.Send();
    // Waits for the workers first, so the caller can check the files afterwards, or the absence of
    // an answer.
    EXPECT_TRUE(host.WaitForWorkers());
    if (!expectAnswer) return nullptr;
    if (!host.window.WaitForType<ResponseBulletinInfoMsg>(before + 1)) return nullptr;
    auto* answer = host.window.All<ResponseBulletinInfoMsg>().at(before);
    EXPECT_EQ(answer->deviceId, L"dev-1");
    EXPECT_EQ(answer->taskId, 0);
    return answer;
  }

  std::string Read(const std::wstring& relative) const {
    return CFileOperation::ReadFile(folder + relative);
  }
  bool Exists(const std::wstring& relative) const {
    return std::filesystem::exists(CFileOperation::ToNativePath(folder + relative));
  }
  static std::wstring Md5(const std::string& s) {
    return CCodeOperation::s2ws(CStrOperation::GetMD5(s));
  }

  ModuleHost host;
  std::wstring folder;
  void SetList(const std::string& body) {
    routes.Set("getannouncement", LoopbackServer::Reply::Page(200, body));
  }
  void SetVote(const std::string& body) {
    routes.Set("getvoteconfig", LoopbackServer::Reply::Page(200, body));
  }
  ostrel_test::ActRoutes routes{host.familyA, kPath};
};

TEST_F(BulletinTest, NewVersionIsStoredAndTheHeldOneRemoved) {
  // The doubled backslashes put the JSON escapes for a line break into the list; the parser turns
  // them into real characters behind the Base64 text. Entry 9 has only a button picture.
  const std::string list = "{\"Version\":4,\"data\":[{\"ID\":7,\"Icon\":\"" + PlainBase64(kIcon) +
                           "\",\"Background\":\"  " + PlainBase64(kBack) +
                           " \\r\\n\"},{\"ID\":9,\"ButtonImage\":\"" + PlainBase64("btn") +
                           "\"}]}";
  SetList(list);
  // Gives the held version 3 a folder, so that its removal can be seen below.
  CFileOperation::WriteBinFile(folder + L"V3/list.json", std::string("old"));

  auto* answer = Ask(3);
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->hasItems);
  EXPECT_EQ(answer->version, 4);
  EXPECT_TRUE(answer->noticesEnabled);
  // The digest is the MD5 of the list exactly as the server sent it.
  EXPECT_EQ(answer->digest, Md5(list));
  EXPECT_EQ(Read(L"V4/list.json"), list);
  EXPECT_EQ(Read(L"V4/7/icon.png"), kIcon);
  EXPECT_EQ(Read(L"V4/7/back.png"), kBack);  // wrapped in blanks and "\r\n": the same bytes
  EXPECT_FALSE(Exists(L"V4/7/button.png"));
  EXPECT_EQ(Read(L"V4/9/button.png"), "btn");
  EXPECT_FALSE(Exists(L"V3"));

  // The order matters: the list is asked for first, the vote configuration second.
  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string& q = requests[0].query;
  // rfind with position 0 tests for a prefix. The query carries version=0 although version 3 is
  // held. The time value changes from run to run, so the comparison ends before it.
  EXPECT_EQ(q.rfind("act=getannouncement&version=0&time=", 0), 0u) << q;
  EXPECT_NE(q.find("&lan=en"), std::string::npos) << q;
  EXPECT_NE(q.find("&pi="), std::string::npos) << q;
  EXPECT_EQ(requests[1].query, "act=getvoteconfig&lan=en&K2ver=3.2.1.0");
}

TEST_F(BulletinTest, HeldVersionEqualToTheListIsKept) {
  SetList("{\"Version\":4,\"data\":[{\"ID\":1}]}");
  // A marker file: it would disappear if the folder of the held version were removed or built
  // anew.
  CFileOperation::WriteBinFile(folder + L"V4/keep.txt", std::string("k"));
  auto* answer = Ask(4);
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->hasItems);
  EXPECT_EQ(Read(L"V4/keep.txt"), "k");
  EXPECT_FALSE(Exists(L"V4/1"));  // no pictures, no picture folder
}

// Answers without entries: no folders, the held folder stays; empty or
// unreadable lists carry the held version and an empty digest.
TEST_F(BulletinTest, ListsWithoutEntries) {
  CFileOperation::WriteBinFile(folder + L"V3/list.json", std::string("old"));
  struct Case {
    const char* name;
    std::string body;
    // 5 comes from a list that could be read, 3 is the held version handed back.
    int version;
    bool digest;
    // Notices stay off when the list was unreadable, although the vote route would answer that
    // they are enabled.
    bool notices;
  };
  const std::vector<Case> cases = {
      {"empty data", "{\"Version\":5,\"data\":[]}", 5, true, true},
      {"empty body", "", 3, false, false},
      {"no JSON", "<html>busy</html>", 3, false, false},
      {"truncated", "{\"Version\":5,\"data\":[{\"ID\":1", 3, false, false},
      {"stall", "", 3, false, false},
  };
  // Far below the 3000 ms for which the stalled reply is set, so the client has to give up first.
  ostrel_test::ScopedSetting stallLimit(L"Net.StallTimeoutMs", L"300");
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    SetList(cases[i].body);
    if (std::string(cases[i].name) == "stall") {
      LoopbackServer::Reply stall = LoopbackServer::Reply::Stalled(std::string(40, ' '), 4);
      stall.stallLimit = std::chrono::milliseconds(3000);
      // Replaces the empty page that SetList has just stored under the same act.
      routes.Set("getannouncement", stall);
    }
    auto* answer = Ask(3, i);
    ASSERT_NE(answer, nullptr);
    EXPECT_FALSE(answer->hasItems);
    EXPECT_EQ(answer->version, cases[i].version);
    EXPECT_EQ(answer->digest, cases[i].digest ? Md5(cases[i].body) : L"");
    EXPECT_EQ(answer->noticesEnabled, cases[i].notices);
    EXPECT_FALSE(Exists(L"V5"));
    EXPECT_EQ(Read(L"V3/list.json"), "old");
  }
}

TEST_F(BulletinTest, IncompleteListsGetNoAnswer) {
  // In turn: no version, no data, an entry without an ID, and an entry that is null. In the third
  // list one bad entry is enough to suppress the answer, although the other has its ID.
  for (const char* body : {"{\"data\":[{\"ID\":1}]}", "{\"Version\":4}",
                           "{\"Version\":4,\"data\":[{\"ID\":1},{\"Icon\":\"QUJD\"}]}",
                           "{\"Version\":4,\"data\":[null]}"}) {
    SCOPED_TRACE(body);
    SetList(body);
    Ask(3, 0, false);
    // Means something only because Ask has waited for the workers; otherwise an answer might still
    // be on its way.
    EXPECT_EQ(host.window.Count(), 0u);
  }
}

// The host's folder names the place; an empty one would put "V<n>" under
// the working folder.
TEST_F(BulletinTest, EmptyFolderSkipsTheFolderSteps) {
  SetList("{\"Version\":4,\"data\":[{\"ID\":1}]}");
  folder.clear();
  auto* answer = Ask(3);
  ASSERT_NE(answer, nullptr);
  // The list does have an entry, but without a folder the answer reports none. The version and
  // digest are still filled in.
  EXPECT_FALSE(answer->hasItems);
  EXPECT_EQ(answer->version, 4);
  EXPECT_FALSE(answer->digest.empty());
  // A relative path, so this looks in the working folder.
  EXPECT_FALSE(std::filesystem::exists("V4"));
}

TEST_F(BulletinTest, NoticeFlagReadsTheFirstElementOnly) {
  // Version 1 equals the held one and the list has no entries, so only the vote configuration
  // differs between rounds.
  SetList("{\"Version\":1,\"data\":[]}");
  struct Case {
    std::string xml;
    bool enabled;
  };
  // The value must be exactly "1": "1 " with a blank does not count, nor does the attribute on a
  // nested element. Empty text, plain text and an HTML error page all read as disabled.
  const std::vector<Case> cases = {
      {"<c a=\"x\" NoticeEnabled=\"1\"/>", true},
      {"<c NoticeEnabled=\"0\"/>", false},
      {"<c NoticeEnabled=\"1 \"/>", false},
      {"<c><d NoticeEnabled=\"1\"/></c>", false},
      {"", false},
      {"just text", false},
      {"<html><body>error<br></body></html>", false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].xml);
    SetVote(cases[i].xml);
    auto* answer = Ask(1, i);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->noticesEnabled, cases[i].enabled);
  }
}

TEST_F(BulletinTest, PictureDecoding) {
  // Blank text gives no value at all, whereas "!!!" at the end gives a value that is empty, so
  // callers can tell the two apart.
  EXPECT_FALSE(DecodeBulletinPicture("  \r\n").has_value());
  EXPECT_EQ(DecodeBulletinPicture(PlainBase64(kIcon)), kIcon);
  EXPECT_EQ(DecodeBulletinPicture(" " + PlainBase64(kIcon) + "  \r\n"), kIcon);
  EXPECT_EQ(*DecodeBulletinPicture("!!!"), "");
}

}  // namespace
