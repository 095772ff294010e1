// One slot's class across a real library boundary: both record forms, the
// export that takes precedence, the refusals with their class end, the
// parameters of a new instance, and the release of every library.
#include <gtest/gtest.h>

#include <memory>

#include "DemoFixtures.h"
#include "WinNumbers.h"
#include "engine/sequencer/Voice.h"
#include "player/demo/DemoBinding.h"
#include "player/demo/DemoInstance.h"
#include "player/demo/DemoPlugin.h"
#include "player/demo/HostServices.h"

namespace {

using demotest::AddAction;
using demotest::ClearLog;
using demotest::Count;
using demotest::Fixture;
using demotest::Loaded;
using demotest::Messages;
using demotest::Override;

// Clearing the log before and after each test keeps every Count, Messages and Events check limited
// to the calls that test caused, since the log outlives each fixture library.
class DemoPluginTest : public testing::Test {
 protected:
  void SetUp() override { ClearLog(); }
  void TearDown() override { ClearLog(); }
};

TEST_F(DemoPluginTest, CurrentFormGoesThroughTheExportedProcedure) {
  {
    // The inner block ends this plugin before the second one is loaded, so the two libraries are
    // never held at once.
    CDemoPlugin plugin;
    char argument[] = "the argument";
    ASSERT_EQ(plugin.Load(Fixture("demonew").c_str(), argument), 1);
    EXPECT_EQ(plugin.valid, 1);
    EXPECT_EQ(plugin.oldForm, 0);
    EXPECT_STREQ(plugin.name, "DEMONEW");
    EXPECT_STREQ(demotest::Log().argument, "the argument");
    // The record names a procedure too; the export wins.
    EXPECT_EQ(Count("", TestCallWrongProc), 0);
    // The order matters: the record is read first, the callback table is handed over before the
    // class starts, and the name is asked only after a successful class start.
    EXPECT_EQ(Messages("demonew"), (std::vector<int32_t>{TestCallGetInfo, DemoMsgSetCallBack,
                                                         DemoMsgStaticCreate, DemoMsgGetName}));
    EXPECT_EQ(demotest::Events("demonew", DemoMsgSetCallBack)[0].a,
              reinterpret_cast<intptr_t>(&HostCallBacks()));
    EXPECT_TRUE(Loaded("demonew"));
    // The log the library writes, through its own export.
    auto get = reinterpret_cast<TestDemoGetLogFn>(dlsym(plugin.library, "TestDemoGetLog"));
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get(), &demotest::Log());
    // Unloading sends the class end as the last message, then clears both valid and the library
    // handle.
    plugin.Unload();
    EXPECT_EQ(Messages("demonew").back(), DemoMsgStaticDestroy);
    EXPECT_EQ(plugin.valid, 0);
    EXPECT_EQ(plugin.library, nullptr);
    EXPECT_FALSE(Loaded("demonew"));
  }
  // Without the export the record's procedure serves.
  CDemoPlugin plugin;
  // A null argument reaches the class start as null, which the fixture records as argumentGiven 0.
  ASSERT_EQ(plugin.Load(Fixture("demorec").c_str(), nullptr), 1);
  EXPECT_STREQ(plugin.name, "DEMOREC");
  EXPECT_EQ(demotest::Log().argumentGiven, 0);
  plugin.Unload();
  EXPECT_FALSE(Loaded("demorec"));
}

TEST_F(DemoPluginTest, OlderFormWorksThroughItsSevenExports) {
  CDemoPlugin plugin;
  // The argument is dropped here: the older class start export takes none, so no
  // DemoMsgStaticCreate is logged.
  ASSERT_EQ(plugin.Load(Fixture("demoold").c_str(), "ignored"), 1);
  EXPECT_EQ(plugin.oldForm, 1);
  // The older record is turned into the current layout: its size reads DemoInfoSize, and
  // messageProc and next stay null.
  EXPECT_EQ(plugin.info.size, DemoInfoSize);
  EXPECT_EQ(plugin.info.kind, 257);
  EXPECT_STREQ(plugin.info.title, "old form");
  EXPECT_EQ(plugin.info.width, 32);
  EXPECT_EQ(plugin.info.height, 16);
  EXPECT_EQ(plugin.info.messageProc, nullptr);
  EXPECT_EQ(plugin.info.next, nullptr);
  EXPECT_STREQ(plugin.name, "DEMOOLD");
  EXPECT_EQ(Messages("demoold"), (std::vector<int32_t>{TestCallGetInfo, TestCallGetCallBack,
                                                       TestCallStaticCreate, DemoMsgGetName}));
  // The class start export takes no argument.
  EXPECT_EQ(Count("demoold", DemoMsgStaticCreate), 0);
  int tag = 0;
  // The tag pointer reaches the create export as a, with b 0.
  void* handle = plugin.CreateInstance(&tag);
  ASSERT_NE(handle, nullptr);
  const auto created = demotest::Events("demoold", TestCallCreate);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].a, reinterpret_cast<intptr_t>(&tag));
  EXPECT_EQ(created[0].b, 0);
  // Destruction in this form goes through the destroy export; no DemoMsgDestroy message is sent.
  plugin.DestroyInstance(handle);
  EXPECT_EQ(Count("demoold", TestCallDestroy), 1);
  EXPECT_EQ(Count("demoold", DemoMsgDestroy), 0);
  plugin.Unload();
  EXPECT_EQ(Count("demoold", TestCallStaticDestroy), 1);
  EXPECT_EQ(Count("demoold", DemoMsgStaticDestroy), 0);
  EXPECT_FALSE(Loaded("demoold"));
}

TEST_F(DemoPluginTest, OlderFormWithOnlyDrawLoadsButItsInstancesAreInert) {
  CDemoPlugin plugin;
  // A record with only a draw export still loads, but CanCreate is false, so an instance built on
  // it stays unbound.
  ASSERT_EQ(plugin.Load(Fixture("demodraw").c_str(), nullptr), 1);
  EXPECT_FALSE(plugin.CanCreate());
  CDemoInstance instance(&plugin, nullptr, 1);
  EXPECT_FALSE(instance.binding.IsBound());
  // The unbound instance answers 1 to WM_PAINT and 0 to other messages, and still takes its width
  // of 32 from the class record.
  EXPECT_EQ(instance.Message(WM_PAINT, 0, 0), 1);
  EXPECT_EQ(instance.Message(DemoMsgUser, 1, 2), 0);
  EXPECT_EQ(instance.width, 32);
  EXPECT_STREQ(instance.name, "");
  // Draw is looked up, never called.
  EXPECT_EQ(Count("demodraw", TestCallWrongProc), 0);
  plugin.Unload();
  EXPECT_FALSE(Loaded("demodraw"));
}

// Each case prepares the log so that Load refuses the class, and names the class end that fixture
// must still receive exactly once: the export for the older form, the message for the current one.
struct Refusal {
  const char* name;
  const char* fixture;
  void (*arrange)();
  int32_t classEnd;  // the class end the refused class receives
};

const Refusal Refusals[] = {
    {"old record asking to compare the song size", "demoold",
     [] { Override("demoold").flags = DemoFlagCheckSong; }, TestCallStaticDestroy},
    {"a voice size that differs", "demonew",
     [] {
       auto& o = Override("demonew");
       o.flags = DemoFlagCheckAll;
       // One byte short of the host's voice size, with every size check asked for, so the
       // comparison fails.
       o.recordSize2 = int32_t(sizeof(CVoice)) - 1;
     },
     DemoMsgStaticDestroy},
    {"a size word of 121", "demonew", [] { Override("demonew").size = 121; }, DemoMsgStaticDestroy},
    {"a class start export answering 0", "demoold",
     [] { AddAction(TestCallStaticCreate, ActAnswer, "demoold", 0, 0); }, TestCallStaticDestroy},
    {"a class start message answering 0", "demonew",
     [] { AddAction(DemoMsgStaticCreate, ActAnswer, "demonew", 0, 0); }, DemoMsgStaticDestroy},
    {"no GetInfo export", "demonoinfo", [] {}, TestCallStaticDestroy},
};

TEST_F(DemoPluginTest, RefusedClassesGetTheirClassEndAndTheLibraryGoes) {
  for (const Refusal& refusal : Refusals) {
    SCOPED_TRACE(refusal.name);
    ClearLog();
    // The arrangement runs after the log is cleared, so each case starts only with its own
    // override or action.
    refusal.arrange();
    CDemoPlugin plugin;
    EXPECT_EQ(plugin.Load(Fixture(refusal.fixture).c_str(), nullptr), 0);
    EXPECT_EQ(plugin.valid, 0);
    EXPECT_EQ(plugin.library, nullptr);
    EXPECT_EQ(plugin.messageProc, nullptr);
    // Even a refused class gets exactly one class end before its library goes.
    EXPECT_EQ(Count(refusal.fixture, refusal.classEnd), 1);
    EXPECT_FALSE(Loaded(refusal.fixture));
  }
  CDemoPlugin plugin;
  // A missing file and a null path are refused with 0 before any class is involved.
  EXPECT_EQ(plugin.Load(Fixture("absent").c_str(), nullptr), 0);
  EXPECT_EQ(plugin.Load(nullptr, nullptr), 0);
}

TEST_F(DemoPluginTest, ASizeThatDiffersIsOnlyComparedWhenAsked) {
  // The differing voice size alone is accepted, since no flag asks for the comparison.
  Override("demonew").recordSize2 = int32_t(sizeof(CVoice)) - 1;
  CDemoPlugin plugin;
  EXPECT_EQ(plugin.Load(Fixture("demonew").c_str(), nullptr), 1);
  auto& o = Override("demonew");
  // Now the voice size matches, but DemoFlagCheckAll also compares the record's other sizes, which
  // are 0, so the second Load of the same plugin object answers 0.
  o.flags = DemoFlagCheckAll;
  o.recordSize2 = int32_t(sizeof(CVoice));
  // The other sizes are 0 in the record: asking for all refuses.
  EXPECT_EQ(plugin.Load(Fixture("demonew").c_str(), nullptr), 0);
}

TEST_F(DemoPluginTest, AttachReadsOnlyTheLayoutItsSizeWordNames) {
  // Records allocated at exactly their size: the sanitizer catches any read
  // past them.
  CDemoPlugin plugin;
  auto old = std::make_unique<OldDemoInfo>();
  *old = OldDemoInfo{
      .size = OldDemoInfoSize,
      .flags = 0,
      .kind = 3,
      .title = "t",
      .author = "a",
      .description = "d",
      .width = 7,
      .height = 9,
      .params = {{1, 2, 3}, {}, {}},
      .ignored = {},
  };
  EXPECT_EQ(plugin.Attach(reinterpret_cast<const DemoInfo*>(old.get()), nullptr, 1), 0);  // nothing to call
  // Reading {1, 2, 3} as min, max and default, the copied parameter's max is 2, and width 7 comes
  // across unchanged.
  EXPECT_EQ(plugin.info.width, 7);
  EXPECT_EQ(plugin.info.params[0].max, 2);
  // A lone size word of 121, allocated as four bytes: Attach must read nothing past it and answers
  // 0; a null record answers 0 too.
  auto word = std::make_unique<int32_t>(121);
  EXPECT_EQ(plugin.Attach(reinterpret_cast<const DemoInfo*>(word.get()), nullptr, 1), 0);
  EXPECT_EQ(plugin.Attach(nullptr, nullptr, 1), 0);
}

TEST_F(DemoPluginTest, NamesOfSixteenBytesAreTerminated) {
  auto& o = Override("demonew");
  std::strcpy(o.className, "ABCDEFGHIJKLMNOP");
  std::strcpy(o.instanceName, "QRSTUVWXYZ012345");
  CDemoPlugin plugin;
  ASSERT_EQ(plugin.Load(Fixture("demonew").c_str(), nullptr), 1);
  EXPECT_STREQ(plugin.name, "ABCDEFGHIJKLMNOP");
  const auto asked = demotest::Events("demonew", DemoMsgGetName);
  ASSERT_EQ(asked.size(), 1u);
  // The name is asked once with b 16; a 16-letter name fills that room, yet the stored name still
  // compares equal, so it ends in a terminator.
  EXPECT_EQ(asked[0].b, 16);
  CDemoInstance instance(&plugin, nullptr, 1);
  // The stored instance name stops at 16 characters, with no instance number after it as in
  // DEMONEW1.
  EXPECT_STREQ(instance.name, "QRSTUVWXYZ012345");
  instance.Destroy();
}

// A parameter range (min, max, default), the value the binding stores, and whether that value is
// sent as DemoMsgSetParam.
struct ParamCase {
  DemoParam range;
  int32_t stored;
  bool sent;
};

TEST_F(DemoPluginTest, NewInstancesReceiveOnlyDefaultsInsideTheirRange) {
  // A default outside the range is clamped and not sent: 20 above max 10 stores 10, 3 below min 5
  // stores 5; a default on either bound, or the all-zero range, is stored and sent once.
  const ParamCase cases[] = {{{0, 10, 20}, 10, false},
                             {{5, 9, 3}, 5, false},
                             {{5, 9, 5}, 5, true},
                             {{5, 9, 9}, 9, true},
                             {{0, 0, 0}, 0, true}};
  for (const ParamCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range.min << ".." << c.range.max << " def " << c.range.def);
    ClearLog();
    auto& o = Override("demonew");
    // Only parameter 1 is changed; parameters 0 and 2 keep the fixture's zero ranges.
    o.params[1] = c.range;
    CDemoPlugin plugin;
    ASSERT_EQ(plugin.Load(Fixture("demonew").c_str(), nullptr), 1);
    CDemoBinding binding;
    binding.Bind(&plugin, nullptr);
    ASSERT_TRUE(binding.IsBound());
    EXPECT_EQ(binding.Param(1), c.stored);
    int sent = 0;
    for (const auto& e : demotest::Events("demonew", DemoMsgSetParam))
      if (e.a == 1) {
        ++sent;
        EXPECT_EQ(e.b, c.stored);
      }
    EXPECT_EQ(sent, c.sent ? 1 : 0);
    // The two untouched parameters (0 ... 0, default 0) are sent once each.
    EXPECT_EQ(Count("demonew", DemoMsgSetParam), 2 + (c.sent ? 1 : 0));
    // Unbinding ends the instance with exactly one DemoMsgDestroy.
    binding.Unbind();
    EXPECT_EQ(Count("demonew", DemoMsgDestroy), 1);
  }
}

TEST_F(DemoPluginTest, AFailedCreateLeavesTheBindingUnbound) {
  // The class answers 0 to DemoMsgCreate, so no instance exists on the library side.
  AddAction(DemoMsgCreate, ActAnswer, "demonew", 0, 0);
  CDemoPlugin plugin;
  ASSERT_EQ(plugin.Load(Fixture("demonew").c_str(), nullptr), 1);
  CDemoInstance instance(&plugin, nullptr, 1);
  EXPECT_FALSE(instance.binding.IsBound());
  // The unbound instance answers 0 without forwarding anything, and no parameters were sent at
  // creation.
  EXPECT_EQ(instance.Message(DemoMsgUser, 1, 2), 0);
  EXPECT_EQ(Count("demonew", DemoMsgSetParam), 0);
  EXPECT_EQ(Count("demonew", DemoMsgUser), 0);
  // Its size still comes from the class record.
  EXPECT_EQ(instance.width, 32);
  instance.Destroy();
  // Nothing was created, so Destroy sends no WM_DESTROY to the library.
  EXPECT_EQ(Count("demonew", WM_DESTROY), 0);
}

TEST_F(DemoPluginTest, DestroyGoesToTheInstanceThenTheClassDestroysIt) {
  CDemoPlugin plugin;
  ASSERT_EQ(plugin.Load(Fixture("demonew").c_str(), nullptr), 1);
  CDemoInstance instance(&plugin, nullptr, 1);
  ASSERT_TRUE(instance.binding.IsBound());
  EXPECT_STREQ(instance.name, "DEMONEW1");
  // The fixture answers 5 to a user message carrying 2 and 3, showing the call reached the bound
  // instance.
  EXPECT_EQ(instance.Message(DemoMsgUser, 2, 3), 5);
  instance.Destroy();
  EXPECT_FALSE(instance.binding.IsBound());
  const auto messages = Messages("demonew");
  ASSERT_GE(messages.size(), 2u);
  // The instance hears WM_DESTROY first, then the class gets DemoMsgDestroy, as the last two
  // messages.
  EXPECT_EQ(messages[messages.size() - 2], WM_DESTROY);
  EXPECT_EQ(messages.back(), DemoMsgDestroy);
}

}  // namespace
