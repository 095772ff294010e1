// Plug-ins call the host services from inside any message: an instance
// removes itself or others, removes everything, places an instance or loads
// a guest inside its draw, a key, a click, a timer callback and a message
// sent to it. Nothing removed is reached afterwards, nothing placed
// meanwhile receives the message under way, and nothing is destroyed twice
// (the test libraries touch their own instance after each action, so the
// sanitizer sees any early free).
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "DemoFixtures.h"
#include "WinNumbers.h"
#include "support/DemoHarness.h"
#include "support/Scratch.h"

namespace {

using demotest::AddAction;
using demotest::ClearLog;
using demotest::Count;
using demotest::Log;

enum class Trigger { Draw, Key, Click, Timer, Send };

struct TriggerCase {
  const char* name;
  Trigger trigger;
  int32_t message;  // what the actor receives
  bool broadcast;   // every instance receives it
};

const TriggerCase Triggers[] = {
    {"draw", Trigger::Draw, DemoMsgDraw, true},         {"key", Trigger::Key, WM_KEYDOWN, true},
    {"click", Trigger::Click, WM_LBUTTONDOWN, true},    {"timer", Trigger::Timer, TestCallTimer, false},
    {"message", Trigger::Send, DemoMsgUser + 2, false},
};

struct ActionCase {
  const char* name;
  int32_t kind;
  std::string text;
  std::set<int32_t> removed;  // instance numbers the action removes
  int32_t placed;             // instances it adds to the list
};

const ActionCase Actions[] = {
    {"removes itself", ActRemoveSelf, "", {2}, 0},
    {"removes the first", ActRemoveNamed, "DEMONEW1", {1}, 0},
    {"removes the third", ActRemoveNamed, "DEMONEW3", {3}, 0},
    {"removes everything", ActRemoveAll, "", {1, 2, 3}, 0},
    {"places an instance", ActPutDemo, "", {}, 1},
    {"loads a guest", ActLoadGuest, "demorec.demoplug", {}, 1},
};

class Reentrancy : public testing::Test {
 protected:
  void SetUp() override {
    ClearLog();
    const std::string dir = tolvtest::ScratchDir("reentrancy");
    tolvtest::WriteBytes(dir + "/empty.skin", "");
    ASSERT_EQ(h->manager.LoadSkin((dir + "/empty.skin").c_str()), 1);
    ASSERT_EQ(h->manager.LoadDemo(0, "demonew.demoplug", nullptr), 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(h->manager.PutDemo(0, 0, 0, -1), i);
  }
  void TearDown() override { ClearLog(); }

  void Fire(Trigger trigger) {
    switch (trigger) {
      case Trigger::Draw:
        h->Frame();
        break;
      case Trigger::Key:
        h->Key('Q');
        break;
      case Trigger::Click:
        h->Click(5, 5);
        break;
      case Trigger::Timer:
        h->window.RunTimers(100);
        break;
      case Trigger::Send:
        h->manager.SendDemoMessage(h->manager.GetInstance(1)->Handle(), DemoMsgUser + 2, 0, 0);
        break;
    }
  }

  std::unique_ptr<tolvtest::DemoHarness> h = std::make_unique<tolvtest::DemoHarness>();
};

TEST_F(Reentrancy, ServicesCalledInsideEveryKindOfDispatch) {
  for (const TriggerCase& trigger : Triggers) {
    for (const ActionCase& action : Actions) {
      SCOPED_TRACE(std::string(trigger.name) + ", " + action.name);
      // One harness at a time: the fake window owns the clock and the keys.
      h.reset();
      h = std::make_unique<tolvtest::DemoHarness>();
      SetUp();
      if (trigger.trigger == Trigger::Timer) {
        // The second instance runs a timer (its context is the instance).
        AddAction(DemoMsgUser + 3, ActStartTimer, "demonew", 2, 100);
        h->manager.SendDemoMessage(h->manager.GetInstance(1)->Handle(), DemoMsgUser + 3, 0, 0);
      }
      AddAction(trigger.message, action.kind, "demonew", 2, 0, 50, 50, action.text, 1);
      const int32_t before = Log().count;
      Fire(trigger.trigger);
      // Where the second instance got the message that set it off.
      int32_t start = -1;
      for (int32_t i = before; i < Log().count && start < 0; ++i)
        if (Log().events[i].instance == 2 && Log().events[i].message == trigger.message) start = i;
      ASSERT_GE(start, 0);
      EXPECT_EQ(Count("demonew", -100 - action.kind), 1);
      for (int32_t id : {1, 2, 3}) {
        SCOPED_TRACE(id);
        std::vector<int32_t> after;
        for (int32_t i = start + 1; i < Log().count; ++i) {
          const TestDemoEvent& e = Log().events[i];
          // The handler's own log of what it does after the action is part
          // of the same message.
          const bool own = e.message <= -100 || e.message == TestCallKeyState;
          if (std::string(e.source) == "demonew" && e.instance == id && !own) after.push_back(e.message);
        }
        if (action.removed.count(id)) {
          // Only its destroy after the removal, once.
          EXPECT_EQ(after, (std::vector<int32_t>{WM_DESTROY, DemoMsgDestroy}));
        } else {
          for (int32_t message : after) EXPECT_NE(message, DemoMsgDestroy);
        }
      }
      EXPECT_EQ(h->manager.List().Count(), 3 - int32_t(action.removed.size()) + action.placed);
      if (trigger.broadcast) {
        // Nothing placed meanwhile receives the message under way.
        for (int32_t i = start + 1; i < Log().count; ++i) {
          const TestDemoEvent& e = Log().events[i];
          const bool added =
              (std::string(e.source) == "demonew" && e.instance > 3) || std::string(e.source) == "demorec";
          if (added) {
            EXPECT_NE(e.message, trigger.message) << e.source << " " << e.instance;
          }
        }
      }
      // Everything still placed keeps working.
      ClearLog();
      h->Frame();
      EXPECT_EQ(Count("", DemoMsgDraw), h->manager.List().Count());
      const int32_t remaining = h->manager.List().Count();
      h.reset();
      EXPECT_EQ(Count("demonew", DemoMsgDestroy) + Count("demorec", DemoMsgDestroy), remaining);
      EXPECT_FALSE(demotest::Loaded("demonew"));
      EXPECT_FALSE(demotest::Loaded("demorec"));
    }
  }
}

TEST_F(Reentrancy, AGuestThatReplacesItselfEndsAfterItsOwnDraw) {
  ASSERT_EQ(h->manager.LoadGuestDemo("demoold.demoplug"), 1);
  ASSERT_EQ(h->manager.LoadGuestDemo("demonew.demoplug"), 1);
  CDemoInstance* guest = h->manager.GuestInstance();
  ASSERT_NE(guest, nullptr);
  ClearLog();
  // The guest (instance 4 of its class) loads another guest in its draw,
  // then tries to load its own library again: that one's class would start
  // before the running class has ended, so it is refused.
  AddAction(DemoMsgDraw, ActLoadGuest, "demonew", 4, 0, 0, 0, "demorec.demoplug", 1);
  h->Frame();
  EXPECT_EQ(demotest::Events("demonew", -100 - ActLoadGuest)[0].a, 1);
  EXPECT_EQ(demotest::Messages("demonew").back(), DemoMsgStaticDestroy);
  EXPECT_TRUE(demotest::Loaded("demonew"));  // slot 0 still holds it
  ASSERT_NE(h->manager.GuestInstance(), nullptr);
  ClearLog();
  AddAction(DemoMsgDraw, ActLoadGuest, "demorec", 0, 0, 0, 0, "demorec.demoplug", 1);
  h->Frame();
  EXPECT_EQ(demotest::Events("demorec", -100 - ActLoadGuest)[0].a, 0);
  EXPECT_EQ(h->manager.GuestInstance(), nullptr);
  EXPECT_EQ(Count("demorec", DemoMsgStaticDestroy), 1);
  EXPECT_FALSE(demotest::Loaded("demorec"));
  EXPECT_FALSE(demotest::Loaded("demoold"));
}

TEST_F(Reentrancy, AHandleKeptAcrossItsRemovalReachesNothing) {
  AddAction(DemoMsgUser + 4, ActKeepHandle, "demonew", 1, 0, 0, 0, "DEMONEW3");
  AddAction(DemoMsgUser + 5, ActRemoveNamed, "demonew", 1, 0, 0, 0, "DEMONEW3");
  AddAction(DemoMsgUser + 6, ActSendStale, "demonew", 1);
  CDemoInstance* first = h->manager.GetInstance(0);
  for (int32_t message : {DemoMsgUser + 4, DemoMsgUser + 6, DemoMsgUser + 5})
    h->manager.SendDemoMessage(first->Handle(), message, 0, 0);
  h->manager.PutDemo(0, 0, 0, 2);  // a new instance at the same place
  h->manager.SendDemoMessage(first->Handle(), DemoMsgUser + 6, 0, 0);
  const auto sent = demotest::Events("demonew", -100 - ActSendStale);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].a, 3);  // DemoMsgUser with 1 + 2
  EXPECT_EQ(sent[1].a, 0);
}

}  // namespace
