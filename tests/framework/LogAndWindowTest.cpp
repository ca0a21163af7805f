/*
 * Checks that log lines reach the right file or none, and that the recording window keeps, hands
 * over and frees the messages it gets. Both tests change state shared by the process, the log's
 * folder and level and the main window handle, and undo it before they end. A message travels as a
 * raw pointer in LPARAM and belongs to the window once a send or post succeeds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/LogHelper.h"
#include "framework/Singleton.h"
#include "support/RecordingWindow.h"
#include "support/TempDir.h"
#include "win32/Window.h"

namespace {

using ostrel_test::RecordingWindow;
using ostrel_test::TempDir;

TEST(LogHelperTest, WritesByLevelToTheHostsFolderAndNowhereWithoutOne) {
  LogHelper* log = LogHelper::GetInstance();
  TempDir dir;
  log->SetFolder(L"");
  log->Write(1, L"lost %d", 1);
  log->SetFolder(dir.path());
  // Here %s takes wide text and %S narrow text, as in the Microsoft wide formats.
  log->Write(0, L"progress %s %S %d", L"\u4E2D", "n", 7);
  log->WriteDebug(L"debug text");
  LOGX::Write(L"white list");
  // At level 1, level 0 lines and debug lines are dropped while level 1 lines still get through.
  log->SetLevel(1);
  log->Write(0, L"dropped progress");
  log->WriteDebug(L"dropped debug");
  log->Write(1, L"failure %d", 2);
  log->SetLevel(0);
  // Detaches the shared log from the temporary folder before that folder goes away.
  log->SetFolder(L"");
  log->Write(1, L"lost again");

  std::string main = dir.read(LogHelper::kFileName);
  EXPECT_NE(main.find("progress \xE4\xB8\xAD n 7\n"), std::string::npos) << main;
  EXPECT_NE(main.find("debug text"), std::string::npos);
  EXPECT_NE(main.find("failure 2"), std::string::npos);
  EXPECT_EQ(main.find("dropped"), std::string::npos);
  // Covers the lines from before and after the folder was set: text written without a folder is
  // discarded, not kept for later.
  EXPECT_EQ(main.find("lost"), std::string::npos);
  EXPECT_EQ(main.find("white list"), std::string::npos);
  EXPECT_NE(dir.read(LogHelper::kLogxFileName).find("white list"), std::string::npos);
}

// A message type of the test's own, as the host's window receives them.
struct Note : IMessage {
  explicit Note(int v) : value(v) {}
  bool Dispatch(IHandler*) override { return false; }
  int PostTo(HWND) override { return 0; }
  bool DispatchGetData(IHandler*) override { return false; }
  void NotifyBegin(IHandler*) override {}
  void NotifyEnd(IHandler*) override {}
  int value;
};

TEST(RecordingWindowTest, RecordsOwnsAndFreesMessagesAlsoThoseQueuedAtDestruction) {
  auto window = std::make_unique<RecordingWindow>(true);
  EXPECT_EQ(Singleton::GetMainWnd(), window->hwnd());
  std::thread worker([&] {
    SendMessageW(Singleton::_hWnd, ostrel_test::kMsgGroupBegin, 0,
                 reinterpret_cast<LPARAM>(new Note(1)));
    PostMessageW(Singleton::_hWnd, ostrel_test::kMsgDeliver, 0,
                 reinterpret_cast<LPARAM>(new Note(2)));
    SendMessageW(Singleton::_hWnd, ostrel_test::kMsgGroupEnd, 0,
                 reinterpret_cast<LPARAM>(new Note(3)));
    PostMessageW(Singleton::_hWnd, WM_USER, 0, 0);  // not recorded
  });
  worker.join();
  // Posted messages may still be queued when the worker has ended, so the count is waited for.
  ASSERT_TRUE(window->WaitForCount(3));
  // These are the begin, deliver and end ids in the order the worker issued them: the posted
  // message keeps its place between the two sent ones.
  EXPECT_EQ(window->Ids(), (std::vector<UINT>{1123, 1124, 1122}));
  ASSERT_NE(window->As<Note>(1), nullptr);
  EXPECT_EQ(window->As<Note>(1)->value, 2);
  EXPECT_EQ(window->CountOf<Note>(), 3u);
  // Take hands the messages over to the caller and leaves the record empty.
  auto taken = window->Take();
  EXPECT_EQ(taken.size(), 3u);
  EXPECT_EQ(window->Count(), 0u);

  // Left in the queue when the window goes away: still freed (the sanitizer
  // build reports a leak otherwise).
  for (int i = 0; i < 50; ++i)
    ASSERT_TRUE(PostMessageW(window->hwnd(), ostrel_test::kMsgDeliver, 0,
                             reinterpret_cast<LPARAM>(new Note(i))));
  // Saved now because the window object can't be asked once it is destroyed; the stale handle is
  // needed for the failing post below.
  HWND old = window->hwnd();
  window.reset();
  EXPECT_EQ(Singleton::GetMainWnd(), nullptr);
  Note* late = new Note(0);
  EXPECT_EQ(PostMessageW(old, ostrel_test::kMsgDeliver, 0, reinterpret_cast<LPARAM>(late)), 0);
  delete late;  // the post failed: still ours
}

}  // namespace
