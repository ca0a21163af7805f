// Messages and handlers on the message center's two roads, and the copies
// they hand to the host's main window.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <typeinfo>
#include <vector>

#include "core/BaseHandler.h"
#include "core/BaseMessage.h"
#include "core/GroupMessage.h"
#include "framework/MessageCenter.h"
#include "framework/Singleton.h"
#include "SampleKinds.h"
#include "support/RecordingWindow.h"
#include "win32/Window.h"

using ostrel_test::RecordingWindow;

namespace {

MessageCenter* Center() { return Singleton::GetMessageCenter(); }

TEST(MessageRoads, GetDataKindThroughSendIsAcceptedAndStartsNothing) {
  // Constructing a handler attaches it to the message center and destroying it detaches it, so
  // these tests have no registration step. A handler must stay in scope for as long as its test
  // sends.
  sample::GetDataHandler handler;
  sample::RequestMsg request;
  // True here means accepted, not answered: a handler for the type is attached, but it belongs to
  // the GetData road, so Send leaves both its seen list and the answer untouched.
  EXPECT_TRUE(Center()->Send(&request));
  EXPECT_TRUE(request.Send());
  EXPECT_TRUE(handler.seen.empty());
  EXPECT_TRUE(request.answer.empty());
}

TEST(MessageRoads, GetDataKindThroughGetDataIsAnsweredInPlace) {
  sample::GetDataHandler handler;
  sample::RequestMsg request;
  // The record count is read first and compared as a difference, so records left by earlier tests
  // don't matter. One answered request adds exactly one.
  const size_t recorded = Center()->RecordedCount();
  request.GetData();
  ASSERT_EQ(handler.seen.size(), 1u);
  EXPECT_EQ(handler.seen[0], &request);  // no copy on this road
  EXPECT_EQ(request.answer, L"filled");
  EXPECT_EQ(Center()->RecordedCount(), recorded + 1);
}

TEST(MessageRoads, SendKindThroughGetDataIsRefused) {
  sample::SendHandler<sample::NoticeMsg> handler;
  sample::NoticeMsg notice;
  // The reverse mismatch is reported differently: GetData returns false for a Send-road handler,
  // whereas Send returned true for a GetData-road one.
  EXPECT_FALSE(Center()->GetData(&notice));
  EXPECT_TRUE(handler.seen.empty());
  EXPECT_TRUE(notice.Send());
  ASSERT_EQ(handler.seen.size(), 1u);
  EXPECT_EQ(handler.seen[0], &notice);  // a synchronous handler borrows the sender's object
}

TEST(MessageDispatch, HandlerOfAnotherTypeIsRefusedWithoutRecord) {
  sample::SendHandler<sample::NoticeMsg> other;
  sample::RequestMsg request;
  const size_t recorded = Center()->RecordedCount();
  // The handler takes NoticeMsg and the message is a RequestMsg, so both dispatch calls stop
  // before Handle runs. A null handler gets the same answer, and none of the three refusals is
  // recorded.
  EXPECT_FALSE(request.Dispatch(&other));
  EXPECT_FALSE(request.DispatchGetData(&other));
  EXPECT_FALSE(request.Dispatch(nullptr));
  EXPECT_EQ(Center()->RecordedCount(), recorded);
  EXPECT_TRUE(other.seen.empty());

  // This handler matches the type but is built to return false. It does run, which is why the
  // count rises by one although Dispatch returns false, so false alone doesn't prove that nothing
  // was handled.
  sample::SendHandler<sample::NoticeMsg> refusing(false);
  sample::NoticeMsg notice;
  EXPECT_FALSE(notice.Dispatch(&refusing));  // the handler's own answer comes back
  EXPECT_EQ(Center()->RecordedCount(), recorded + 1);
}

TEST(MessageDispatch, AsynchronousHandlerOwnsADeepCopy) {
  sample::SendHandler<sample::NoticeMsg> handler;
  // This must be set before the send. SendHandler::Handle reads the same flag to decide whether to
  // take ownership, so a mismatch would either leak the copy or free the sender's stack object.
  handler.SetAsync(true);
  sample::NoticeMsg notice;
  notice.text = L"abc";
  notice.values = {1, 2, 3};
  notice.taskId = 11;
  notice.auxInt1 = 12;
  notice.auxInt2 = 13;
  notice.auxText = L"aux";
  notice.flag = true;

  EXPECT_TRUE(notice.Send());
  ASSERT_EQ(handler.seen.size(), 1u);
  const sample::NoticeMsg* copy = handler.seen[0];
  EXPECT_NE(copy, &notice);
  EXPECT_EQ(copy->text, L"abc");
  // Own fields and base fields alike must arrive in the copy, including taskId. A grouped message
  // behaves differently: its copy starts with taskId 0.
  EXPECT_EQ(copy->values, notice.values);
  EXPECT_EQ(copy->taskId, 11);
  EXPECT_EQ(copy->auxInt1, 12);
  EXPECT_EQ(copy->auxInt2, 13);
  EXPECT_EQ(copy->auxText, L"aux");
  EXPECT_TRUE(copy->flag);

  // The handler owns its copy; changing it leaves the sender's alone.
  auto* mine = const_cast<sample::NoticeMsg*>(copy);
  mine->text = L"changed";
  mine->values.clear();
  EXPECT_EQ(notice.text, L"abc");
  EXPECT_EQ(notice.values, (std::vector<int>{1, 2, 3}));
}

TEST(MessageDispatch, NotifyBeginAndEndReachOnlyHandlersOfTheType) {
  sample::SendHandler<sample::NoticeMsg> handler;
  sample::SendHandler<sample::RequestMsg> other;
  sample::NoticeMsg notice;
  const size_t recorded = Center()->RecordedCount();
  notice.NotifyBegin(&handler);
  notice.NotifyEnd(&handler);
  // The RequestMsg handler and the null pointer are ignored without a crash. Begin and end notices
  // never call Handle and leave the record count as it was.
  notice.NotifyBegin(&other);
  notice.NotifyEnd(&other);
  notice.NotifyBegin(nullptr);
  EXPECT_EQ(handler.begins, std::vector<const sample::NoticeMsg*>{&notice});
  EXPECT_EQ(handler.ends, std::vector<const sample::NoticeMsg*>{&notice});
  EXPECT_TRUE(other.begins.empty());
  EXPECT_TRUE(other.ends.empty());
  EXPECT_TRUE(handler.seen.empty());
  EXPECT_EQ(Center()->RecordedCount(), recorded);
}

TEST(MessageText, ToStringIsTheDefaultText) {
  const std::wstring expected = L"Please override ToString() to record message data";
  sample::NoticeMsg notice;
  sample::GroupMsg group;
  EXPECT_EQ(notice.ToString(), expected);
  EXPECT_EQ(group.ToString(), expected);
  // This measures the literal above rather than the messages, so an edit made to both the default
  // text and the expectation still fails unless the length stays 49.
  EXPECT_EQ(expected.size(), 49u);
}

TEST(HandlerType, SameForOneMessageTypeDifferentForTwo) {
  sample::SendHandler<sample::NoticeMsg> a;
  sample::SendHandler<sample::NoticeMsg> b;
  sample::GetDataHandler c;
  EXPECT_EQ(a.GetType(), b.GetType());
  // The handler's type is the typeid name of its message type, the same string HandlerCount takes
  // as its key. It doesn't depend on the handler's own class.
  EXPECT_EQ(a.GetType(), typeid(sample::NoticeMsg).name());
  EXPECT_NE(a.GetType(), c.GetType());
  EXPECT_EQ(c.GetType(), typeid(sample::RequestMsg).name());
}

TEST(HandlerLifetime, AttachedWhileAliveDetachedWhenDestroyed) {
  const std::string type = typeid(sample::NoticeMsg).name();
  // Only the difference is checked: before + 1 inside the block, and before again once the closing
  // brace has destroyed the handler.
  const size_t before = Center()->HandlerCount(type);
  {
    sample::SendHandler<sample::NoticeMsg> handler;
    EXPECT_EQ(Center()->HandlerCount(type), before + 1);
    EXPECT_FALSE(handler.Available());  // most-derived handlers start unavailable
  }
  EXPECT_EQ(Center()->HandlerCount(type), before);
  sample::NoticeMsg notice;
  EXPECT_FALSE(notice.Send());  // nobody left to take it
}

// --- grouped answers -------------------------------------------------------

class GroupDispatch : public ::testing::Test {
 protected:
  // The fixture's members are already built here, so first and second are attached when the center
  // fills the group's handler array and count. The fatal assertion keeps a test body from running
  // with a wrong list, for example if another GroupMsg handler were still alive.
  void SetUp() override {
    Center()->GroupMsgHandler(&group, group.handlers, group.handlerCount);
    ASSERT_EQ(group.handlerCount, 2u);
  }
  // Both handlers are declared before the group, so the group, which holds pointers to them, is
  // destroyed first.
  sample::SendHandler<sample::GroupMsg> first;
  sample::SendHandler<sample::GroupMsg> second;
  sample::GroupMsg group;
};

TEST_F(GroupDispatch, OnlyAListedHandlerGetsTheMessage) {
  sample::SendHandler<sample::GroupMsg> unlisted;  // attached after the list was made
  sample::GroupMsg empty;
  const size_t recorded = Center()->RecordedCount();

  EXPECT_FALSE(group.Dispatch(nullptr));
  // The empty group has no list, so even an attached handler of the right type is refused.
  EXPECT_FALSE(empty.Dispatch(&first));
  EXPECT_FALSE(group.Dispatch(&unlisted));
  // Dispatch serves just the handler it is given. The first handler is listed too, but it receives
  // nothing from this call.
  EXPECT_TRUE(group.Dispatch(&second));

  EXPECT_TRUE(first.seen.empty());
  EXPECT_TRUE(unlisted.seen.empty());
  EXPECT_EQ(second.seen, std::vector<const sample::GroupMsg*>{&group});
  EXPECT_EQ(Center()->RecordedCount(), recorded);  // no RecordHandle, no copy
}

// The message center offers the group to every handler of its type; only the
// listed ones take it, each once.
TEST_F(GroupDispatch, ThroughTheMessageCenterOnlyListedHandlersTakeIt) {
  sample::SendHandler<sample::GroupMsg> unlisted;
  // Three handlers are attached but the group lists two, because its list was taken in SetUp
  // before the third existed. Send therefore succeeds while one attached handler stays empty.
  EXPECT_EQ(Center()->HandlerCount(typeid(sample::GroupMsg).name()), 3u);
  EXPECT_TRUE(group.Send());
  EXPECT_EQ(first.seen, std::vector<const sample::GroupMsg*>{&group});
  EXPECT_EQ(second.seen, std::vector<const sample::GroupMsg*>{&group});
  EXPECT_TRUE(unlisted.seen.empty());

  sample::GroupMsg noList;  // BeginGroup never ran: nobody takes it
  EXPECT_FALSE(noList.Send());
  EXPECT_EQ(first.seen.size(), 1u);
  EXPECT_TRUE(unlisted.seen.empty());
}

TEST_F(GroupDispatch, ACopyOwnsItsOwnArray) {
  group.flag = true;
  // These two base fields are set so that their loss in the copy shows up. An id that must survive
  // copying belongs in a field of the message's own, as with groupTaskId, which arrives as 77.
  group.taskId = 5;
  group.auxText = L"aux";
  group.groupTaskId = 77;
  group.item = L"last";

  auto* copy = new sample::GroupMsg(group);
  ASSERT_EQ(copy->handlerCount, group.handlerCount);
  EXPECT_NE(copy->handlers, group.handlers);
  // The array is duplicated but the handlers are not: both arrays point at the same handler
  // objects, so a copy must not outlive them.
  for (unsigned i = 0; i < group.handlerCount; ++i) EXPECT_EQ(copy->handlers[i], group.handlers[i]);
  EXPECT_TRUE(copy->flag);
  EXPECT_EQ(copy->taskId, 0);  // a fresh base part
  EXPECT_TRUE(copy->auxText.empty());
  EXPECT_EQ(copy->groupTaskId, 77);
  EXPECT_EQ(copy->item, L"last");
  delete copy;

  // The source's list survived the copy's destruction.
  EXPECT_TRUE(group.Dispatch(&first));

  // Assignment frees the old list before it takes the other one.
  sample::GroupMsg other;
  Center()->GroupMsgHandler(&other, other.handlers, other.handlerCount);
  other = group;
  EXPECT_NE(other.handlers, group.handlers);
  EXPECT_EQ(other.handlerCount, 2u);
  // Self-assignment must keep the list. Since the old array is freed before the other is taken, an
  // unguarded assignment would read the array it had just freed. The dispatch below shows that the
  // entries are still usable.
  const sample::GroupMsg& self = other;
  other = self;
  EXPECT_EQ(other.handlerCount, 2u);
  EXPECT_TRUE(other.Dispatch(&second));
}

// --- window messages -------------------------------------------------------

class WindowDelivery : public ::testing::Test {
 protected:
  // Messages sent to the main window are expected here too, so this one window counts both the
  // direct and the main-window deliveries.
  RecordingWindow window{true};
};

TEST_F(WindowDelivery, PostToHandsTheWindowACopy) {
  sample::NoticeMsg notice;
  notice.text = L"posted";
  notice.flag = true;
  EXPECT_NE(notice.PostTo(window.hwnd()), 0);
  EXPECT_NE(notice.PostToMainWindow(), 0);
  // A post returns before the window has handled it, so the test has to wait for both copies
  // before looking at them. The send test below needs no such wait.
  ASSERT_TRUE(window.WaitForCount(ostrel_test::kMsgDeliver, 2));
  for (size_t i = 0; i < 2; ++i) {
    auto* copy = window.As<sample::NoticeMsg>(i);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &notice);
    EXPECT_EQ(copy->text, L"posted");
    EXPECT_TRUE(copy->flag);
  }
}

TEST_F(WindowDelivery, SendToWaitsForTheWindowAndReturnsItsResult) {
  // The result has to be set before the send, because the value the window procedure returns, 42
  // here, is what SendTo hands back.
  window.SetResult(42);
  sample::NoticeMsg notice;
  notice.text = L"sent";
  EXPECT_EQ(notice.SendTo(window.hwnd()), 42);
  ASSERT_EQ(window.Count(ostrel_test::kMsgDeliver), 1u);  // already there: the send waited
  EXPECT_EQ(window.As<sample::NoticeMsg>(0)->text, L"sent");
  EXPECT_EQ(notice.SendToMainWindow(), 42);
  EXPECT_EQ(window.Count(ostrel_test::kMsgDeliver), 2u);
}

// Copies that no window can take are freed by the sender (the leak checker
// of the sanitizer build would report them otherwise).
TEST_F(WindowDelivery, CopiesNoWindowTakesAreFreed) {
  sample::NoticeMsg notice;
  notice.values.assign(100, 7);
  EXPECT_EQ(notice.PostTo(nullptr), 0);
  EXPECT_EQ(notice.SendTo(nullptr), 0);
  // A second window supplies a handle that was once valid. After DestroyWindow it must behave like
  // null: zero comes back from posting, sending and ending a group.
  RecordingWindow gone;
  const HWND stale = gone.hwnd();
  DestroyWindow(stale);
  EXPECT_EQ(notice.PostTo(stale), 0);
  EXPECT_EQ(notice.SendTo(stale), 0);
  sample::GroupMsg group;
  EXPECT_EQ(EndGroup(stale, group), 0);
  EXPECT_EQ(window.Count(), 0u);
}

// Copies made and destroyed, to see that none is lost.
struct CountedMsg : BaseMessage<CountedMsg> {
  // The counter is atomic because three sender threads change it at the same time.
  static inline std::atomic<int> alive{0};
  CountedMsg() { ++alive; }
  // Copies have to be counted here as well. A generated copy constructor would skip the increment
  // while the destructor still decremented, and the total would go negative.
  CountedMsg(const CountedMsg& other) : BaseMessage<CountedMsg>(other) { ++alive; }
  ~CountedMsg() override { --alive; }
};

// Windows closing while workers send to them: every copy reached a procedure
// (which freed it) or was freed by the sender.
TEST(WindowRace, SendsToAClosingWindowLoseNoCopy) {
  // Each round makes up to 150 sends, three threads with 50 each. Repeating it lets the window's
  // destruction fall at different points among them.
  for (int round = 0; round < 50; ++round) {
    HWND w = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM copy) -> LRESULT {
      delete reinterpret_cast<IMessage*>(copy);
      return 1;
    });
    ASSERT_NE(w, nullptr);
    // The gate holds the senders back until all three threads exist, so that their sends overlap
    // with the destruction below.
    std::atomic<bool> go{false};
    std::vector<std::thread> senders;
    for (int t = 0; t < 3; ++t)
      senders.emplace_back([&] {
        CountedMsg m;
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 50; ++i) m.SendTo(w);
      });
    go.store(true);
    std::this_thread::yield();
    DestroyWindow(w);
    // Joining must come before the count is read: each thread's own message lives until its
    // function ends, and unfinished sends may still hold copies.
    for (auto& t : senders) t.join();
    EXPECT_EQ(CountedMsg::alive.load(), 0) << "round " << round;
  }
}

TEST_F(WindowDelivery, GroupedAnswerCarriesTheListInEveryCopy) {
  sample::SendHandler<sample::GroupMsg> first;
  sample::SendHandler<sample::GroupMsg> second;
  sample::GroupMsg answer;
  answer.groupTaskId = 9;
  // BeginGroup builds the handler list and also sends the window a copy of the answer as it
  // stands. The task id must therefore be set first, and the item in that first copy is still
  // empty.
  answer.BeginGroup();
  ASSERT_EQ(answer.handlerCount, 2u);
  for (const wchar_t* item : {L"one", L"two"}) {
    answer.item = item;
    answer.SendTo(Singleton::_hWnd.load());
  }
  EndGroup(Singleton::_hWnd.load(), answer);

  EXPECT_EQ(window.Ids(), (std::vector<UINT>{ostrel_test::kMsgGroupBegin, ostrel_test::kMsgDeliver,
                                             ostrel_test::kMsgDeliver, ostrel_test::kMsgGroupEnd}));
  // Each copy is a snapshot taken when it was sent: begin has no item, the two deliveries have
  // their own, and the end message repeats "two" because the answer still holds it.
  const std::vector<std::wstring> items = {L"", L"one", L"two", L"two"};
  for (size_t i = 0; i < 4; ++i) {
    auto* copy = window.As<sample::GroupMsg>(i);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->groupTaskId, 9);
    EXPECT_EQ(copy->item, items[i]);
    ASSERT_EQ(copy->handlerCount, 2u);
    EXPECT_NE(copy->handlers, answer.handlers);
    // The list keeps the order in which the handlers were attached. The casts give the base
    // pointers that the array stores.
    EXPECT_EQ(copy->handlers[0], static_cast<IHandler*>(&first));
    EXPECT_EQ(copy->handlers[1], static_cast<IHandler*>(&second));
  }

  // A second BeginGroup replaces the list (the first one is freed).
  sample::SendHandler<sample::GroupMsg> third;
  // The third handler was attached after the first list was made, so it is included only when the
  // list is built again, and the count goes from 2 to 3.
  answer.BeginGroup();
  EXPECT_EQ(answer.handlerCount, 3u);
}

}  // namespace
