// Support links and the support and web pictures through the test host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "content/PhoneSupportMsg.h"
#include "framework/CConfig.h"
#include "support/ModuleHost.h"
#include "support/NetStreamWriter.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::NetStreamWriter;
using VxK2Corvane::SimulatedDeviceProperties;

namespace {

// Sends link, support picture and web image requests to the loopback server and compares the
// posted answers, the requests on the wire and the files on disk. A link request needs a connected
// device, whose properties make up the query; the picture requests need only an address and a
// target path. Each Ask helper takes n, the number of answers of its type that the window should
// hold afterwards, and returns the nth one or nullptr on a timeout. Callers therefore start at 1
// and count up by one per request.
constexpr char kLinkPath[] = "/protocol/GetPhoneSupportLinkUrl";

SimulatedDeviceProperties Device(const wchar_t* id, int type, const wchar_t* fw, bool pad) {
  SimulatedDeviceProperties p;
  p.deviceId = id;
  p.deviceType = type;
  p.firmwareVersion = fw;
  p.isPad = pad;
  // Every device has an IMEI, so the exact comparison of the query would show it if it were sent.
  p.imei = L"356938035643809";
  return p;
}

// groups is only the count written in front and needn't match items, so a test can announce 0 or
// -1 groups and still send one. An item "a" becomes the texts "a1", "a2" and "a3".
std::string Links(int groups, const std::vector<std::vector<std::string>>& items) {
  NetStreamWriter w;
  w.Int(groups);
  for (const auto& group : items) {
    w.BeginStruct().BeginList(static_cast<int32_t>(group.size()));
    for (const std::string& t : group) w.BeginStruct().String(t + "1").String(t + "2").String(t + "3").EndStruct();
    w.EndStruct();
  }
  return w.bytes();
}

class PhoneSupportTest : public ::testing::Test {
 protected:
  ResponsePhoneSupportLinkUrlInfoMsg* AskLinks(const std::wstring& deviceId, size_t n) {
    RequestPhoneSupportLinkUrlInfoMsg request;
    request.deviceId = deviceId;
    request.GetData();
    EXPECT_NE(request.taskId, 0);
    if (!host.window.WaitForType<ResponsePhoneSupportLinkUrlInfoMsg>(n)) return nullptr;
    auto* answer = host.window.All<ResponsePhoneSupportLinkUrlInfoMsg>().at(n - 1);
    // Ties the answer to its request, since answers to earlier requests are still in the window.
    EXPECT_EQ(answer->taskId, request.taskId);
    EXPECT_EQ(answer->deviceId, deviceId);
    return answer;
  }

  ResponseLoadPhoneSupportImageMsg* AskSupportPicture(const std::string& path,
                                                      const std::wstring& imagePath, size_t n) {
    RequestLoadPhoneSupportImageMsg request;
    request.callerText = L"who";
    request.url = CCodeOperation::UTF_8ToUnicode(host.familyA.url(path));
    request.imagePath = imagePath;
    request.GetData();
    EXPECT_NE(request.taskId, 0);
    if (!host.window.WaitForType<ResponseLoadPhoneSupportImageMsg>(n)) return nullptr;
    auto* answer = host.window.All<ResponseLoadPhoneSupportImageMsg>().at(n - 1);
    EXPECT_EQ(answer->url, request.url);
    EXPECT_EQ(answer->callerText, L"who");
    return answer;
  }

  ResponseLoadWebImageMsg* AskWebImage(const std::string& path, const std::wstring& imagePath,
                                       size_t n) {
    RequestLoadWebImageMsg request;
    request.url = CCodeOperation::UTF_8ToUnicode(host.familyA.url(path));
    request.imagePath = imagePath;
    request.Send();
    if (!host.window.WaitForType<ResponseLoadWebImageMsg>(n)) return nullptr;
    auto* answer = host.window.All<ResponseLoadWebImageMsg>().at(n - 1);
    EXPECT_EQ(answer->url, request.url);
    // The request leaves number unset, and it comes back as 0.
    EXPECT_EQ(answer->number, 0);
    return answer;
  }

  std::wstring AppIcon() { return std::wstring(CConfig::GetInstance()->cacheDir) + L"AppIcon\\"; }

  ModuleHost host;
};

// Two groups are served, and only "a" and "b" of the first may arrive; "c" belongs to the second.
// Both devices get the same answer, so the second half of the test is about the query alone.
TEST_F(PhoneSupportTest, LinkQueryOnTheWireAndOnlyTheFirstGroup) {
  ModuleHost::Connect(Device(L"ipad-1", 1, L"9.3", true));
  ModuleHost::Connect(Device(L"android-1", 0, L"4.4", false));
  host.familyA.Serve(kLinkPath, LoopbackServer::Reply::Page(200, Links(2, {{"a", "b"}, {"c"}})));

  auto* ipad = AskLinks(L"ipad-1", 1);
  ASSERT_NE(ipad, nullptr);
  ASSERT_EQ(ipad->links.size(), 2u);
  EXPECT_EQ(ipad->links[1].text3, "b3");
  auto* android = AskLinks(L"android-1", 2);
  ASSERT_NE(android, nullptr);

  const auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, kLinkPath);
  // The transport escapes the dot; no IMEI is sent.
  EXPECT_EQ(requests[0].query, "&platform=1&fw=9%2E3&isipad=1");
  // Device type 0 goes out as platform 4, while type 1 keeps its number.
  EXPECT_EQ(requests[1].query, "&platform=4&fw=4%2E4&isipad=0");
}

TEST_F(PhoneSupportTest, BrokenLinkAnswersGiveNoLinks) {
  ModuleHost::Connect(Device(L"ipad-1", 1, L"9.3", true));
  const std::string good = Links(1, {{"a"}});
  // The first two cases send a complete group behind a count of 0 or -1, so the count alone must
  // stop the reading. The truncated one lacks its last two bytes, and no part of its group may
  // come through.
  const std::vector<std::pair<const char*, LoopbackServer::Reply>> cases = {
      {"no group", LoopbackServer::Reply::Page(200, Links(0, {{"a"}}))},
      {"negative count", LoopbackServer::Reply::Page(200, Links(-1, {{"a"}}))},
      {"truncated", LoopbackServer::Reply::Page(200, good.substr(0, good.size() - 2))},
      {"error page", LoopbackServer::Reply::Page(500, "<html>down")},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first);
    host.familyA.Serve(kLinkPath, cases[i].second);
    auto* answer = AskLinks(L"ipad-1", i + 1);
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->links.empty());
  }
}

TEST_F(PhoneSupportTest, NoDeviceNoRequestNoAnswer) {
  RequestPhoneSupportLinkUrlInfoMsg request;
  request.deviceId = L"gone";
  request.GetData();
  // That nothing was posted or requested can be judged only once the workers have ended.
  ASSERT_TRUE(host.WaitForWorkers());
  EXPECT_EQ(host.window.Count(), 0u);
  EXPECT_EQ(host.familyA.requestCount(), 0u);
}

// A picture whose headers (HEAD) announce `announced` bytes while its body
// is `body`; announced < 0 sends no length with the headers.
LoopbackServer::Handler Picture(const std::string& body, long long announced) {
  // The handler keeps its own copies of both arguments, because the server calls it after Picture
  // has returned.
  return [body, announced](const LoopbackServer::Request& r) {
    auto reply = LoopbackServer::Reply::Page(200, body);
    if (r.method == "HEAD") {
      if (announced < 0) reply.fault = LoopbackServer::Fault::NoLength;
      else reply.headers.push_back({"Content-Length", std::to_string(announced)});
    }
    return reply;
  };
}

// The body is 300 bytes long. A support picture fails when the headers announce another length, as
// 301 does, but an announced 0 or a missing length counts as unknown and passes. The web image
// succeeds in all four cases.
TEST_F(PhoneSupportTest, AnnouncedLengthDecidesTheSupportPictureNotTheWebImage) {
  struct Case {
    const char* name;
    long long announced;
    bool support, web;
  };
  const std::vector<Case> cases = {
      {"as announced", 300, true, true},
      {"announced 0", 0, true, true},
      {"no length", -1, true, true},
      {"announced longer", 301, false, true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    host.familyA.Serve("/p.png", Picture(std::string(300, 'x'), c.announced));
    const std::wstring path = host.data.path() + L"sup.png";
    auto* support = AskSupportPicture("/p.png", path, i + 1);
    ASSERT_NE(support, nullptr);
    EXPECT_EQ(support->imagePath, path);
    EXPECT_EQ(support->success, c.support);
    auto* web = AskWebImage("/p.png", host.data.path() + L"web.png", i + 1);
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->success, c.web);
    // The file has the size of the body that arrived, whatever the headers announced.
    EXPECT_EQ(CFileOperation::GetFileSizeW(host.data.path() + L"web.png"), 300);
  }
}

// The error replies have a body of their own, so a download that wrote before checking the status
// would replace the ten old bytes with "error page".
TEST_F(PhoneSupportTest, FailedDownloadsLeaveTheOldFileWhole) {
  const std::wstring path = host.data.path() + L"old.png";
  ASSERT_TRUE(CFileOperation::WriteBinFile(path, std::string(10, 'o')));
  const std::vector<std::pair<const char*, int>> cases = {{"404", 404}, {"500", 500}};
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first);
    host.familyA.Serve("/x.png", LoopbackServer::Reply::Page(cases[i].second, "error page"));
    auto* support = AskSupportPicture("/x.png", path, i + 1);
    ASSERT_NE(support, nullptr);
    EXPECT_FALSE(support->success);
    auto* web = AskWebImage("/x.png", path, i + 1);
    ASSERT_NE(web, nullptr);
    EXPECT_FALSE(web->success);
    EXPECT_EQ(CFileOperation::ReadFile(path), std::string(10, 'o'));
  }
}

// With an empty imagePath the request derives the file from the address: what follows the last
// slash becomes the name in AppIcon. "/pic/" leaves an empty name and "/pic/.." leaves "..", and
// both are refused before anything is sent. Query text stays part of the name, as in "b.png?v=1".
TEST_F(PhoneSupportTest, DefaultPathsLandDirectlyInAppIconOrAreRefused) {
  struct Case {
    const char* name;
    std::string urlPath;  // what the server sees
    std::wstring file;    // the name in AppIcon; empty: refused
  };
  const std::vector<Case> cases = {
      {"plain", "/pic/a.png", L"a.png"},
      {"trailing slash", "/pic/", L""},
      {"dot dot", "/pic/..", L""},
      {"query", "/pic/b.png?v=1", L"b.png?v=1"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // The server matches the path without its query. When there is no question mark, find gives
    // npos and substr keeps the whole path.
    const std::string served = c.urlPath.substr(0, c.urlPath.find('?'));
    host.familyA.Serve(served, LoopbackServer::Reply::Page(200, "png"));
    // Drops the requests of earlier cases, so that the count of 0 for a refused address covers
    // this case alone.
    host.familyA.clearRequests();
    auto* support = AskSupportPicture(c.urlPath, L"", i + 1);
    ASSERT_NE(support, nullptr);
    auto* web = AskWebImage(c.urlPath, L"", i + 1);
    ASSERT_NE(web, nullptr);
    if (c.file.empty()) {
      EXPECT_FALSE(support->success);
      EXPECT_FALSE(web->success);
      // A refused address also gives back an empty path, so the receiver gets no file name to
      // open.
      EXPECT_TRUE(support->imagePath.empty());
      EXPECT_TRUE(web->imagePath.empty());
      EXPECT_EQ(host.familyA.requestCount(), 0u);
    } else {
      EXPECT_TRUE(support->success);
      EXPECT_TRUE(web->success);
      EXPECT_EQ(support->imagePath, AppIcon() + c.file);
      EXPECT_EQ(web->imagePath, AppIcon() + c.file);
      EXPECT_EQ(CFileOperation::ReadFile(AppIcon() + c.file), "png");
    }
  }
}

}  // namespace
