// The demo manager with the test libraries: slots and where libraries are
// found, chained classes, reloaded slots, list places, names, the hit test,
// the manager's keys, the frame's render and commands, and the guest.
#include <gtest/gtest.h>

#include <filesystem>

#include "DemoFixtures.h"
#include "HostExports.h"
#include "WinNumbers.h"
#include "platform/window/HeadlessWindowSystem.h"
#include "player/app/MainWindow.h"
#include "player/demo/HostServices.h"
#include "support/DemoHarness.h"
#include "support/Scratch.h"

namespace {

using demotest::AddAction;
using demotest::ClearLog;
using demotest::Count;
using demotest::Events;
using demotest::Fixture;
using demotest::Loaded;
using demotest::Messages;
using demotest::Override;

class DemoManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    ClearLog();
    // A list of 64 places, as after every skin.
    const std::string dir = tolvtest::ScratchDir("manager");
    tolvtest::WriteBytes(dir + "/empty.skin", "");
    ASSERT_EQ(h.manager.LoadSkin((dir + "/empty.skin").c_str()), 1);
  }
  void TearDown() override {
    h.manager.RemoveDemo(-1);
    for (int32_t s = CDemoManager::SlotCount; s-- > 0;) h.manager.EmptySlot(s);
    ClearLog();
  }
  int32_t Load(const char* name, int32_t slot = -1) {
    return h.manager.LoadDemo(slot, (std::string(name) + ".demoplug").c_str(), nullptr);
  }
  // The instance numbers of the fixture's draws in order.
  std::vector<int32_t> Draws(const std::string& source) {
    std::vector<int32_t> ids;
    for (const auto& e : Events(source, DemoMsgDraw)) ids.push_back(e.instance);
    return ids;
  }

  tolvtest::DemoHarness h;
};

TEST_F(DemoManagerTest, SlotNumbersAndFreeSlots) {
  EXPECT_EQ(Load("demonew", 64), -1);
  EXPECT_EQ(Load("demonew", 3), 3);
  EXPECT_EQ(Load("demorec"), 0);
  EXPECT_EQ(h.manager.FindFreeSlot(), 1);
  EXPECT_EQ(h.manager.FindSlotByName("DEMONEW"), 3);
  EXPECT_EQ(h.manager.FindSlotByName("DEMOne"), -1);
  EXPECT_EQ(h.manager.FindSlotByName(nullptr), -1);
  EXPECT_EQ(h.manager.GetPlugin(64), nullptr);
  EXPECT_EQ(h.manager.GetPlugin(-1), nullptr);
  EXPECT_EQ(Load("absent"), -1);
  EXPECT_EQ(h.manager.LoadDemo(5, nullptr, nullptr), -1);
  // An absolute path is used as it stands.
  EXPECT_EQ(h.manager.LoadDemo(9, Fixture("demoold").c_str(), nullptr), 9);
}

TEST_F(DemoManagerTest, ALibraryNotFoundAsNamedStartsInsideTheDemoPartsFolder) {
  const std::string parts = tolvtest::ScratchDir("parts");
  std::filesystem::copy_file(Fixture("demonew"), parts + "/elsewhere.demoplug");
  tolvtest::WriteBytes(parts + "/beside.bmp", "x");
  AddAction(DemoMsgStaticCreate, ActFileHere, "demonew", 0, 0, 0, 0, "beside.bmp");
  EXPECT_EQ(h.manager.LoadDemo(2, "elsewhere.demoplug", nullptr), -1);
  h.manager.SetDemoPartsDirectory(parts);
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  EXPECT_EQ(h.manager.LoadDemo(2, "elsewhere.demoplug", nullptr), 2);
  const auto found = Events("demonew", -100 - ActFileHere);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].a, 1);
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
  h.manager.EmptySlot(2);
}

TEST_F(DemoManagerTest, ABareNameIsFoundBesideTheProgramWithoutADemoPartsFolder) {
  // The test libraries lie beside the test program; work elsewhere.
  const std::string elsewhere = tolvtest::ScratchDir("elsewhere");
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(chdir(elsewhere.c_str()), 0);
  EXPECT_EQ(Load("demonew", 4), 4);
  EXPECT_EQ(Count("demonew", DemoMsgStaticCreate), 1);
  // A name with a folder part is used only as it stands.
  EXPECT_EQ(h.manager.LoadDemo(5, "./demorec.demoplug", nullptr), -1);
  ASSERT_EQ(chdir(before), 0);
  h.manager.EmptySlot(4);
  EXPECT_FALSE(Loaded("demonew"));
}

TEST_F(DemoManagerTest, ChainedRecordsTakeSlotsOfTheirOwnAndGoFirst) {
  ASSERT_EQ(Load("demochain", 5), 5);
  EXPECT_EQ(h.manager.LoadChained(6, 5, nullptr), 6);
  EXPECT_EQ(h.manager.LoadChained(-1, 6, nullptr), 0);
  EXPECT_STREQ(h.manager.GetPlugin(6)->name, "DEMOCHAIN1");
  EXPECT_STREQ(h.manager.GetPlugin(0)->name, "DEMOCHAIN2");
  EXPECT_EQ(h.manager.GetPlugin(6)->library, nullptr);
  // The last record has no next one.
  EXPECT_EQ(h.manager.LoadChained(7, 0, nullptr), -1);
  // From itself, from an empty slot, onto the library's own slot: refused.
  EXPECT_EQ(h.manager.LoadChained(6, 6, nullptr), -1);
  EXPECT_EQ(h.manager.LoadChained(8, 9, nullptr), -1);
  EXPECT_EQ(h.manager.LoadChained(5, 6, nullptr), -1);
  EXPECT_EQ(h.manager.LoadChained(64, 5, nullptr), -1);
  EXPECT_EQ(h.manager.LoadChained(8, -1, nullptr), -1);
  EXPECT_STREQ(h.manager.GetPlugin(6)->name, "DEMOCHAIN1");
  const int32_t index = h.manager.PutDemo(6, 0, 0, -1);
  ASSERT_GE(index, 0);
  ClearLog();
  // Reloading the library's slot ends the chained classes (and their
  // instances) before the library goes.
  ASSERT_EQ(Load("demonew", 5), 5);
  EXPECT_EQ(h.manager.GetInstance(index), nullptr);
  EXPECT_EQ(h.manager.GetPlugin(6)->valid, 0);
  EXPECT_EQ(h.manager.GetPlugin(0)->valid, 0);
  EXPECT_EQ(Messages("demochain1"), (std::vector<int32_t>{WM_DESTROY, DemoMsgDestroy, DemoMsgStaticDestroy}));
  EXPECT_EQ(Count("demochain2", DemoMsgStaticDestroy), 1);
  EXPECT_EQ(Count("demochain0", DemoMsgStaticDestroy), 1);
  EXPECT_FALSE(Loaded("demochain"));
}

TEST_F(DemoManagerTest, AReloadedSlotRemovesItsInstancesAndTimersFirst) {
  ASSERT_EQ(Load("demonew", 15), 15);
  AddAction(DemoMsgUser, ActStartTimer, "demonew", 0, 100);
  const int32_t skinPlaced = h.manager.PutDemo(15, 0, 0, -1);
  h.manager.SendDemoMessage(h.manager.GetInstance(skinPlaced)->Handle(), DemoMsgUser, 0, 0);
  EXPECT_EQ(h.window.TimerCount(), 2);  // the tick and the plug-in's
  ASSERT_EQ(h.manager.LoadGuestDemo("demonew.demoplug"), 1);
  // The skin's instance of the old class went, and its timer with it.
  EXPECT_EQ(Count("demonew", WM_DESTROY), 1);
  EXPECT_EQ(h.window.TimerCount(), 1);
  EXPECT_EQ(h.manager.List().Count(), 1);
  CDemoInstance* guest = h.manager.GuestInstance();
  ASSERT_NE(guest, nullptr);
  h.manager.SendDemoMessage(guest->Handle(), DemoMsgUser, 0, 0);
  EXPECT_EQ(h.window.TimerCount(), 2);
  ClearLog();
  ASSERT_EQ(h.manager.LoadGuestDemo(Fixture("demorec").c_str()), 1);
  // The guest went before its class end, the library after it.
  EXPECT_EQ(Messages("demonew"), (std::vector<int32_t>{WM_DESTROY, DemoMsgDestroy, DemoMsgStaticDestroy}));
  EXPECT_FALSE(Loaded("demonew"));
  EXPECT_EQ(h.window.TimerCount(), 1);
  h.window.RunTimers();
  EXPECT_EQ(Count("", TestCallTimer), 0);
  EXPECT_EQ(h.manager.List().Count(), 1);
}

// An instance that places others when it is inserted (as the file selector
// places slots 3 and 4) while its own class is in one of those slots: the
// placement ends at the slot already being inserted instead of recursing.
TEST_F(DemoManagerTest, AnInsertionNeverPutsTheSlotBeingInserted) {
  const struct {
    const char* name;
    int32_t putBy3, putBy4;  // the slot each class puts when inserted (-1 none)
    int32_t placed;
  } cases[] = {{"own slot", 3, -1, 1}, {"each other's", 4, 3, 2}, {"the other's only", 4, -1, 2}};
  for (const auto& c : cases) {
    ClearLog();
    ASSERT_EQ(Load("demonew", 3), 3) << c.name;
    ASSERT_EQ(Load("demorec", 4), 4) << c.name;
    if (c.putBy3 >= 0) AddAction(DemoMsgInserted, ActPutDemo, "demonew", 0, c.putBy3);
    if (c.putBy4 >= 0) AddAction(DemoMsgInserted, ActPutDemo, "demorec", 0, c.putBy4);
    EXPECT_EQ(h.manager.PutDemo(3, 0, 0, -1), 0) << c.name;
    EXPECT_EQ(h.manager.List().Count(), c.placed) << c.name;
    // The put that was refused answered -1; the others an index.
    for (const auto& e : Events("", -100 - ActPutDemo)) {
      const bool refused = c.placed == 1 || std::string(e.source) == "demorec";
      EXPECT_EQ(e.a, refused ? -1 : 1) << c.name << " " << e.source;
    }
    // A put from outside an insertion is not refused.
    EXPECT_GE(h.manager.PutDemo(3, 0, 0, -1), 0) << c.name;
    h.manager.RemoveDemo(-1);
  }
}

TEST_F(DemoManagerTest, PlacesShiftUpAndDrawFromTheHighest) {
  ASSERT_EQ(Load("demonew"), 0);
  EXPECT_EQ(h.manager.PutDemo(0, 0, 0, 3), 3);
  EXPECT_EQ(h.manager.PutDemo(0, 0, 0, 3), 3);
  const CDemoInstance* first = h.manager.GetInstance(4);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "DEMONEW1");
  EXPECT_EQ(h.manager.PutDemo(0, 0, 0, -1), 0);
  EXPECT_EQ(h.manager.PutDemo(64, 0, 0, -1), -1);
  // The new instance learns its place.
  EXPECT_EQ(Events("demonew", DemoMsgInserted).back().a, 0);
  h.Frame();
  EXPECT_EQ(Draws("demonew"), (std::vector<int32_t>{1, 2, 3}));
  // A full list grows by 8.
  for (int i = 0; i < 61; ++i) h.manager.PutDemo(0, 0, 0, -1);
  EXPECT_EQ(h.manager.List().Capacity(), 64);
  EXPECT_EQ(h.manager.PutDemo(0, 0, 0, -1), 64);
  EXPECT_EQ(h.manager.List().Capacity(), 72);
}

TEST_F(DemoManagerTest, RemovingReachesEveryPlaceAndIgnoresFreeOnes) {
  ASSERT_EQ(Load("demonew"), 0);
  ASSERT_EQ(h.manager.PutDemo(0, 0, 0, 63), 63);
  ASSERT_EQ(h.manager.PutDemo(0, 0, 0, 0), 0);
  for (int32_t index : {5, 64, 1000, -7}) EXPECT_EQ(h.manager.RemoveDemo(index), 1);
  EXPECT_EQ(h.manager.List().Count(), 2);
  EXPECT_EQ(h.manager.RemoveDemo(-1), 1);
  EXPECT_EQ(h.manager.List().Count(), 0);
  EXPECT_EQ(Count("demonew", DemoMsgDestroy), 2);
}

TEST_F(DemoManagerTest, HitTestIncludesTheFarEdgesAndReachesEveryInstanceUnderThePoint) {
  ASSERT_EQ(Load("demonew"), 0);
  const int32_t a = h.manager.PutDemo(0, 10, 10, -1);
  h.manager.GetInstance(a)->Message(WM_SIZE, 0, 20 | 20 << 16);
  const int32_t b = h.manager.PutDemo(0, 25, 25, -1);
  h.manager.GetInstance(b)->Message(WM_SIZE, 0, 5 | 5 << 16);
  h.Click(30, 30);
  const auto downs = Events("demonew", WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].b, 20 | 20 << 16);
  EXPECT_EQ(downs[0].a, MK_LBUTTON);
  EXPECT_EQ(downs[1].b, 5 | 5 << 16);
  ClearLog();
  h.Click(31, 30);
  EXPECT_EQ(Count("demonew", WM_LBUTTONDOWN), 0);
  h.manager.OnMouseMove(0, 12 | 13 << 16);
  const auto moves = Events("demonew", DemoMsgMouseMove);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].b, 12 | 13 << 16);
  const auto hovered = Events("demonew", WM_MOUSEMOVE);
  ASSERT_EQ(hovered.size(), 1u);
  EXPECT_EQ(hovered[0].b, 2 | 3 << 16);
}

// A scripted click on the headless window system reaches the plug-in under
// it through the main window, as the player takes it: x across, y down.
TEST(DemoManagerClicks, ScriptedClickHitsTheInstanceAtItsPosition) {
  ClearLog();
  auto system = HeadlessWindowSystem::FromText("click 205 43\n");
  ASSERT_TRUE(system->CreateMainWindow("t", 640, 480));
  CMainWindow window{*system, {}, ".", "startup.skin"};
  CDemoManager& manager = *window.CreateDemoManager(tolvtest::ScratchDir("clicks"));
  ASSERT_EQ(manager.LoadDemo(-1, "demonew.demoplug", nullptr), 0);
  for (const auto& [x, y] : {std::pair{200, 40}, std::pair{40, 200}})
    manager.GetInstance(manager.PutDemo(0, x, y, -1))->Message(WM_SIZE, 0, 20 | 10 << 16);
  WindowMessage m;
  while (system->GetMessage(m, nullptr) && m.message != WM_CLOSE) window.MainWindowProc(m);
  const auto downs = Events("demonew", WM_LBUTTONDOWN), ups = Events("demonew", WM_LBUTTONUP);
  ASSERT_EQ(downs.size(), 1u);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(downs[0].b, 5 | 3 << 16) << "the instance at (200, 40), 5 across and 3 down";
  EXPECT_EQ(downs[0].a, MK_LBUTTON);
  EXPECT_EQ(ups[0].b, 5 | 3 << 16);
  window.DestroyDemoManager();
  ClearLog();
}

TEST_F(DemoManagerTest, NamesAreFoundExactlyOrByAPrefixAfterAnAt) {
  ASSERT_EQ(Load("demonew"), 0);
  h.manager.PutDemo(0, 0, 0, 4);
  h.manager.PutDemo(0, 0, 0, 2);
  CDemoList& list = h.manager.List();
  EXPECT_EQ(list.Find("DEMONEW1"), 4);
  EXPECT_EQ(list.Find("@DEMO"), 2);
  EXPECT_EQ(list.Find("@"), -1);
  EXPECT_EQ(list.Find("DEMO"), -1);
  EXPECT_EQ(list.Find(nullptr), -1);
  CallBackTable& table = HostCallBacks();
  EXPECT_EQ(table.FindDemo("nobody", 0), nullptr);
  EXPECT_EQ(table.FindDemo("DEMONEW1", 0), h.manager.GetInstance(4)->Handle());
  EXPECT_EQ(table.FindDemoHandle("DEMONEW2", 0), h.manager.GetInstance(2)->binding.Handle());
}

TEST_F(DemoManagerTest, KeyPCyclesActivationAndRefusalsKeepTheirState) {
  ASSERT_EQ(Load("demonew"), 0);
  ASSERT_EQ(Load("demorec", 15), 15);
  const int32_t plain = h.manager.PutDemo(0, 0, 0, -1);
  const int32_t stubborn = h.manager.PutDemo(0, 0, 0, -1);
  ASSERT_EQ(h.manager.LoadGuestDemo("demorec.demoplug"), 1);
  CDemoInstance* guest = h.manager.GuestInstance();
  ASSERT_NE(guest, nullptr);
  AddAction(DemoMsgActivate, ActAnswer, "demonew", 2, 1);  // the second instance refuses to change
  CDemoInstance* p = h.manager.GetInstance(plain);
  CDemoInstance* s = h.manager.GetInstance(stubborn);
  struct Step {
    int32_t mode;
    int32_t plain, stubborn, guest;  // inactive flags after the press
  };
  const Step steps[] = {{0x10, 0, 0, 0}, {0x20, 1, 0, 0}, {0, 0, 0, 1}, {0x10, 0, 0, 0}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.mode);
    h.Key('P');
    EXPECT_EQ(h.manager.DisplayMode(), step.mode);
    EXPECT_EQ(p->inactive, step.plain);
    EXPECT_EQ(s->inactive, step.stubborn);
    EXPECT_EQ(guest->inactive, step.guest);
  }
  h.Key('P');
  // The refusing instance was told of each deactivation (the second and
  // fifth presses) and of the activation that followed its refusal (the
  // third), though it never became inactive.
  std::vector<intptr_t> told;
  for (const auto& e : Events("demonew", DemoMsgActivate))
    if (e.instance == 2) told.push_back(e.a);
  EXPECT_EQ(told, (std::vector<intptr_t>{0, 1, 0}));
  ClearLog();
  h.Frame();
  // Only the refusing instance and the guest still draw.
  EXPECT_EQ(Draws("demonew"), (std::vector<int32_t>{2}));
  EXPECT_EQ(Count("demorec", DemoMsgDraw), 1);
}

TEST_F(DemoManagerTest, KeysFAndNumpadShowTheFileSelectorOrTheWaveViews) {
  ASSERT_EQ(Load("demonew"), 0);
  // Without registrations only the state bit flips.
  h.manager.ResetDisplay(640, 480);
  h.Key('F');
  EXPECT_EQ(h.manager.FileSelectorState(), 2);
  h.Key(VK_DECIMAL);
  EXPECT_EQ(Count("demonew", DemoMsgShow), 0);
  CDemoInstance* filer = h.manager.GetInstance(h.manager.PutDemo(0, 0, 0, -1));
  CDemoInstance* wave1 = h.manager.GetInstance(h.manager.PutDemo(0, 0, 0, -1));
  CDemoInstance* wave2 = h.manager.GetInstance(h.manager.PutDemo(0, 0, 0, -1));
  h.manager.SetFileSelector(filer);
  h.manager.AddWaveView(wave1);
  h.manager.AddWaveView(wave2);
  auto shows = [] {
    std::vector<std::pair<int32_t, intptr_t>> out;
    for (const auto& e : Events("demonew", DemoMsgShow)) out.emplace_back(e.instance, e.a);
    ClearLog();
    return out;
  };
  using Shows = std::vector<std::pair<int32_t, intptr_t>>;
  // The file selector is hidden: numpad '.' steps through the wave views.
  h.Key(VK_DECIMAL);
  EXPECT_EQ(shows(), (Shows{{2, 0}, {3, 0}, {3, 1}}));
  h.Key(VK_DECIMAL);
  EXPECT_EQ(shows(), (Shows{{2, 0}, {3, 0}, {2, 1}}));
  h.Key(VK_NUMPAD0);  // shown: every wave view hides
  EXPECT_EQ(shows(), (Shows{{1, 1}, {2, 0}, {3, 0}}));
  h.Key(VK_DECIMAL);  // nothing while the file selector is shown
  EXPECT_EQ(shows(), Shows{});
  h.Key('F');  // hidden again: the current wave view shows
  EXPECT_EQ(shows(), (Shows{{1, 0}, {2, 0}, {3, 0}, {2, 1}}));
  // A removed file selector loses its registration.
  h.manager.RemoveDemo(h.manager.List().IndexOf(filer));
  EXPECT_EQ(h.manager.FileSelector(), nullptr);
  h.Key('F');
  EXPECT_EQ(shows(), Shows{});
  EXPECT_EQ(h.manager.FileSelectorState(), 3);
}

TEST_F(DemoManagerTest, PlayerKeysActAndEveryKeyStillReachesTheInstances) {
  ASSERT_EQ(Load("demonew"), 0);
  h.manager.PutDemo(0, 0, 0, -1);
  h.manager.PutDemo(0, 0, 0, -1);
  const std::pair<int32_t, const char*> keys[] = {{VK_F5, "Restart"},        {VK_F6, "Pause"},
                                                  {VK_F7, "SwapSongs"},      {VK_F8, "Stop 10"},
                                                  {VK_F10, "PlayCdTrack 1"}, {'L', "ToggleLineIn"}};
  for (const auto& [key, call] : keys) {
    SCOPED_TRACE(call);
    h.player.Clear();
    ClearLog();
    EXPECT_EQ(h.Key(key), 0);
    ASSERT_EQ(h.player.calls.size(), 1u);
    EXPECT_EQ(h.player.calls[0], call);
    EXPECT_EQ(Count("demonew", WM_KEYDOWN), 2);
    EXPECT_EQ(Count("demonew", WM_KEYUP), 2);
  }
  EXPECT_EQ(h.player.flags, 0x10);
  // An instance that takes a key keeps it from the later ones.
  ClearLog();
  AddAction(WM_KEYDOWN, ActAnswer, "demonew", 1, 1);
  EXPECT_EQ(h.Key('Q'), 1);
  EXPECT_EQ(Count("demonew", WM_KEYDOWN), 1);
  EXPECT_EQ(Count("demonew", WM_KEYUP), 2);
}

TEST_F(DemoManagerTest, PlugInsReadCtrlFromTheHostProgram) {
  ASSERT_EQ(Load("demonew"), 0);
  h.manager.PutDemo(0, 0, 0, -1);
  h.Key('A');
  h.window.SetKey(VK_CONTROL, true);
  h.Key('A');
  h.window.SetKey(VK_CONTROL, false);
  h.Key('A');
  const auto states = Events("demonew", TestCallKeyState);
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[0].b & 0x8000, 0);
  EXPECT_EQ(states[1].b & 0x8000, 0x8000);
  EXPECT_EQ(states[1].b & 1, 1);  // toggled by its press
  EXPECT_EQ(states[2].b, 1);
  EXPECT_EQ(GetKeyState(VK_CONTROL | 0x100), 1);  // read as a byte
  EXPECT_EQ(GetKeyState(-1), GetKeyState(0xFF));
}

struct RenderCase {
  const char* name;
  bool playing;
  int32_t timer;
  uint32_t gap;
  bool renders;
};

TEST_F(DemoManagerTest, FramesRenderSoundOnlyInTimerModeZeroAndShortGaps) {
  const RenderCase cases[] = {
      {"timer 0, 20 ms", true, 0, 20, true}, {"timer 2", true, 2, 20, false},
      {"300 ms gap", true, 0, 300, false},   {"249 ms gap", true, 0, 249, true},
      {"paused", false, 0, 20, false},
  };
  for (const RenderCase& c : cases) {
    SCOPED_TRACE(c.name);
    h.Frame();
    h.player.Clear();
    h.player.frameRenders.clear();
    h.player.playing = c.playing;
    h.player.timerMode = c.timer;
    h.Frame(c.gap);
    if (c.renders) {
      ASSERT_EQ(h.player.frameRenders.size(), 1u);
      EXPECT_EQ(h.player.frameRenders[0], int32_t(c.gap));
    } else {
      EXPECT_TRUE(h.player.frameRenders.empty());
    }
  }
}

TEST_F(DemoManagerTest, CommandsRunOnlyWhenTheOutputLockIsFree) {
  ASSERT_EQ(h.player.queue.Post(CmdCapture, 1, 0), 1);
  h.player.lockFree = false;
  h.Frame();
  EXPECT_EQ(h.player.Count("ProcessCommands"), 0);
  EXPECT_EQ(h.player.queue.Pending(), 1);
  h.player.lockFree = true;
  h.Frame();
  EXPECT_EQ(h.player.Count("ProcessCommands"), 1);
  EXPECT_EQ(h.player.processedUnlocked, 0);
  EXPECT_FALSE(h.player.lockHeld);
  EXPECT_EQ(h.player.queue.Pending(), 0);
}

TEST_F(DemoManagerTest, FrameCountersGiveFramesPerSecond) {
  FrameStats& stats = *HostCallBacks().frameStats;
  EXPECT_EQ(&stats, &h.manager.Stats());
  for (int i = 0; i < 50; ++i) h.Frame(25);
  // 1025 ms after the first update: 41 frames since then.
  EXPECT_EQ(stats.framesPerSecond, 40);
  EXPECT_EQ(stats.frameCount, 50);
  EXPECT_EQ(uint32_t(stats.tick - stats.previousTick), 25u);
}

TEST_F(DemoManagerTest, AWideGuestLiesUnderEverythingAndTheNextReplacesIt) {
  ASSERT_EQ(Load("demonew"), 0);
  h.manager.PutDemo(0, 0, 0, -1);
  h.manager.SetGuestPlace(1);
  ASSERT_EQ(h.manager.LoadGuestDemo("demowide.demoplug"), 1);
  EXPECT_EQ(h.manager.GuestIndex(), 63);
  h.Frame();
  ASSERT_GE(demotest::Log().count, 2);
  std::vector<std::string> order;
  for (int32_t i = 0; i < demotest::Log().count; ++i)
    if (demotest::Log().events[i].message == DemoMsgDraw) order.push_back(demotest::Log().events[i].source);
  EXPECT_EQ(order, (std::vector<std::string>{"demowide", "demonew"}));
  ClearLog();
  // A guest of another size goes to the reserved place; the wide one goes
  // first.
  ASSERT_EQ(h.manager.LoadGuestDemo("demorec.demoplug"), 1);
  EXPECT_EQ(Count("demowide", WM_DESTROY), 1);
  EXPECT_EQ(h.manager.GuestIndex(), 1);
  EXPECT_EQ(h.manager.List().Count(), 2);
  // The flag asks for the last place as well.
  Override("demonew").flags = DemoFlagGuestAtEnd;
  ASSERT_EQ(h.manager.LoadGuestDemo("demonew.demoplug"), 1);
  EXPECT_EQ(h.manager.GuestIndex(), 63);
  EXPECT_EQ(h.manager.LoadGuestDemo("absent.demoplug"), 0);
  EXPECT_EQ(h.manager.GuestInstance(), nullptr);
}

TEST_F(DemoManagerTest, ARemovedGuestIsNoLongerTheGuest) {
  ASSERT_EQ(Load("demonew"), 0);
  ASSERT_EQ(h.manager.LoadGuestDemo("demorec.demoplug"), 1);
  const int32_t place = h.manager.GuestIndex();
  h.manager.RemoveDemo(place);
  EXPECT_EQ(h.manager.GuestInstance(), nullptr);
  // Whatever takes the place now stays when the next guest loads.
  ASSERT_EQ(h.manager.PutDemo(0, 0, 0, place), place);
  ASSERT_EQ(h.manager.LoadGuestDemo("demorec.demoplug"), 1);
  ASSERT_NE(h.manager.GetInstance(place), nullptr);
  EXPECT_EQ(Count("demonew", WM_DESTROY), 0);
}

TEST_F(DemoManagerTest, StaleHandlesAnswerZero) {
  ASSERT_EQ(Load("demonew"), 0);
  CallBackTable& table = HostCallBacks();
  ASSERT_EQ(h.manager.PutDemo(0, 0, 0, -1), 0);
  CDemoInstance* handle = table.GetDemo(0);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(table.SendDemoMessage(handle, DemoMsgUser, 2, 3), 5);
  h.manager.RemoveDemo(0);
  ASSERT_EQ(h.manager.PutDemo(0, 0, 0, -1), 0);
  EXPECT_EQ(table.SendDemoMessage(handle, DemoMsgUser, 2, 3), 0);
  EXPECT_EQ(table.SendDemoMessage(nullptr, DemoMsgUser, 2, 3), 0);
  EXPECT_EQ(table.SendDemoMessage(reinterpret_cast<CDemoInstance*>(&table), DemoMsgUser, 2, 3), 0);
  EXPECT_EQ(table.SendDemoMessage(table.GetDemo(0), DemoMsgUser, 2, 3), 5);
  EXPECT_EQ(table.GetDemo(1), nullptr);
}

TEST_F(DemoManagerTest, TheTickReachesEveryInstanceEvery40Ms) {
  ASSERT_EQ(Load("demonew"), 0);
  h.manager.PutDemo(0, 0, 0, -1);
  h.manager.PutDemo(0, 0, 0, -1);
  EXPECT_EQ(h.window.RunTimers(CDemoManager::TickMs), 1);
  EXPECT_EQ(Count("demonew", DemoMsgTick), 2);
}

TEST_F(DemoManagerTest, EmptySlotsPlaceInertInstancesSizedByTheirLastRecord) {
  ASSERT_EQ(Load("demonew", 7), 7);
  h.manager.EmptySlot(7);
  const int32_t index = h.manager.PutDemo(7, 3, 4, -1);
  CDemoInstance* inert = h.manager.GetInstance(index);
  ASSERT_NE(inert, nullptr);
  EXPECT_FALSE(inert->binding.IsBound());
  EXPECT_EQ(inert->width, 32);
  EXPECT_EQ(inert->x, 3);
  EXPECT_STREQ(inert->name, "");
  EXPECT_EQ(inert->Message(DemoMsgUser, 1, 1), 0);
}

}  // namespace
