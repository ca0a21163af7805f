/*
 * Tests message routing, delivery gates and detaching with small message and handler types of its
 * own. The center offers a message to the attached handlers of its type; the message casts the
 * handler back to its typed form and calls the function stored there, which each test replaces to
 * record or block. The center holds plain pointers to handlers that the tests own, so a handler
 * must be detached before it is destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <typeinfo>
#include <vector>

#include "framework/IHandler.h"
#include "framework/IMessage.h"
#include "framework/MessageCenter.h"
#include "support/Gate.h"

namespace {

using namespace std::chrono_literals;
using ostrel_test::Gate;

// A minimal message of our own: delivers to TestHandler<Msg>.
template <typename Msg>
class TestHandler;

// Msg is the class that derives from this one, which is what makes the static_cast valid. A
// handler for another message type fails the dynamic_cast and the call answers false.
template <typename Msg>
class TestMessage : public IMessage {
 public:
  bool Dispatch(IHandler* h) override {
    auto* t = dynamic_cast<TestHandler<Msg>*>(h);
    return t && t->onSend(static_cast<Msg*>(this));
  }
  bool DispatchGetData(IHandler* h) override {
    auto* t = dynamic_cast<TestHandler<Msg>*>(h);
    return t && t->onGetData(static_cast<Msg*>(this));
  }
  int PostTo(HWND) override { return 0; }
  void NotifyBegin(IHandler*) override {}
  void NotifyEnd(IHandler*) override {}
};

struct PingMsg : TestMessage<PingMsg> {
  int value = 0;
};
struct OtherMsg : TestMessage<OtherMsg> {};

template <typename Msg>
class TestHandler : public IHandler {
 public:
  // The center files handlers under this name, so it has to be the same typeid name that
  // HandlerCount is asked for.
  std::string GetType() override { return typeid(Msg).name(); }
  // Unless a test replaces them, a handler accepts every send and refuses every data request.
  std::function<bool(Msg*)> onSend = [](Msg*) { return true; };
  std::function<bool(Msg*)> onGetData = [](Msg*) { return false; };
};

TEST(MessageCenterTest, SendAndGetDataReachOnlyHandlersOfTheMessageType) {
  MessageCenter mc;
  TestHandler<PingMsg> a, b;
  TestHandler<OtherMsg> other;
  int sends = 0, otherSends = 0;
  // Answers false to show that a refusal doesn't end the round: b is still called, sends reaches 2
  // and the send as a whole is true.
  a.onSend = [&](PingMsg*) { ++sends; return false; };
  b.onSend = [&](PingMsg*) { ++sends; return true; };
  // Data comes back inside the message itself, so the sender reads the result from its own object.
  b.onGetData = [](PingMsg* m) { m->value = 9; return true; };
  other.onSend = [&](OtherMsg*) { ++otherSends; return true; };
  mc.Attach(&a);
  mc.Attach(&b);
  mc.Attach(&b);  // once only
  mc.Attach(&other);
  EXPECT_EQ(mc.HandlerCount(), 3u);
  EXPECT_EQ(mc.HandlerCount(typeid(PingMsg).name()), 2u);

  PingMsg ping;
  EXPECT_TRUE(mc.Send(&ping));
  EXPECT_EQ(sends, 2);
  EXPECT_EQ(otherSends, 0);
  EXPECT_TRUE(mc.GetData(&ping));
  EXPECT_EQ(ping.value, 9);

  mc.Detach(&b);
  EXPECT_FALSE(mc.Send(&ping));  // a alone answers false
  // Only b had replaced the data function; a still has the default that refuses.
  EXPECT_FALSE(mc.GetData(&ping));
  EXPECT_FALSE(mc.Send(nullptr));
  mc.Detach(&a);
  mc.Detach(&other);
  EXPECT_EQ(mc.HandlerCount(), 0u);
}

TEST(MessageCenterTest, GroupMsgHandlerListsMatchingHandlersInAttachOrder) {
  MessageCenter mc;
  TestHandler<PingMsg> a, b;
  TestHandler<OtherMsg> other;
  mc.Attach(&a);
  mc.Attach(&other);
  mc.Attach(&b);
  PingMsg ping;
  IHandler** list = nullptr;
  unsigned count = 99;
  mc.GroupMsgHandler(&ping, list, count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(list[0], &a);
  EXPECT_EQ(list[1], &b);
  // The list is allocated for the caller, who has to free it with delete[].
  delete[] list;

  mc.Detach(&a);
  mc.Detach(&b);
  mc.GroupMsgHandler(&ping, list, count);
  EXPECT_EQ(count, 0u);
  // With no match the pointer is set to null, replacing the freed address it held.
  EXPECT_EQ(list, nullptr);
  mc.Detach(&other);
}

// Handlers attached under a gate wait behind it, in their attach places;
// handlers attached by other threads meanwhile are offered at once; nested
// gates open their own handlers only.
TEST(MessageCenterTest, DeliveryGateHoldsBackWhatItsThreadAttached) {
  MessageCenter mc;
  TestHandler<PingMsg> before, outer, inner, elsewhere;
  std::vector<const char*> order;
  before.onSend = [&](PingMsg*) { order.push_back("before"); return true; };
  outer.onSend = [&](PingMsg*) { order.push_back("outer"); return true; };
  inner.onSend = [&](PingMsg*) { order.push_back("inner"); return true; };
  elsewhere.onSend = [&](PingMsg*) { order.push_back("elsewhere"); return true; };
  // What a thread other than the gate's holder sees.
  auto offered = [&] {
    // Runs on a new thread because a gate depends on who attached a handler. It returns the names
    // reached by a send and checks that GroupMsgHandler lists the same number. The join lets order
    // and seen be used without a lock.
    std::vector<const char*> seen;
    std::thread([&] {
      PingMsg ping;
      order.clear();
      mc.Send(&ping);
      seen = order;
      IHandler** list = nullptr;
      unsigned count = 0;
      mc.GroupMsgHandler(&ping, list, count);
      EXPECT_EQ(count, seen.size());
      delete[] list;
    }).join();
    return seen;
  };
  using Seen = std::vector<const char*>;

  mc.Attach(&before);
  {
    MessageCenter::DeliveryGate gateOuter(mc);
    mc.Attach(&outer);
    std::thread([&] { mc.Attach(&elsewhere); }).join();
    // The outer handler waits behind the gate, while the one attached by another thread under the
    // same gate is offered at once.
    EXPECT_EQ(offered(), (Seen{"before", "elsewhere"}));
    {
      MessageCenter::DeliveryGate gateInner(mc);
      mc.Attach(&inner);
      EXPECT_EQ(mc.HandlerCount(), 4u);  // attached, only not offered
      EXPECT_EQ(mc.HandlerCount(typeid(PingMsg).name()), 4u);
    }
    // Closing the inner gate's scope frees inner alone; outer still waits for its own gate.
    EXPECT_EQ(offered(), (Seen{"before", "elsewhere", "inner"}));
  }
  EXPECT_EQ(offered(), (Seen{"before", "outer", "elsewhere", "inner"}));  // attach order
  // A gate released on another thread opens what was attached under it.
  mc.Detach(&outer);
  // The returned value names this hold, which is how a different thread can release it below.
  const uint64_t held = mc.HoldDelivery();
  mc.Attach(&outer);
  EXPECT_EQ(offered().size(), 3u);
  std::thread([&] { mc.ReleaseDelivery(held); }).join();
  EXPECT_EQ(offered().size(), 4u);
  for (IHandler* h : std::initializer_list<IHandler*>{&before, &outer, &inner, &elsewhere}) mc.Detach(h);
}

TEST(MessageCenterTest, AttachAndDetachFromInsideADelivery) {
  MessageCenter mc;
  TestHandler<PingMsg> first, added;
  int addedCalls = 0;
  // Changes the handler list in the middle of a send, so the center must not hold its lock while
  // calling handlers, nor wait in Detach for the delivery that this very thread is making.
  first.onSend = [&](PingMsg*) {
    mc.Attach(&added);  // would deadlock if the lock were held
    mc.Detach(&first);  // itself, from its own delivery: must not wait for itself
    return true;
  };
  added.onSend = [&](PingMsg*) { ++addedCalls; return true; };
  mc.Attach(&first);
  PingMsg ping;
  EXPECT_TRUE(mc.Send(&ping));
  EXPECT_EQ(mc.HandlerCount(), 1u);
  EXPECT_TRUE(mc.Send(&ping));
  // Whether the first send also reaches a handler attached during it is left open; the second send
  // must reach it, hence at least one call.
  EXPECT_GE(addedCalls, 1);
  mc.Detach(&added);
}

TEST(MessageCenterTest, DetachWaitsForADeliveryUnderWayOnAnotherThread) {
  MessageCenter mc;
  TestHandler<PingMsg> slow;
  Gate entered, release;
  std::atomic<bool> inHandler{false};
  slow.onSend = [&](PingMsg*) {
    inHandler = true;
    entered.Open();
    release.Wait();
    inHandler = false;
    return true;
  };
  mc.Attach(&slow);
  std::thread sender([&] {
    PingMsg ping;
    mc.Send(&ping);
  });
  // The handler has to be inside its delivery before the detaching thread starts, or Detach would
  // have nothing to wait for.
  ASSERT_TRUE(entered.Wait());
  Gate detached;
  std::atomic<bool> handlerRanAfterDetach{false};
  std::thread detacher([&] {
    mc.Detach(&slow);
    // Read straight after Detach returns: a true value would mean it came back while the handler
    // was still running.
    handlerRanAfterDetach = inHandler.load();
    detached.Open();
  });
  // This wait is meant to time out, since the handler is still blocked on the release gate.
  EXPECT_FALSE(detached.Wait(100ms));  // still waiting for the delivery
  release.Open();
  EXPECT_TRUE(detached.Wait());
  sender.join();
  detacher.join();
  EXPECT_FALSE(handlerRanAfterDetach.load());
  PingMsg ping;
  EXPECT_FALSE(mc.Send(&ping));
}

TEST(MessageCenterTest, ConcurrentSendsWhileHandlersComeAndGo) {
  MessageCenter mc;
  TestHandler<PingMsg> stable;
  std::atomic<int> calls{0};
  stable.onSend = [&](PingMsg*) { ++calls; return true; };
  mc.Attach(&stable);
  std::atomic<bool> stop{false};
  std::vector<std::thread> senders;
  for (int i = 0; i < 4; ++i)
    senders.emplace_back([&] {
      PingMsg ping;
      while (!stop) mc.Send(&ping);
    });
  // The five-second limit keeps the loop below from running forever if no sender ever gets
  // through.
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (calls.load() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();  // senders are under way
  for (int i = 0; i < 200; ++i) {
    // The handler is destroyed at the end of each round while four threads keep sending, so the
    // loop depends on Detach waiting for deliveries already under way.
    auto h = std::make_unique<TestHandler<PingMsg>>();
    mc.Attach(h.get());
    mc.Detach(h.get());  // after this, no sender may touch *h
  }
  stop = true;
  for (auto& t : senders) t.join();
  EXPECT_GT(calls.load(), 0);
  mc.Detach(&stable);
}

}  // namespace
