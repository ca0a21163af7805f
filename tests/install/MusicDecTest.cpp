// The music decoder add-on through the test host: the service query, the
// package download, what lands under the data folder, the answer to the main
// window, and the failures that must answer false or nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "install/GetMusicDecThread.h"
#include "install/MusicDecMsg.h"
#include "install/PathLock.h"
#include "support/Gate.h"
#include "support/ModuleHost.h"
#include "support/RuntimeFolder.h"
#include "support/ScopedSetting.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::ScopedSetting;
using ostrel_test::TempDir;
using ostrel_test::ZipBytes;
using ostrel_test::ZipEntry;

namespace {

// Drives a decoder install from request message to answer, with a loopback server standing in for
// the service and the package host. A fixture test first serves the two pages, then sends a
// request, waits for the workers to end, and only then reads the collected answers, the request
// log and the folders on disk. The pages must be in place before the request goes out, because the
// worker may fetch them at once. The plain tests call the answer reader, the manifest text, the
// address builder and the path lock directly.
constexpr char kServicePath[] = "/index.ashx";
constexpr char kPackagePath[] = "/pkg/musicdec.zip";
// Compared as one whole string with the query the server recorded, so a change in the order of the
// parameters fails the test as surely as a changed value.
constexpr char kServiceQuery[] =
    "mt=1&softid=1003&fwversion=4.x&version=0.0.0.0&versiontype=ipa&format=json&lan=en";

// The code goes into the JSON as raw text, which is why the default carries its own quotes:
// "\"0\"" gives the string "0", while a plain 3 gives the number 3. The address is not escaped, so
// it must hold no quote or backslash.
std::string Answer(const std::string& fileUrl, const std::string& code = "\"0\"") {
  return "{\"Code\":" + code + ",\"Result\":{\"fileUrl\":\"" + fileUrl + "\"}}";
}

// The name ending in a slash is a folder entry. Neither the runtime libraries nor the manifest is
// listed here, so finding them after a run proves that the install added them itself.
std::vector<ZipEntry> GoodPackageEntries() {
  return {{"musicdec/", ""}, {"musicdec/decoder.dll", "decoder bytes"},
          {"musicdec/codecs/aac.dat", "aac table"}};
}

// Built once: an archive holds the time it was made, so two builds may differ.
const std::string& GoodPackageBytes() {
  static const std::string bytes = ZipBytes(GoodPackageEntries());
  return bytes;
}

class MusicDecTest : public ::testing::Test {
 protected:
  // Paths are relative to the data folder; files of the cache folder are read through host.data
  // directly.
  std::string DataFile(const std::string& rel) { return host.data.read("data/" + rel); }
  bool DataExists(const std::string& rel) { return host.data.exists("data/" + rel); }
  bool MusicDecFolderExists() {
    return std::filesystem::exists(host.data.file("data/musicdec"));
  }

  // The loops call this again between runs to change the reply for the same path; it must happen
  // before the next request is sent.
  void ServeService(const std::string& body) {
    host.familyA.Serve(kServicePath, LoopbackServer::Reply::Page(200, body));
  }
  void ServePackage(const std::string& bytes) {
    host.familyA.Serve(kPackagePath, LoopbackServer::Reply::Page(200, bytes));
  }
  std::string PackageUrl() { return host.familyA.url(kPackagePath); }

  // The device id and the number come back in the answer, where AskAndWait compares them with
  // dev-1 and 7. A caller that passes another number must therefore check the answer itself.
  static void Ask(int hostValue = 7) {
    RequestMusicDecMsg request;
    request.deviceId = L"dev-1";
    request.hostText = L"text";
    request.hostValue = hostValue;
    request.Send();
  }

  // Sends one request and returns its answer; null when none came once the
  // worker ended.
  ResponseMusicDecMsg* AskAndWait() {
    // The window keeps answers from earlier runs, so a test that asks twice must call
    // host.window.Clear() in between. Otherwise two answers are found, the limit of one fails, and
    // answers[0] may be the old one.
    Ask();
    EXPECT_TRUE(host.WaitForWorkers());
    auto answers = host.window.All<ResponseMusicDecMsg>();
    EXPECT_LE(answers.size(), 1u);
    if (answers.empty()) return nullptr;
    EXPECT_EQ(answers[0]->deviceId, L"dev-1");
    EXPECT_EQ(answers[0]->hostValue, 7);
    // The number of the task that did the work travels in requestTaskId, while the answer's own
    // taskId stays 0.
    EXPECT_NE(answers[0]->requestTaskId, 0);
    EXPECT_EQ(answers[0]->taskId, 0);
    return answers[0];
  }

  // Counts over the whole life of the host, since clearing the window does not empty the server's
  // log. The match is exact, so a request for musicdec.ZIP is not counted.
  size_t PackageRequests() {
    size_t n = 0;
    for (const auto& r : host.familyA.requests())
      if (r.path == kPackagePath) ++n;
    return n;
  }

  ostrel_test::RuntimeFolder workingDir;  // made before the host, gone after it
  ModuleHost host;
};

// An empty string is the reader's one sign of refusal. A missing or numeric Code lets the address
// through, even the number 1, while the string "1" refuses. Result must be an object and fileUrl a
// string: an array around the object, a bare string or the number 5 all give the empty string.
TEST(MusicDecReaderTest, PackageAddressOfTheServiceAnswer) {
  struct Case {
    const char* answer;
    const char* fileUrl;
  } cases[] = {
      {"{\"Code\":\"0\",\"Result\":{\"fileUrl\":\"http://h/a.zip\"}}", "http://h/a.zip"},
      {"{\"Result\":{\"fileUrl\":\"http://h/a.zip\"}}", "http://h/a.zip"},       // no Code
      {"{\"Code\":1,\"Result\":{\"fileUrl\":\"http://h/a.zip\"}}", "http://h/a.zip"},  // numeric
      {"{\"Code\":\"1\",\"Result\":{\"fileUrl\":\"http://h/a.zip\"}}", ""},
      {"{\"Code\":\"0\"}", ""},
      {"{\"Code\":\"0\",\"Result\":\"http://h/a.zip\"}", ""},
      {"{\"Code\":\"0\",\"Result\":{\"fileUrl\":5}}", ""},
      {"{\"Code\":\"0\",\"Result\":[{\"fileUrl\":\"http://h/a.zip\"}]}", ""},
      {"<html>", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadMusicDecFileUrl(c.answer), c.fileUrl) << c.answer;
}

TEST(MusicDecReaderTest, ManifestIsTheSevenLinesWithCrLfBetween) {
  const std::string& m = Vc90ManifestText();
  EXPECT_EQ(m.size(), 406u);
  EXPECT_EQ(m.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n", 0), 0u);
  EXPECT_NE(m.back(), '\n');
  // Counting starts at 1 because the last line has no break after it: six CR LF pairs separate
  // seven lines.
  size_t lines = 1;
  for (size_t i = 0; i < m.size(); ++i)
    if (m[i] == '\n') {
      EXPECT_EQ(m[i - 1], '\r');
      ++lines;
    }
  EXPECT_EQ(lines, 7u);
}

// The language picks the host as well as the lan value: en goes to the A setting and zh to the B
// setting. The scoped settings replace both hosts, so the expected text does not depend on the
// configured ones.
TEST(MusicDecReaderTest, AddressTakesTheFamilyAndLanguage) {
  ScopedSetting a(L"Host.AddonUpdate.A", L"addon-a.test");
  ScopedSetting b(L"Host.AddonUpdate.B", L"addon-b.test");
  EXPECT_EQ(BuildMusicDecUrl(L"en"),
            L"http://addon-a.test/index.ashx?mt=1&softid=1003&fwversion=4.x&version=0.0.0.0"
            L"&versiontype=ipa&format=json&lan=en");
  EXPECT_EQ(BuildMusicDecUrl(L"zh"),
            L"http://addon-b.test/index.ashx?mt=1&softid=1003&fwversion=4.x&version=0.0.0.0"
            L"&versiontype=ipa&format=json&lan=zh");
}

TEST(PathLockTest, OnePathIsHeldByOneThreadAtATime) {
  ostrel_test::Gate firstHolds, secondDone;
  std::atomic<bool> secondHeld{false};
  std::thread second;
  {
    // This lock must live in the inner block. Its end is what lets the second thread go on, and
    // the wait after the block would fail if it were still held.
    PathLock first(L"/tmp/x\\same.zip");
    second = std::thread([&] {
      firstHolds.Wait();
      PathLock again(L"/tmp/x/same.zip");  // the same path in the other separator
      secondHeld = true;
      secondDone.Open();
    });
    // Opened only once the first lock is held, so the second thread cannot win the race and take
    // the path first.
    firstHolds.Open();
    // Another path is free meanwhile.
    { PathLock other(L"/tmp/x/other.zip"); }
    // The wait is expected to run out: within 100 ms the other thread must not get past its lock.
    // The flag then confirms that it was not acquired.
    EXPECT_FALSE(secondDone.Wait(std::chrono::milliseconds(100)));
    EXPECT_FALSE(secondHeld);
  }
  EXPECT_TRUE(secondDone.Wait());
  // The gate opens while the second thread still holds its lock. Joining makes sure that lock is
  // gone before the count is read; without it the table could still show one entry.
  second.join();
  EXPECT_EQ(PathLock::EntryCount(), 0u);
}

TEST_F(MusicDecTest, GoodPackageUnpacksItsFolderCopiesAndWritesTheManifest) {
  ServeService(Answer(PackageUrl()));
  ServePackage(GoodPackageBytes());

  ResponseMusicDecMsg* answer = AskAndWait();
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->result);

  // Exactly two requests, in this order: the service has to be asked first because its answer
  // names the package.
  auto requests = host.familyA.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, kServicePath);
  EXPECT_EQ(requests[0].query, kServiceQuery);
  EXPECT_EQ(requests[1].path, kPackagePath);

  // The downloaded archive stays in the cache after unpacking, byte for byte. GoodPackageBytes
  // returns the same build on both calls, which this comparison needs.
  EXPECT_EQ(host.data.read("cache/musicdec.zip"), GoodPackageBytes());
  EXPECT_EQ(DataFile("musicdec/decoder.dll"), "decoder bytes");
  EXPECT_EQ(DataFile("musicdec/codecs/aac.dat"), "aac table");
  EXPECT_EQ(DataFile("musicdec/msvcr90.dll"), "runtime c");
  EXPECT_EQ(DataFile("musicdec/msvcp90.dll"), "runtime c++");
  EXPECT_EQ(DataFile("musicdec/Microsoft.VC90.CRT.manifest"), Vc90ManifestText());

  // A second run rewrites the manifest.
  host.data.write("data/musicdec/Microsoft.VC90.CRT.manifest", "changed");
  host.window.Clear();
  answer = AskAndWait();
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->result);
  EXPECT_EQ(DataFile("musicdec/Microsoft.VC90.CRT.manifest"), Vc90ManifestText());
}

TEST_F(MusicDecTest, ServiceAnswersThatRefuseSendFalseAndDownloadNothing) {
  // This file is served with good content below, so only the upper-case ending can be the reason
  // for refusal: the check for the zip ending minds case.
  const std::string zipUpper = host.familyA.url("/pkg/musicdec.ZIP");
  const std::string cases[] = {
      Answer(PackageUrl(), "\"1\""),
      Answer(zipUpper),
      "{\"Code\":\"0\",\"Result\":{}}",
      "not json",
      "",
  };
  ServePackage(GoodPackageBytes());
  host.familyA.Serve("/pkg/musicdec.ZIP", LoopbackServer::Reply::Page(200, GoodPackageBytes()));
  for (const std::string& body : cases) {
    host.window.Clear();
    ServeService(body);
    ResponseMusicDecMsg* answer = AskAndWait();
    ASSERT_NE(answer, nullptr) << body;
    EXPECT_FALSE(answer->result) << body;
    // A prefix test that covers both spellings of the package. The log grows over the loop, so a
    // download in an earlier pass would show up here too.
    for (const auto& r : host.familyA.requests()) EXPECT_NE(r.path.rfind("/pkg/", 0), 0u) << body;
  }
  EXPECT_FALSE(MusicDecFolderExists());
}

TEST_F(MusicDecTest, AnswerWithoutCodeOrWithANumericCodeProceeds) {
  ServePackage(GoodPackageBytes());
  // Both passes share one host, so the second runs over the folder and cached zip left by the
  // first. The count of 2 at the end shows that a cached package does not save the download.
  for (const std::string& body :
       {"{\"Result\":{\"fileUrl\":\"" + PackageUrl() + "\"}}", Answer(PackageUrl(), "3")}) {
    host.window.Clear();
    ServeService(body);
    ResponseMusicDecMsg* answer = AskAndWait();
    ASSERT_NE(answer, nullptr) << body;
    EXPECT_TRUE(answer->result) << body;
  }
  EXPECT_EQ(PackageRequests(), 2u);
}

TEST_F(MusicDecTest, FailedDownloadsAnswerFalseInTimeAndKeepTheOlderZip) {
  // Shortens the wait for a silent server to 300 ms, so the stalled case ends well inside the five
  // seconds allowed below.
  ScopedSetting stall(L"Net.StallTimeoutMs", L"300");
  const std::string bytes = GoodPackageBytes();
  LoopbackServer::Reply notFound = LoopbackServer::Reply::Page(404, "gone");
  LoopbackServer::Reply cut = LoopbackServer::Reply::CutShort(bytes, bytes.size() / 2);
  LoopbackServer::Reply stalled = LoopbackServer::Reply::Stalled(bytes, 10);
  const LoopbackServer::Reply* cases[] = {&notFound, &cut, &stalled};

  // Seeds the cache under the final name. Its text must outlive all three failures, so a partial
  // or refused download may not be written over it.
  ASSERT_TRUE(host.data.write("cache/musicdec.zip", "older package"));
  ServeService(Answer(PackageUrl()));
  for (const LoopbackServer::Reply* reply : cases) {
    host.window.Clear();
    host.familyA.Serve(kPackagePath, *reply);
    const auto start = std::chrono::steady_clock::now();
    ResponseMusicDecMsg* answer = AskAndWait();
    ASSERT_NE(answer, nullptr) << reply->status;
    EXPECT_FALSE(answer->result);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(host.data.read("cache/musicdec.zip"), "older package");
  }
  EXPECT_FALSE(MusicDecFolderExists());
}

TEST_F(MusicDecTest, CorruptZipAnswersFalseWithoutManifest) {
  std::string bytes = GoodPackageBytes();
  // Damage the stored data of the first file entry (after its local header).
  const size_t at = bytes.find("decoder bytes");
  ASSERT_NE(at, std::string::npos);
  bytes[at] ^= 0x55;
  ServeService(Answer(PackageUrl()));
  ServePackage(bytes);

  ResponseMusicDecMsg* answer = AskAndWait();
  ASSERT_NE(answer, nullptr);
  EXPECT_FALSE(answer->result);
  // The download itself succeeds here and unpacking fails. The later steps, copying the runtime
  // and writing the manifest, must then not run, and the damaged file must not remain.
  EXPECT_FALSE(DataExists("musicdec/Microsoft.VC90.CRT.manifest"));
  EXPECT_FALSE(DataExists("musicdec/msvcr90.dll"));
  EXPECT_FALSE(DataExists("musicdec/decoder.dll"));
}

TEST_F(MusicDecTest, HostileArchivesAnswerFalseAndUnpackNothing) {
  // The limit is 1000 bytes, and the last archive below holds an entry of 1001, one over. In the
  // link case the third field marks the entry as a link and its content is the target.
  ScopedSetting maxEntry(L"Zip.MaxEntryBytes", L"1000");
  const std::vector<std::vector<ZipEntry>> cases = {
      {{"musicdec/a.dll", "a"}, {"../x", "escape"}},
      {{"musicdec/a.dll", "a"}, {"/abs", "absolute"}},
      {{"musicdec/a.dll", "a"}, {"musicdec\\..\\..\\x", "escape"}},
      {{"musicdec/a.dll", "a"}, {"musicdec/link", "/etc/passwd", true}},
      {{"musicdec/a.dll", "a"}, {"musicdec/big.dat", std::string(1001, 'b')}},
  };
  ServeService(Answer(PackageUrl()));
  for (size_t i = 0; i < cases.size(); ++i) {
    host.window.Clear();
    ServePackage(ZipBytes(cases[i]));
    ResponseMusicDecMsg* answer = AskAndWait();
    ASSERT_NE(answer, nullptr) << i;
    EXPECT_FALSE(answer->result) << i;
    // Each archive begins with a harmless musicdec/a.dll. Its folder must be missing as well, so
    // the entries have to be checked as a whole before the first one is written.
    EXPECT_FALSE(MusicDecFolderExists()) << i;
    // Seen from data/, "../x" lands on x beside it, and so does "musicdec\..\..\x" once
    // backslashes count as separators. The next check covers unpacking that starts below the cache
    // folder.
    EXPECT_FALSE(host.data.exists("x")) << i;
    EXPECT_FALSE(host.data.exists("cache/x")) << i;
  }
}

// A small archive that inflates past the add-on cap is refused before
// anything is written; one under it installs.
TEST_F(MusicDecTest, ArchiveInflatingPastTheAddOnCapIsRefused) {
  ScopedSetting cap(L"AddOn.MaxUnpackBytes", L"100000");
  const std::string bomb = ZipBytes({{"musicdec/a.dll", std::string(60000, 'a')},
                                     {"musicdec/b.dll", std::string(60000, 'b')}});
  ASSERT_LT(bomb.size(), 2000u);  // deflate makes it small
  ServeService(Answer(PackageUrl()));
  ServePackage(bomb);
  ResponseMusicDecMsg* answer = AskAndWait();
  ASSERT_NE(answer, nullptr);
  EXPECT_FALSE(answer->result);
  EXPECT_FALSE(MusicDecFolderExists());  // no entry, no copies, no manifest

  host.window.Clear();
  ServePackage(ZipBytes({{"musicdec/a.dll", std::string(60000, 'a')}}));
  answer = AskAndWait();
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->result);
  EXPECT_EQ(DataFile("musicdec/a.dll"), std::string(60000, 'a'));
}

TEST_F(MusicDecTest, EntriesOutsideTheAddOnFolderLeaveTheHostsFilesAlone) {
  ASSERT_TRUE(host.data.write("data/client.ini", "[host]\nkeep=1\n"));
  std::vector<ZipEntry> entries = GoodPackageEntries();
  // An entry outside musicdec/ is skipped, not refused: the install still succeeds, the existing
  // client.ini keeps its text, and the entry is not moved into the add-on folder either.
  entries.push_back({"client.ini", "[hostile]\n"});
  ServeService(Answer(PackageUrl()));
  ServePackage(ZipBytes(entries));

  ResponseMusicDecMsg* answer = AskAndWait();
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->result);
  EXPECT_EQ(DataFile("client.ini"), "[host]\nkeep=1\n");
  EXPECT_FALSE(DataExists("musicdec/client.ini"));
  EXPECT_EQ(DataFile("musicdec/decoder.dll"), "decoder bytes");
}

// The add-on folder of the archive is found whatever the case of its name,
// and lands in the data folder's "musicdec"; an archive with nothing under
// that folder installs nothing and says so.
TEST_F(MusicDecTest, TheAddOnFolderIsMatchedWithoutRegardToCase) {
  struct Case {
    const char* what;
    std::vector<ZipEntry> entries;
    bool installed;
  } cases[] = {
      {"no add-on folder", {{"decoder.dll", "decoder bytes"}, {"other/x.dat", "x"}}, false},
      {"the folder alone", {{"musicdec/", ""}, {"readme.txt", "r"}}, false},
      {"a look-alike name", {{"musicdec2/decoder.dll", "decoder bytes"}}, false},
      {"capitals", {{"MusicDec/decoder.dll", "decoder bytes"}, {"MusicDec/codecs/aac.dat", "aac"}},
       true},
      {"upper case, backslashes", {{"MUSICDEC\\decoder.dll", "decoder bytes"}}, true},
  };
  ServeService(Answer(PackageUrl()));
  for (const Case& c : cases) {
    std::filesystem::remove_all(host.data.file("data"));
    ASSERT_TRUE(host.data.write("data/keep.txt", "host"));
    host.window.Clear();
    ServePackage(ZipBytes(c.entries));
    ResponseMusicDecMsg* answer = AskAndWait();
    ASSERT_NE(answer, nullptr) << c.what;
    EXPECT_EQ(answer->result, c.installed) << c.what;
    if (c.installed) {
      EXPECT_EQ(DataFile("musicdec/decoder.dll"), "decoder bytes") << c.what;
      EXPECT_EQ(DataFile("musicdec/Microsoft.VC90.CRT.manifest"), Vc90ManifestText()) << c.what;
      EXPECT_EQ(DataFile("musicdec/msvcr90.dll"), "runtime c") << c.what;
    } else {
      EXPECT_FALSE(MusicDecFolderExists()) << c.what;  // no copies, no manifest
    }
    // Only "musicdec" and the host's own file are in the data folder.
    size_t names = 0;
    for (const auto& e : std::filesystem::directory_iterator(host.data.file("data"))) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name == "keep.txt" || name == "musicdec") << c.what << ": " << name;
      ++names;
    }
    EXPECT_EQ(names, c.installed ? 2u : 1u) << c.what;
  }
}

TEST_F(MusicDecTest, ConfiguredDigestAdmitsOnlyThatPackage) {
  const std::string bytes = GoodPackageBytes();
  std::string digest = Sha256Hex(bytes.data(), bytes.size());
  ASSERT_EQ(digest.size(), 64u);
  ServeService(Answer(PackageUrl()));
  ServePackage(bytes);
  {
    // The setting gets the digest in upper case to show that the comparison ignores the case of
    // the hex digits.
    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(toupper(c));
    ScopedSetting match(L"AddOn.MusicDecSha256", std::wstring(upper.begin(), upper.end()));
    ResponseMusicDecMsg* answer = AskAndWait();
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->result);
  }
  // Clears what the matching run left behind; otherwise its zip and folder would make the checks
  // at the end fail.
  std::filesystem::remove_all(host.data.file("data/musicdec"));
  std::filesystem::remove(host.data.file("cache/musicdec.zip"));
  host.window.Clear();
  // Changes one digit and keeps 64 valid hex digits, so the refusal comes from the value and not
  // from a malformed setting.
  digest[0] = digest[0] == '0' ? '1' : '0';
  ScopedSetting differ(L"AddOn.MusicDecSha256", std::wstring(digest.begin(), digest.end()));
  ResponseMusicDecMsg* answer = AskAndWait();
  ASSERT_NE(answer, nullptr);
  EXPECT_FALSE(answer->result);
  EXPECT_FALSE(host.data.exists("cache/musicdec.zip"));
  EXPECT_FALSE(MusicDecFolderExists());
}

TEST_F(MusicDecTest, StopAfterTheServiceAnsweredEndsSilently) {
  // Task ids count up: the next worker's name is known before it starts.
  const int next = Singleton::GetThreadManager()->GetGUID() + 1;
  const std::string name = "GetMusicDecThread-" + std::to_string(next);
  const std::string body = Answer(PackageUrl());
  // The handler runs while the worker waits for its reply, so the stop is already requested when
  // the answer arrives. Name and body are captured by value because the server keeps the handler.
  host.familyA.Serve(kServicePath, [name, body](const LoopbackServer::Request&) {
    Singleton::GetThreadManager()->ExitThread(name);
    return LoopbackServer::Reply::Page(200, body);
  });
  ServePackage(GoodPackageBytes());

  Ask();
  ASSERT_TRUE(host.familyA.waitForRequests(1, std::chrono::seconds(5)));
  ASSERT_TRUE(host.WaitForWorkers());
  // A stopped worker sends no answer at all, which differs from a failure, where the answer is
  // false.
  EXPECT_EQ(host.window.CountOf<ResponseMusicDecMsg>(), 0u);
  EXPECT_EQ(PackageRequests(), 0u);
  EXPECT_FALSE(host.data.exists("cache/musicdec.zip"));
  EXPECT_FALSE(MusicDecFolderExists());
}

TEST_F(MusicDecTest, StopWhileAnotherHoldsTheZipEndsTheWaitSilently) {
  const int next = Singleton::GetThreadManager()->GetGUID() + 1;
  const std::string name = "GetMusicDecThread-" + std::to_string(next);
  ServeService(Answer(PackageUrl()));
  ServePackage(GoodPackageBytes());
  {
    PathLock held(CConfig::GetInstance()->cacheDir + L"musicdec.zip");
    Ask();
    ASSERT_TRUE(host.familyA.waitForRequests(2, std::chrono::seconds(5)));  // service, package
    Singleton::GetThreadManager()->ExitThread(name);
    // Without giving up its wait the worker would outlive this hold.
    ASSERT_TRUE(host.WaitForWorkers(std::chrono::seconds(5)));
  }
  EXPECT_EQ(host.window.CountOf<ResponseMusicDecMsg>(), 0u);
  EXPECT_FALSE(host.data.exists("cache/musicdec.zip"));
  EXPECT_FALSE(MusicDecFolderExists());
}

TEST_F(MusicDecTest, TwoRequestsAtOnceLeaveOneConsistentFolder) {
  ServeService(Answer(PackageUrl()));
  LoopbackServer::Reply slow = LoopbackServer::Reply::Page(200, GoodPackageBytes());
  // Slows the package down so that the two workers are likely to overlap on the same zip and
  // folder.
  slow.fault = LoopbackServer::Fault::Trickle;
  slow.faultAfter = 64;
  host.familyA.Serve(kPackagePath, slow);

  Ask();
  Ask();
  ASSERT_TRUE(host.WaitForWorkers());
  // AskAndWait is not used here because it accepts one answer at most. The differing task numbers
  // show that two workers ran, not one that answered twice.
  auto answers = host.window.All<ResponseMusicDecMsg>();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[0]->result);
  EXPECT_TRUE(answers[1]->result);
  EXPECT_NE(answers[0]->requestTaskId, answers[1]->requestTaskId);
  EXPECT_EQ(host.data.read("cache/musicdec.zip"), GoodPackageBytes());
  EXPECT_EQ(DataFile("musicdec/decoder.dll"), "decoder bytes");
  EXPECT_EQ(DataFile("musicdec/Microsoft.VC90.CRT.manifest"), Vc90ManifestText());
  EXPECT_EQ(PathLock::EntryCount(), 0u);
}

}  // namespace
