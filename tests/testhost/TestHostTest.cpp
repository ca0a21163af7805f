// The test host's own pieces, as feature tests rely on them: the host-side
// handlers on both roads of the message center, and a configuration that
// keeps every file a feature writes below the host's temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "core/BaseMessage.h"
#include "framework/CConfig.h"
#include "support/HostAnswer.h"
#include "support/ModuleHost.h"
#include "support/RecordingHandler.h"
#include "win32/Settings.h"

using ostrel_test::HostAnswer;
using ostrel_test::ModuleHost;
using ostrel_test::RecordingHandler;

namespace {

// Carries a text that a handler can change in place or record, so a test can see who handled it.
class PingMsg : public BaseMessage<PingMsg> {
 public:
  std::wstring text;
};

// A second type with no content, used to show that delivery goes by message type.
class OtherMsg : public BaseMessage<OtherMsg> {};

TEST(HostAnswerTest, FillsTheQueryInPlaceAndCountsWhileAttached) {
  PingMsg query;
  {
    // Appends instead of assigning, so a second run would show as " answered answered".
    HostAnswer<PingMsg> host([](PingMsg& m) { m.text += L" answered"; });
    query.text = L"asked";
    query.GetData();
    EXPECT_EQ(query.text, L"asked answered");
    // The other road and other types do not reach it.
    query.Send();
    OtherMsg other;
    other.GetData();
    // Only the GetData call on a PingMsg counted; the Send and the OtherMsg query did not.
    EXPECT_EQ(host.calls(), 1);
  }
  // The host object went out of scope above, which detached its handler, so the text must stay as
  // it was.
  query.GetData();
  EXPECT_EQ(query.text, L"asked answered") << "a detached answer still ran";
}

TEST(RecordingHandlerTest, KeepsWhatTheCenterDeliversOnBothModes) {
  for (bool async : {false, true}) {
    SCOPED_TRACE(async ? "async" : "sync");
    // A new handler for each mode, so the count starts again from zero.
    RecordingHandler<PingMsg> handler(async);
    std::thread sender([] {
      for (const wchar_t* t : {L"one", L"two"}) {
        PingMsg m;
        m.text = t;
        m.taskId = 7;
        m.Send();
      }
    });
    // The messages are sent from another thread, so both must have arrived before At() is read.
    ASSERT_TRUE(handler.WaitForCount(2));
    sender.join();
    EXPECT_EQ(handler.At(0).text, L"one");
    EXPECT_EQ(handler.At(1).text, L"two");
    EXPECT_EQ(handler.At(1).taskId, 7);
    OtherMsg other;
    other.Send();
    PingMsg viaGetData;
    viaGetData.GetData();
    // Still two: neither a sent message of another type nor a PingMsg that goes through GetData is
    // recorded.
    EXPECT_EQ(handler.Count(), 2u);
  }
}

TEST(ModuleHostTest, EveryConfiguredFolderAndPathIsTheHostsOwn) {
  // Created before the configuration is read, because the paths checked below must lie under this
  // host's folder.
  ModuleHost host;
  const std::wstring root = host.data.path();
  CConfig* c = CConfig::GetInstance();
  const std::wstring folders[] = {c->cacheDir,      c->dataDir,     c->whiteListDir,
                                  c->appIconRootDir, c->toolIconDir, c->iconDir,
                                  c->phoneImageDir};
  const std::wstring files[] = {c->clientExePath,  c->mainIniPath,        c->deviceIniPath,
                                c->toolsIniPath,   c->distributorIniPath, c->toolsCachePath};
  for (const std::wstring& f : folders) {
    SCOPED_TRACE(CCodeOperation::UnicodeToUTF_8(f));
    // The size check rules out the root itself, so each folder has to be a place below it.
    EXPECT_TRUE(f.starts_with(root) && f.size() > root.size());
    EXPECT_TRUE(f.ends_with(L"/"));
    EXPECT_TRUE(std::filesystem::is_directory(CCodeOperation::UnicodeToUTF_8(f)));
  }
  // Files only need the right location; unlike the folders, they are not required to exist yet.
  for (const std::wstring& f : files) {
    SCOPED_TRACE(CCodeOperation::UnicodeToUTF_8(f));
    EXPECT_TRUE(f.starts_with(root) && f.size() > root.size());
  }
  EXPECT_EQ(std::wstring(c->projectId), ModuleHost::kProjectId);
  EXPECT_EQ(ostrel_platform::GetSetting(L"Client.Version", L""), ModuleHost::kClientVersion);
}

}  // namespace
