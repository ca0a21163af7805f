// Device pictures through the test host: the picture service and the
// pictures are loopback fixtures, the device key comes from a host answerer,
// and each request is answered by one window message.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CStrOperation.h"
#include "content/DevicePhoneImageMsg.h"
#include "content/LoadDevicePhoneImageThread.h"
#include "framework/CConfig.h"
#include "support/ModuleHost.h"
#include "support/HostAnswer.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using VxK2Corvane::SimulatedDeviceProperties;

namespace {

// The iOS and Android paths differ only in the case of their first letter, so the exact spelling
// matters when serving and comparing them.
constexpr char kIosPath[] = "/Controller.ashx";
constexpr char kAndroidPath[] = "/controller.ashx";
constexpr char kPicturePath[] = "/img/phone.png";

// Type 1 leads to the iOS query. The enclosure colour brings its own "#", and the expected text
// "iPhone6,1#white#gold" shows that it is not doubled.
SimulatedDeviceProperties Iphone() {
  SimulatedDeviceProperties p;
  p.deviceId = L"iphone-1";
  p.deviceType = 1;
  p.productType = L"iPhone6,1";
  p.deviceColor = L"white";
  p.enclosureColor = L"#gold";
  p.imei = L"013977000272744";
  return p;
}

// Type 0 leads to the Android query. The space in the model name is there to show the form
// encoding, "MI+4LTE".
SimulatedDeviceProperties Android() {
  SimulatedDeviceProperties p;
  p.deviceId = L"android-1";
  p.deviceType = 0;
  p.modelName = L"MI 4LTE";
  p.imei = L"356938035643809";
  return p;
}

class DevicePhoneImageTest : public ::testing::Test {
 protected:
  DevicePhoneImageTest() {
    // The answer cache lives below this folder and takes its name from the picture: pics/phone.png
    // is paired with pics/PhoneImageXML/phone.xml.
    CConfig::GetInstance()->phoneImageDir = host.data.path() + L"pics/";
    picture = host.data.path() + L"pics/phone.png";
  }

  // The four screen numbers all differ, so a mix-up between two fields would show in the checks.
  std::string Answer(const std::string& extra = "") {
    return "<r><ImageUrl>" + host.familyA.url(kPicturePath) +
           "</ImageUrl><ScreenWidth>640</ScreenWidth><ScreenHeight>1136</ScreenHeight>"
           "<ScreenStartX>31</ScreenStartX><ScreenStartY>97</ScreenStartY>" + extra + "</r>";
  }

  // Sends one request and returns the n-th answer (null when none came).
  ResponseDevicePhoneImageMsg* Ask(const std::wstring& deviceId, size_t n = 1) {
    RequestDevicePhoneImageMsg request;
    request.deviceId = deviceId;
    request.callerText = L"caller";
    request.imagePath = picture;
    request.GetData();
    // The launch writes the id to imageTaskId only; the general taskId has to stay 0.
    EXPECT_NE(request.imageTaskId, 0);
    EXPECT_EQ(request.taskId, 0);
    // Answers add up over the test, so n is the total expected so far, counted from 1, and the
    // newest sits at n - 1.
    if (!host.window.WaitForType<ResponseDevicePhoneImageMsg>(n)) return nullptr;
    auto* answer = host.window.All<ResponseDevicePhoneImageMsg>().at(n - 1);
    EXPECT_EQ(answer->imageTaskId, request.imageTaskId);
    EXPECT_EQ(answer->deviceId, deviceId);
    EXPECT_EQ(answer->callerText, L"caller");
    EXPECT_EQ(answer->imagePath, picture);
    return answer;
  }

  // The header look-up is sent as a GET too, so one complete download counts as 2, not 1.
  size_t PictureFetches() {
    size_t n = 0;
    for (const auto& r : host.familyA.requests())
      if (r.path == kPicturePath && r.method == "GET") ++n;
    return n;
  }

  ModuleHost host;
  // Held in an optional so that a test can drop the answerer and leave the key query unanswered.
  // The middle part of this key, in lower case, becomes the vid of the iOS query. Declared after
  // the host, it is destroyed before it.
  std::optional<ostrel_test::HostAnswer<RequestDeviceInstantKeyMsg>> keys{std::in_place,
      [](RequestDeviceInstantKeyMsg& m) { m.deviceKey = "USB\\VID_05AC&PID_12A8\\0123"; }};
  std::wstring picture;
};

TEST_F(DevicePhoneImageTest, IosQueryDownloadsThePictureAndReportsTheScreen) {
  ModuleHost::Connect(Iphone());
  host.familyA.Serve(kIosPath, LoopbackServer::Reply::Page(200, Answer()));
  // 6000 bytes lies above the 5000 that a picture must exceed to count as a success.
  const std::string bytes(6000, 'p');
  host.familyA.Serve(kPicturePath, LoopbackServer::Reply::Page(200, bytes));

  auto* answer = Ask(L"iphone-1");
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->success);
  EXPECT_EQ(answer->screenStartX, 31);
  EXPECT_EQ(answer->screenStartY, 97);
  EXPECT_EQ(answer->screenWidth, 640);
  EXPECT_EQ(answer->screenHeight, 1136);
  EXPECT_EQ(CFileOperation::ReadFile(picture), bytes);
  // The device key is asked for once per request, not again for the download.
  EXPECT_EQ(keys->calls(), 1);

  // The service query comes first, and the picture fetches follow it in the log.
  const auto query = host.familyA.requests().at(0);
  EXPECT_EQ(query.method, "GET");
  EXPECT_EQ(query.path, kIosPath);
  // The checksum runs over the unescaped text: mobile type, then platform "iphone", client "5",
  // the empty hash and a fixed tail. Escaping comes afterwards, so the query itself carries %2C
  // and %23 for the comma and the "#".
  const std::string checkcode = CStrOperation::GetMD5("iPhone6,1#white#goldiphone5Pm4Qz8Lx");
  EXPECT_EQ(query.query, "action=getiosmobilesnapinfo&lan=en&mobiletype=iPhone6%2C1%23white%23gold"
                         "&platform=iphone&client=5&hash=&checkcode=" + checkcode +
                             "&vid=vid%5F05ac%26pid%5F12a8");
  // The answer is cached byte for byte under the picture's name.
  EXPECT_EQ(CFileOperation::ReadFile(host.data.path() + L"pics/PhoneImageXML/phone.xml"),
            Answer());
}

TEST_F(DevicePhoneImageTest, AndroidBodyScramblesTheQueryAndASilentHostGivesNoVid) {
  keys.reset();  // no host handler answers the key query
  ModuleHost::Connect(Android());
  // An answer without ImageUrl gives nothing to download, and with no picture on disk the result
  // is no success.
  host.familyA.Serve(kAndroidPath, LoopbackServer::Reply::Page(200, "<r/>"));

  auto* answer = Ask(L"android-1");
  ASSERT_NE(answer, nullptr);
  const auto post = host.familyA.requests().at(0);
  EXPECT_EQ(post.method, "POST");
  // The address carries only the action and the language; the device's data travels in the body.
  EXPECT_EQ(post.query, "action=getmobielsnap&lan=en");
  const std::string query =
      "vid=&clientversion=5&hash=&mobiletype=MI+4LTE&imei=356938035643809";
  // The body is 24 characters that decrypt to the random bytes, followed by the scrambled query at
  // its original length.
  ASSERT_EQ(post.body.size(), 24 + query.size());
  const std::string random = CStrOperation::DecryptDes(post.body.substr(0, 24), "Vg3#Kp7!");
  ASSERT_EQ(random.size(), 8u);
  // The remainder by 255 is 0 for both 0 and 255, so one check rules out both ends. The cast
  // matters because a signed char would turn 255 into -1.
  for (char c : random) EXPECT_NE(static_cast<unsigned char>(c) % 255, 0);  // 1..254
  std::string tail = post.body.substr(24);
  // XOR with the same bytes undoes the scrambling. The 8 random bytes repeat, so character 8 uses
  // byte 0 again; the size check above keeps the index valid.
  for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<char>(tail[i] ^ random[i % 8]);
  EXPECT_EQ(tail, query);
  EXPECT_FALSE(answer->success);
  // The log shows the query with the IMEI masked but for its last four digits.
  const std::string log = CFileOperation::ReadFile(host.data.path() + L"framework.log");
  // The IMEI has 15 digits, so 11 stars stand before 3809.
  EXPECT_NE(log.find("Request Android DevicePhoneImage vid=&clientversion=5&hash=&mobiletype="
                     "MI+4LTE&imei=***********3809"),
            std::string::npos);
  // Searches the whole log, so the full number may not appear in another line either.
  EXPECT_EQ(log.find("356938035643809"), std::string::npos);
}

// Runs cached answer, existing file and served length against each other; the number of picture
// GETs shows which attempts were made.
TEST_F(DevicePhoneImageTest, CacheAndLengthDecideTheDownload) {
  struct Case {
    const char* name;
    bool cached;             // the cache holds an answer before the request
    std::string cacheText;   // that answer, when cached
    bool filePresent;
    size_t fileBytes;        // of the file already there
    size_t served;           // picture bytes the service sends
    bool lengthLies;         // the header names one byte more
    size_t fetches;          // picture GETs: 2 for the first attempt (headers, body), 1 more for the second
    bool success;
  };
  ModuleHost::Connect(Iphone());
  const std::string answer = Answer();
  std::string shouting = answer;
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char& c : shouting) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A cached answer that matches, case aside, with a large enough file costs no fetch. With a file
  // of 100 bytes the first attempt is skipped and only the second one fetches, so 1. Success needs
  // more than 5000 bytes: 5000 fails and 5001 passes. When the announced length is 7001 and 7000
  // bytes come, the first attempt fails after 2 GETs and the second brings the total to 3.
  const std::vector<Case> cases = {
      {"same answer, file there", true, answer, true, 6000, 7000, false, 0, true},
      {"same but for case", true, shouting, true, 6000, 7000, false, 0, true},
      {"same answer, no file", true, answer, false, 0, 7000, false, 2, true},
      {"changed answer", true, "<r/>", true, 6000, 7000, false, 2, true},
      {"same answer, small file", true, answer, true, 100, 7000, false, 1, true},
      {"no cache, 5000 bytes", false, "", false, 0, 5000, false, 2, false},
      {"no cache, 5001 bytes", false, "", false, 0, 5001, false, 2, true},
      {"length differs", false, "", false, 0, 7000, true, 3, true},
  };
  const std::wstring cache = host.data.path() + L"pics/PhoneImageXML/phone.xml";
  host.familyA.Serve(kIosPath, LoopbackServer::Reply::Page(200, answer));
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // Both files go before each row, since the previous one may have written them. The results are
    // ignored because either may be absent.
    CFileOperation::DeleteFileW(cache);
    CFileOperation::DeleteFileW(picture);
    if (c.cached) {
      ASSERT_TRUE(CFileOperation::WriteBinFile(cache, c.cacheText));
    }
    if (c.filePresent) {
      ASSERT_TRUE(CFileOperation::WriteBinFile(picture, std::string(c.fileBytes, 'o')));
    }
    // Served pictures consist of 'n' and files already there of 'o', so the content tells which
    // one is on disk.
    const std::string body(c.served, 'n');
    // The handler stays installed after this row's scope ends, so it shares ownership of the
    // counter; it is atomic because requests can be served on another thread.
    auto gets = std::make_shared<std::atomic<int>>(0);
    host.familyA.Serve(kPicturePath, [body, lies = c.lengthLies, gets](const LoopbackServer::Request&) {
      auto reply = LoopbackServer::Reply::Page(200, body);
      // Only the header look-up of the first attempt names a wrong length.
      if (lies && ++*gets == 1)
        reply.headers.push_back({"Content-Length", std::to_string(body.size() + 1)});
      return reply;
    });
    // Restarts the fetch count for this row; the answers in the window go on adding up, hence i +
    // 1 below.
    host.familyA.clearRequests();
    auto* got = Ask(L"iphone-1", i + 1);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(PictureFetches(), c.fetches);
    EXPECT_EQ(got->success, c.success);
    // Leaves out the rows without a fetch, where the old file stays, and the 5000-byte row, whose
    // picture is refused.
    if (c.fetches > 0 && c.served > 5000) {
      EXPECT_EQ(CFileOperation::ReadFile(picture), body);
      EXPECT_EQ(CFileOperation::ReadFile(cache), answer);  // written after the picture came
    }
    // The next row deletes the cache and the picture, so this row's worker must be done with them
    // first.
    ASSERT_TRUE(host.WaitForWorkers());
  }
}

TEST_F(DevicePhoneImageTest, FailedDownloadsLeaveTheCacheSoTheNextRequestTriesAgain) {
  ModuleHost::Connect(Iphone());
  host.familyA.Serve(kIosPath, LoopbackServer::Reply::Page(200, Answer()));
  host.familyA.Serve(kPicturePath, LoopbackServer::Reply::Page(404, "gone"));
  ASSERT_TRUE(CFileOperation::WriteBinFile(picture, std::string(6000, 'o')));

  auto* first = Ask(L"iphone-1");
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->success);
  // Two GETs for the first attempt and one for the second, as in the table above.
  EXPECT_EQ(PictureFetches(), 3u);  // both attempts
  // Had the answer been cached, the next request would find the same answer and a 6000-byte file,
  // and would fetch nothing.
  EXPECT_FALSE(CFileOperation::IsFileExist(host.data.path() + L"pics/PhoneImageXML/phone.xml"));
  EXPECT_EQ(CFileOperation::GetFileSizeW(picture), 6000);  // the old picture stays whole

  // Differs from the old picture in size and content, so the last check cannot pass on the old
  // file.
  const std::string bytes(6001, 'q');
  host.familyA.Serve(kPicturePath, LoopbackServer::Reply::Page(200, bytes));
  auto* second = Ask(L"iphone-1", 2);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->success);
  EXPECT_EQ(CFileOperation::ReadFile(picture), bytes);
}

TEST_F(DevicePhoneImageTest, StopDuringTheWaitSkipsTheSecondDownloadAndStillAnswers) {
  ModuleHost::Connect(Iphone());
  host.familyA.Serve(kIosPath, LoopbackServer::Reply::Page(200, Answer()));
  host.familyA.Serve(kPicturePath, LoopbackServer::Reply::Page(404, "gone"));
  // Built by hand because Ask() would block until the answer, and the stop has to come before it.
  RequestDevicePhoneImageMsg request;
  request.deviceId = L"iphone-1";
  request.imagePath = picture;
  request.GetData();
  // The first attempt asks twice (headers, then the body); the stop comes
  // well within the 500 ms wait that follows.
  ASSERT_TRUE(host.familyA.waitForRequests(3, std::chrono::seconds(5)));
  // The name is the launch prefix plus the device id. The 3 requests awaited above are the service
  // query and the first attempt's 2 GETs.
  Singleton::GetThreadManager()->ExitThread("LoadDevicePhoneImageThread-iphone-1");
  ASSERT_TRUE(host.window.WaitForType<ResponseDevicePhoneImageMsg>(1));
  EXPECT_FALSE(host.window.All<ResponseDevicePhoneImageMsg>()[0]->success);
  // Counting only after the worker has ended makes sure that a late second attempt would be seen.
  ASSERT_TRUE(host.WaitForWorkers());
  EXPECT_EQ(PictureFetches(), 2u);  // the first attempt only
}

TEST_F(DevicePhoneImageTest, UnusableAnswersDownloadNothing) {
  ModuleHost::Connect(Iphone());
  // Large enough to count as a picture, so success here depends on the file alone and not on the
  // answer.
  ASSERT_TRUE(CFileOperation::WriteBinFile(picture, std::string(6000, 'o')));
  const std::vector<std::pair<const char*, LoopbackServer::Reply>> cases = {
      {"no root", LoopbackServer::Reply::Page(200, "")},
      {"no ImageUrl", LoopbackServer::Reply::Page(200, "<r><ScreenWidth>5</ScreenWidth></r>")},
      {"empty ImageUrl", LoopbackServer::Reply::Page(200, "<r><ImageUrl/></r>")},
      {"malformed", LoopbackServer::Reply::Page(200, "<r><ImageUrl>x</r>")},
      {"error page", LoopbackServer::Reply::Page(500, "<html>down")},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first);
    host.familyA.Serve(kIosPath, cases[i].second);
    auto* answer = Ask(L"iphone-1", i + 1);
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->success);  // the picture already there counts
    // Holds for the "no ImageUrl" row too: its ScreenWidth of 5 is dropped along with the rest of
    // the answer.
    EXPECT_EQ(answer->screenWidth, 0);
  }
  // The log is not cleared between rows, so this covers all of them at once.
  EXPECT_EQ(PictureFetches(), 0u);
}

TEST_F(DevicePhoneImageTest, NoDeviceOrAFailingOneAnswersOnceWithoutSuccess) {
  // A usable picture is on disk, yet both answers must report no success: without a readable
  // device the file does not count.
  ASSERT_TRUE(CFileOperation::WriteBinFile(picture, std::string(6000, 'o')));
  auto* none = Ask(L"iphone-1");
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(none->success);

  SimulatedDeviceProperties failing = Iphone();
  failing.failCalls = true;
  ModuleHost::Connect(failing);
  auto* failed = Ask(L"iphone-1", 2);
  ASSERT_NE(failed, nullptr);
  EXPECT_FALSE(failed->success);
  ASSERT_TRUE(host.WaitForWorkers());
  // Exactly one answer for each of the two requests, with none added late by a worker.
  EXPECT_EQ(host.window.CountOf<ResponseDevicePhoneImageMsg>(), 2u);
  // Without device data not even the service query goes out.
  EXPECT_EQ(host.familyA.requestCount(), 0u);
}

}  // namespace
