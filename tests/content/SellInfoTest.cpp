// The sale look-up through the test host: the device-record service is
// family A's loopback service, the serial-number site family B's (its one
// setting names the last service the host pointed it at).
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/CStrOperation.h"
#include "content/SellInfoMsg.h"
#include "framework/DeviceDataManager.h"
#include "framework/Singleton.h"
#include "support/ModuleHost.h"
#include "support/ScopedSetting.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::ScopedSetting;

namespace {

constexpr char kRecordPath[] = "/controller.ashx";
constexpr char kSitePath[] = "/Ajax/SNSearch/";
constexpr char kReportKey[] = "Dr5!Qm8@Lt3#Wy7$Bn1%Hv4^";

// Both values are placed in the XML unescaped, so callers must pass text without markup
// characters.
std::string Record(const std::string& end, const std::string& hash) {
  return "<r><CovEndDate>" + end + "</CovEndDate><Hash>" + hash + "</Hash></r>";
}

// The independent oracle: OpenSSL's DES-EDE3-CBC with PKCS#5 padding.
std::string OpensslDecrypt(const std::string& cipher, const std::string& key24) {
  // The context is released by the smart pointer on each way out, also when a cipher step fails.
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      &EVP_CIPHER_CTX_free);
  const auto* k = reinterpret_cast<const unsigned char*>(key24.data());
  // Decryption may write up to a block more than its input while it runs, so the buffer has spare
  // room and is cut to the true length at the end.
  std::string out(cipher.size() + 16, '\0');
  int n = 0, tail = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  // The key bytes are passed twice: all 24 as the key, and again as the initial vector, of which
  // this cipher reads the first 8. The key text must therefore hold at least 24 bytes. The final
  // step checks the padding, so a wrong key or a damaged text will usually fail here.
  const bool ok = EVP_CipherInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr, k, k, 0) == 1 &&
                  EVP_CipherUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(cipher.data()),
                                   static_cast<int>(cipher.size())) == 1 &&
                  EVP_CipherFinal_ex(ctx.get(), o + n, &tail) == 1;
  EXPECT_TRUE(ok);
  // A failed decryption returns an empty text, so the caller's comparison fails as well.
  out.resize(ok ? static_cast<size_t>(n + tail) : 0);
  return out;
}

// Turns two digits at a time into one byte, so "009F" gives the bytes 00 and 9F. An odd last digit
// is dropped, and a pair that does not start with a hex digit makes stoi throw.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

class SellInfoTest : public ::testing::Test {
 protected:
  // Registers the device most tests ask for. The host member is already built when this body runs.
  SellInfoTest() { Singleton::GetDeviceDataManager()->AddDeviceItem({L"dev", 1}); }
  // Waits first, so that no look-up is still running when its device record is removed. The host
  // itself is destroyed after this body.
  ~SellInfoTest() override {
    host.WaitForWorkers();
    Singleton::GetDeviceDataManager()->RemoveDeviceItem(L"dev");
  }

  // Returns without waiting, so a test can start several look-ups at once and collect them later
  // with Answers.
  void Ask(const std::wstring& deviceId = L"dev") {
    RequestDeviceSellInfoMsg request;
    request.deviceId = deviceId;
    request.serialNumber = L"C8QH";
    request.Send();
  }

  // The answers are posted, so they may reach the window after the worker
  // ended: wait for the expected ones, then briefly for one too many.
  std::vector<ResponseDeviceSellInfoMsg*> Answers(size_t expected) {
    // The expected number is the total since the host was built, not the number since the last
    // call. The order matters: waiting for the workers after the answers also ensures that a
    // report sent after the second answer has been received before a test reads Reports.
    EXPECT_TRUE(host.window.WaitForType<ResponseDeviceSellInfoMsg>(expected));
    EXPECT_TRUE(host.WaitForWorkers());
    EXPECT_FALSE(host.window.WaitForType<ResponseDeviceSellInfoMsg>(expected + 1,
                                                                     std::chrono::milliseconds(200)));
    return host.window.All<ResponseDeviceSellInfoMsg>();
  }

  // The report's POSTs to the device-record service.
  std::vector<LoopbackServer::Request> Reports() {
    // The record queries and the reports share one path, so the method tells them apart. Call this
    // after Answers, when the workers have ended.
    std::vector<LoopbackServer::Request> out;
    for (const auto& r : host.familyA.requests())
      if (r.method == "POST") out.push_back(r);
    return out;
  }

  ModuleHost host;
  // Shortens the pause before a second fetch to 20 ms, which keeps the tests with empty answers
  // quick.
  ScopedSetting fastRetry{L"Sell.RetryDelayMs", L"20"};
};

TEST_F(SellInfoTest, StartsOnlyForAReadyDeviceRecord) {
  // The record exists but its second value is 0, unlike the 1 of "dev"; "unknown" has no record at
  // all. Both must end without an answer and without a request to either service.
  Singleton::GetDeviceDataManager()->AddDeviceItem({L"busy", 0});
  Ask(L"busy");
  Ask(L"unknown");
  EXPECT_TRUE(Answers(0).empty());
  EXPECT_EQ(host.familyA.requestCount() + host.familyB.requestCount(), 0u);
  Singleton::GetDeviceDataManager()->RemoveDeviceItem(L"busy");

  host.familyA.Serve(kRecordPath, LoopbackServer::Reply::Page(200, Record("2016-05-20", "h")));
  Ask();
  ASSERT_TRUE(host.window.WaitForType<ResponseDeviceSellInfoMsg>(1));
  auto* answer = host.window.All<ResponseDeviceSellInfoMsg>()[0];
  EXPECT_EQ(answer->deviceId, L"dev");
  EXPECT_NE(answer->taskId, 0);
  EXPECT_EQ(answer->coverageEndDate.wYear, 2016);
  EXPECT_EQ(answer->coverageStartDate.wYear, 2015);
}

TEST_F(SellInfoTest, QueriesCarryTheCheckcodeAndTheFixedNet4) {
  host.familyA.Serve(kRecordPath, LoopbackServer::Reply::Page(200, Record("2016-05-20", "h")));
  host.familyB.Serve(kSitePath, LoopbackServer::Reply::Page(200, "nope"));
  Ask();
  Ask();
  ASSERT_EQ(Answers(2).size(), 2u);
  const auto records = host.familyA.requests();
  ASSERT_EQ(records.size(), 2u);
  // The checkcode is the MD5 of the serial number, the data type and a fixed tail, joined without
  // separators.
  const std::string checkcode = CStrOperation::GetMD5("C8QHxmlSn6Rw2Ke");
  const std::string prefix = "Action=getphonedevice&sn=C8QH&datatype=xml&checkcode=" + checkcode + "&now=";
  ASSERT_EQ(records[0].query.compare(0, prefix.size(), prefix), 0) << records[0].query;
  // What remains is the now value followed by "&lan=en", which is 7 characters long. Cutting those
  // off leaves the number, and stoll throws if it does not start with digits.
  const std::string rest = records[0].query.substr(prefix.size());
  EXPECT_EQ(rest.substr(rest.size() - 7), "&lan=en");
  EXPECT_GT(std::stoll(rest.substr(0, rest.size() - 7)), 1500000000LL);
  const auto site = host.familyB.requests();
  ASSERT_EQ(site.size(), 2u);
  for (const auto& r : site) EXPECT_EQ(r.target, "/Ajax/SNSearch/?sn=C8QH&net4=0.9635331779718399");
  EXPECT_TRUE(Reports().empty());  // the site's answer is no JSON object
}

TEST_F(SellInfoTest, SameSiteRecordButForCaseGivesNoSecondAnswer) {
  const std::string site = R"({"Repairs":"2018年05月20日"})";
  // The stored hash is the MD5 of the site's whole answer in upper case. The dates differ (2016
  // and 2018), so a missing second answer can come just from the hashes being taken as equal
  // regardless of case.
  std::string hash = CStrOperation::toUpper(CStrOperation::GetMD5(site));
  host.familyA.Serve(kRecordPath, LoopbackServer::Reply::Page(200, Record("2016-05-20", hash)));
  host.familyB.Serve(kSitePath, LoopbackServer::Reply::Page(200, site));
  Ask();
  EXPECT_EQ(Answers(1).size(), 1u);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(SellInfoTest, NewValidSiteRecordIsAnsweredThenReportedEncrypted) {
  const std::string site = R"({"Repairs":"2018年05月20日","Model":"x"})";
  host.familyB.Serve(kSitePath, LoopbackServer::Reply::Page(200, site));
  // Shared with the server's handler, which sets it on another thread; hence the atomic, and the
  // shared pointer that keeps it alive as long as the handler.
  auto secondFirst = std::make_shared<std::atomic<bool>>(false);
  host.familyA.Serve(kRecordPath, [this, secondFirst, site](const LoopbackServer::Request& r) {
    if (r.method != "POST")
      return LoopbackServer::Reply::Page(200, Record("2006年01月01日", "old"));
    // The second answer reaches the window before the report is sent.
    *secondFirst = host.window.WaitForType<ResponseDeviceSellInfoMsg>(2, std::chrono::seconds(2));
    return LoopbackServer::Reply::Page(200, "ok");
  });
  Ask();
  const auto answers = Answers(2);
  ASSERT_EQ(answers.size(), 2u);
  // The date was readable but is not valid, so the first answer goes out with zeros instead of
  // 2006.
  EXPECT_EQ(answers[0]->coverageEndDate.wYear, 0);  // 2006 is not valid
  EXPECT_EQ(answers[1]->coverageEndDate.wYear, 2018);
  EXPECT_EQ(answers[1]->coverageStartDate.wYear, 2017);
  EXPECT_EQ(answers[1]->coverageEndDate.wMonth, 5);
  EXPECT_EQ(answers[1]->coverageEndDate.wDay, 20);
  // Both answers belong to one look-up and carry its task number.
  EXPECT_EQ(answers[1]->taskId, answers[0]->taskId);
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(secondFirst->load());
  EXPECT_EQ(reports[0].query, "Action=AddPhoneDevice&lan=en");
  EXPECT_EQ(reports[0].body.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // The report holds the site's answer byte for byte, including the Model field that the dates do
  // not need.
  EXPECT_EQ(OpensslDecrypt(FromHex(reports[0].body), kReportKey), site);
}

TEST_F(SellInfoTest, EmptyAnswersAreFetchedOnceMore) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  host.familyA.Serve(kRecordPath, [calls](const LoopbackServer::Request&) {
    // The first call gives nothing and the second a usable record, so the dates checked below must
    // come from the repeated fetch. The counter is atomic because the handler runs on a server
    // thread.
    return LoopbackServer::Reply::Page(200, ++*calls == 1 ? "" : Record("已过期", "h"));
  });
  auto siteCalls = std::make_shared<std::atomic<int>>(0);
  host.familyB.Serve(kSitePath, [siteCalls](const LoopbackServer::Request&) {
    ++*siteCalls;
    return LoopbackServer::Reply::Page(200, "");
  });
  Ask();
  const auto answers = Answers(1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(calls->load(), 2);
  // The site is asked twice as well, and since both its answers are empty, no second message
  // follows.
  EXPECT_EQ(siteCalls->load(), 2);
  EXPECT_EQ(answers[0]->coverageEndDate.wYear, 999);
  EXPECT_EQ(answers[0]->coverageStartDate.wYear, 998);
}

TEST_F(SellInfoTest, SilentServicesStillGiveTheFirstAnswerWithZeroDates) {
  host.familyA.Serve(kRecordPath, LoopbackServer::Reply::Page(500, ""));
  // The site's text is broken JSON but not empty, so it gives no date and no report, while the
  // first answer is still sent.
  host.familyB.Serve(kSitePath, LoopbackServer::Reply::Page(200, "{\"Repairs\":"));
  Ask();
  const auto answers = Answers(1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]->coverageEndDate.wYear, 0);
  EXPECT_EQ(host.familyA.requestCount(), 2u);  // one retry
  EXPECT_TRUE(Reports().empty());
}

// The retry wait is held to 0..60,000 ms: "-1" retries at once instead of
// sleeping for weeks.
TEST_F(SellInfoTest, NegativeRetryDelayRetriesAtOnce) {
  ScopedSetting negative(L"Sell.RetryDelayMs", L"-1");
  host.familyA.Serve(kRecordPath, LoopbackServer::Reply::Page(200, ""));
  host.familyB.Serve(kSitePath, LoopbackServer::Reply::Page(200, ""));
  Ask();
  ASSERT_TRUE(host.WaitForWorkers(std::chrono::seconds(5)));
  EXPECT_EQ(host.familyA.requestCount(), 2u);
  EXPECT_EQ(host.familyB.requestCount(), 2u);
  EXPECT_EQ(Answers(1).size(), 1u);
}

// A stop request ends the retry wait and the run: no answer still to come
// is sent and nothing more is fetched.
TEST_F(SellInfoTest, StopRequestEndsTheRetryWait) {
  ScopedSetting huge(L"Sell.RetryDelayMs", L"99999999999999999999");
  host.familyA.Serve(kRecordPath, LoopbackServer::Reply::Page(200, ""));
  // No other worker runs: the launcher's task id is the next one.
  const int taskId = Singleton::GetThreadManager()->GetGUID() + 1;
  Ask();
  ASSERT_TRUE(host.familyA.waitForRequests(1, std::chrono::seconds(5)));
  EXPECT_FALSE(host.WaitForWorkers(std::chrono::milliseconds(100)));  // in its wait
  Singleton::GetThreadManager()->ExitThread("LoadSellInfoThread-" + std::to_string(taskId));
  ASSERT_TRUE(host.WaitForWorkers(std::chrono::seconds(5)));
  EXPECT_EQ(host.familyA.requestCount(), 1u);
  EXPECT_EQ(host.familyB.requestCount(), 0u);
  EXPECT_TRUE(Answers(0).empty());
}

}  // namespace
