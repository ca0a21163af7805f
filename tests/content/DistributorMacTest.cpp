// Distributor marking through the test host: Send in, no answer; the keyed
// store and the distributor INI are read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/CFileOperation.h"
#include "content/DistributorMacMsg.h"
#include "framework/CConfig.h"
#include "framework/ReadWriteConfig.h"
#include "support/ModuleHost.h"
#include "support/NetStreamWriter.h"
#include "support/ScopedSetting.h"

using ostrel_test::LoopbackServer;
using ostrel_test::ModuleHost;
using ostrel_test::NetStreamWriter;
using ostrel_test::ScopedSetting;

namespace {

constexpr char kPath[] = "/protocol/GetDistributorMac";

// Lays out an answer as the status, then a structure holding one int; the default status 1 is the
// one accepted in the table.
std::string Marking(int value, int status = 1) {
  NetStreamWriter w;
  w.Int(status).BeginStruct().Int(value).EndStruct();
  return w.bytes();
}

class DistributorMacTest : public ::testing::Test {
 protected:
  // Entries 1 and 50 are bystanders on either side of entry 45, there to show that the marking
  // leaves them alone.
  DistributorMacTest() {
    store_->SetFilePath(host.data.file(std::wstring(L"store.ini")));
    int error = 0;
    store_->WriteIni(1, {{1, L"one"}, {45, L"1"}, {50, L"fifty"}}, error);
  }
  // The store is a singleton that outlives the fixture, so it must not keep pointing into this
  // host's folder.
  ~DistributorMacTest() override { store_->SetFilePath(L""); }

  std::wstring IsMac() const {
    return CFileOperation::GetIniFileValue(CConfig::GetInstance()->distributorIniPath,
                                           L"DistributorMac", L"IsMac");
  }

  ModuleHost host;
  // Given in lower case so that the query can show the conversion to upper case, with each dash
  // escaped as %2D.
  ScopedSetting mac{L"System.MacAddress", L"0a-1b-2c-3d-4e-5f"};
  ReadWriteConfig* store_ = ReadWriteConfig::GetInstance();
};

TEST_F(DistributorMacTest, AnswerTable) {
  NetStreamWriter noInt;
  noInt.Int(1).BeginStruct().Byte(1).EndStruct();
  NetStreamWriter length4;
  length4.Int(1).EmptyStruct();
  struct Case {
    const char* name;
    std::string answer;
    const wchar_t* entry45;
    const wchar_t* isMac;  // "": not written
  };
  // Entry 45 is the reverse of IsMac: value 1 stores "0" and "1", while 0, 2 or a missing int
  // stores "1" and "0". A refused answer leaves the seeded "1" in entry 45, just as value 0 does,
  // so only the absent IsMac tells the two apart.
  const std::vector<Case> cases = {
      {"value 1", Marking(1), L"0", L"1"},
      {"value 0", Marking(0), L"1", L"0"},
      {"value 2", Marking(2), L"1", L"0"},
      {"no int in the structure", noInt.bytes(), L"1", L"0"},
      {"status 0", Marking(1, 0), L"1", L""},
      {"empty", "", L"1", L""},
      {"wrong total", Marking(1) + "zz", L"1", L""},
      {"structure of length 4", length4.bytes(), L"1", L""},
      {"500 page", "<html>error</html>", L"1", L""},
      {"stall", "stall", L"1", L""},
  };
  ScopedSetting receive(L"WinInet.ReceiveTimeoutMs", L"300");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int error = 0;
    // Puts entry 45 back to "1", since an earlier row may have changed it.
    store_->WriteIni(1, {{45, L"1"}}, error);
    std::filesystem::remove(
        CFileOperation::ToNativePath(CConfig::GetInstance()->distributorIniPath));
    LoopbackServer::Reply reply = LoopbackServer::Reply::Page(200, c.answer);
    // The word is a marker and is not sent. The server starts a valid Marking(1) and goes silent
    // after 6 bytes, past the 300 ms receive limit.
    if (c.answer == "stall") {
      reply = LoopbackServer::Reply::Page(200, Marking(1));
      reply.fault = LoopbackServer::Fault::Stall;
      reply.faultAfter = 6;
      reply.stallLimit = std::chrono::milliseconds(3000);
    }
    host.familyA.Serve(kPath, reply);
    host.familyA.clearRequests();
    RequestDistributorMacMsg request;
    request.Send();
    ASSERT_TRUE(host.WaitForWorkers());
    auto requests = host.familyA.requests();
    // One request per Send, also after a refused answer or a stall: there is no retry.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, "&mac=0A%2D1B%2D2C%2D3D%2D4E%2D5F");
    EXPECT_EQ(store_->ReadIni(1, 45), c.entry45);
    EXPECT_EQ(store_->ReadIni(1, 1), L"one");
    EXPECT_EQ(store_->ReadIni(1, 50), L"fifty");
    EXPECT_EQ(IsMac(), c.isMac);
    EXPECT_EQ(host.window.Count(), 0u);
  }
}

// Another writer's change made while the answer was on its way survives.
TEST_F(DistributorMacTest, OnlyEntry45IsWrittenBack) {
  LoopbackServer::Reply slow = LoopbackServer::Reply::Page(200, Marking(1));
  slow.delay = std::chrono::milliseconds(300);
  host.familyA.Serve(kPath, slow);
  RequestDistributorMacMsg request;
  request.Send();
  // Once the request has arrived the worker is waiting for its answer, and the 300 ms delay leaves
  // room for the change below.
  ASSERT_TRUE(host.familyA.waitForRequests(1, std::chrono::seconds(5)));
  int error = 0;
  store_->WriteIni(1, {{50, L"changed"}}, error);
  ASSERT_TRUE(host.WaitForWorkers());
  EXPECT_EQ(store_->ReadIni(1, 45), L"0");
  // A worker that wrote back all the entries it had read earlier would restore "fifty" here.
  EXPECT_EQ(store_->ReadIni(1, 50), L"changed");
}

}  // namespace
