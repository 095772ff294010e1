// The main window over the headless window system: the timer table (one
// platform timer per entry), hot-key registration, screen slots and F12,
// skins by name and dropped files; then over a window system that records
// every call: the message table, F2, F9, F12 with its fallback, timers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "WinNumbers.h"
#include "platform/screen/MemoryScreenOutput.h"
#include "platform/window/HeadlessWindowSystem.h"
#include "player/app/MainWindow.h"
#include "player/demo/DemoManager.h"
#include "player/screen/CFullScreen.h"
#include "player/screen/CWindowScreen.h"
#include "support/RecordingWindowSystem.h"
#include "support/Scratch.h"

namespace {

struct WindowFixture : ::testing::Test {
  std::unique_ptr<HeadlessWindowSystem> system = HeadlessWindowSystem::FromText("frames 1000000\n");
  CMainWindow window{*system, {}, ".", "startup.skin"};

  void SetUp() override { ASSERT_TRUE(system->CreateMainWindow("t", 640, 480)); }
  // Takes and handles messages for up to ms milliseconds.
  void Pump(int ms) {
    PumpUntil([] { return false; }, ms);
  }
  // Takes and handles messages until done() holds, for up to ms milliseconds
  // (a loaded machine runs the timers late).
  template <class Done>
  void PumpUntil(Done done, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    WindowMessage m;
    int32_t code = 0;
    while (!done() && std::chrono::steady_clock::now() < end) {
      if (system->PeekMessage()) {
        if (!system->GetMessage(m, &code)) return;
        window.MainWindowProc(m);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }
};

int calls[4];
int32_t StopAfterTwo(void* user) { return ++calls[intptr_t(user)] < 2; }
int32_t Forever(void* user) { return ++calls[intptr_t(user)], 1; }

TEST_F(WindowFixture, EachTimerRunsItsOwnCallbackUntilItAnswers0) {
  calls[0] = calls[1] = 0;
  const int32_t a = window.Timers().AddTimer(StopAfterTwo, 2, reinterpret_cast<void*>(0));
  const int32_t b = window.Timers().AddTimer(Forever, 2, reinterpret_cast<void*>(1));
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  ASSERT_NE(a, b);
  PumpUntil([] { return calls[1] > 5; });
  Pump(20);
  EXPECT_EQ(calls[0], 2) << "a callback that answered 0 is called no more";
  EXPECT_GT(calls[1], 5);
  EXPECT_EQ(window.Timers().Running(), 1);
  // The freed entry is the next timer's.
  EXPECT_EQ(window.Timers().AddTimer(Forever, 1000, reinterpret_cast<void*>(2)), a);
  EXPECT_EQ(window.Timers().KillTimer(b), 1);
  EXPECT_EQ(window.Timers().KillTimer(b), 0);
  EXPECT_EQ(window.Timers().RemoveTimer(Forever), 1);
  EXPECT_EQ(window.Timers().Running(), 0);
}

CMainWindow* current = nullptr;
int32_t restarted = 0;
int32_t StopsItselfAndStartsAnother(void*) {
  ++calls[3];
  // Stopping the running timer and starting one in its entry from inside
  // the callback: the new timer keeps running although this one answers 0.
  current->Timers().KillTimer(1);
  restarted = current->Timers().AddTimer(Forever, 2, reinterpret_cast<void*>(2));
  return 0;
}

TEST_F(WindowFixture, TimersChangeSafelyInsideACallback) {
  calls[2] = calls[3] = 0;
  current = &window;
  ASSERT_EQ(window.Timers().AddTimer(StopsItselfAndStartsAnother, 2, nullptr), 1);
  PumpUntil([] { return calls[2] > 3; });
  Pump(20);
  EXPECT_EQ(calls[3], 1);
  EXPECT_EQ(restarted, 1);
  EXPECT_GT(calls[2], 3);
  EXPECT_EQ(window.Timers().Running(), 1);
}

TEST_F(WindowFixture, HotKeySettings) {
  struct Case {
    int32_t setting;
    uint32_t modifiers;
  };
  for (const Case c : {Case{1, HotKeyAlt | HotKeyControl}, Case{2, HotKeyControl}}) {
    CMainWindow w(*system, {}, ".", "startup.skin");
    w.RegisterHotKeys(0, CMainWindow::HotKeyCount, c.setting);
    ASSERT_EQ(system->HotKeys().size(), 4u);
    for (uint32_t m : system->HotKeys()) EXPECT_EQ(m, c.modifiers) << c.setting;
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(w.HotKey(i).id, i + 4);
    w.UnregisterHotKeys(0, CMainWindow::HotKeyCount);
    EXPECT_TRUE(system->HotKeys().empty());
  }
}

// The window meets the player through its faces alone: a stand-in sees the
// opens of a file and of a drop (which keeps the song that plays and asks
// how the open ended), and each hot key's command after the playlist took
// its order.
TEST_F(WindowFixture, AStandInPlayerThroughItsFaces) {
  struct StandIn final : CNeutralPlayerControl, CNeutralPlayerView {
    int32_t Open(const OpenRequest& r) override {
      log.push_back("Open " + r.path + (r.failed == FailedLoadKeeps ? " keeps" : ""));
      return 1;
    }
    int32_t Pause() override { return log.push_back("Pause"), 1; }
    int32_t PlayNext() override { return log.push_back("PlayNext"), 1; }
    void TakeRandomOption() override { log.push_back("TakeRandomOption"); }
    PlayerOpenOutcome LastOpenOutcome() const override {
      return log.push_back("LastOpenOutcome"), OpenLoadFailed;
    }
    mutable std::vector<std::string> log;
  } player;
  CMainWindow w(*system, {.control = &player, .view = &player}, ".", "startup.skin");
  w.CreateDemoManager(".");
  EXPECT_EQ(w.OpenFile("song.mod"), 1);
  w.MainWindowProc({WM_DROPFILES, 0, 0, {"dropped.mod", "second.mod"}});
  w.RegisterHotKeys(0, CMainWindow::HotKeyCount, 1);
  w.MainWindowProc({WM_HOTKEY, w.HotKey(0).id, 0, {}});  // the playlist's next entry
  w.MainWindowProc({WM_HOTKEY, w.HotKey(1).id, 0, {}});  // pause
  w.UnregisterHotKeys(0, CMainWindow::HotKeyCount);
  EXPECT_EQ(player.log,
            (std::vector<std::string>{"Open song.mod", "Open dropped.mod keeps", "LastOpenOutcome",
                                      "TakeRandomOption", "PlayNext", "TakeRandomOption", "Pause"}));
}

TEST_F(WindowFixture, F12TriesTheNextSlotThenSlot0) {
  window.AddScreen(new CFullScreen(*system->FullScreenOutput()));
  window.AddScreen(new CWindowScreen(*system->WindowOutput()));
  CWindowScreen third(*system->WindowOutput());
  EXPECT_EQ(window.AddScreen(&third), 0) << "two slots only";
  ASSERT_EQ(window.SwitchScreen(1, 640, 480, 8), 1);
  window.MainWindowProc({WM_KEYDOWN, VK_F12, 0, {}});
  EXPECT_EQ(window.GetCurrentScreen(), 0);
  window.MainWindowProc({WM_KEYDOWN, VK_F12, 0, {}});
  EXPECT_EQ(window.GetCurrentScreen(), 1);
  EXPECT_EQ(window.SwitchScreen(2, 640, 480, 8), 0);
  EXPECT_EQ(window.GetCurrentScreen(), 1);
}

TEST_F(WindowFixture, SkinsByNameAndTheFirstFileOfADrop) {
  const std::string dir = tolvtest::ScratchDir("main_window");
  const std::string a = dir + "/a.skin", b = dir + "/b.skin";
  tolvtest::WriteBytes(a, "setdisplaysize 320 200\n");
  tolvtest::WriteBytes(b, "setdisplaysize 100 100\n");
  window.CreateDemoManager(dir);
  window.AddScreen(new CFullScreen(*system->FullScreenOutput()));
  window.AddScreen(new CWindowScreen(*system->WindowOutput()));
  window.MainWindowProc({WM_DROPFILES, 0, 0, {a, b, b}});
  EXPECT_EQ(window.DemoManager()->DisplayWidth(), 320);
  EXPECT_EQ(window.GetCurrentScreen(), 1);
  int32_t x, y, w, h;
  system->GetWindowRect(&x, &y, &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  EXPECT_EQ(window.OpenFile((dir + "/missing.skin").c_str()), 0);
  // Upper-case letters, or nothing before the suffix: not a skin.
  EXPECT_EQ(window.OpenFile(".skin"), 1);
  EXPECT_EQ(window.OpenFile((dir + "/A.SKIN").c_str()), 1);
  EXPECT_EQ(window.DemoManager()->DisplayWidth(), 320);
  window.MainWindowProc({WM_CLOSE, 0, 0, {}});
  EXPECT_EQ(window.DemoManager(), nullptr);
  EXPECT_EQ(window.GetCurrentScreen(), -1);
  EXPECT_FALSE(system->HasWindow());
}

TEST_F(WindowFixture, TrayHidesAndShows) {
  window.MainWindowProc({WM_HOTKEY, 7, 0, {}});  // not registered: nothing
  EXPECT_FALSE(window.Hidden());
  window.MainWindowProc({WM_COMMAND, MenuKeepTaskBar, 0, {}});
  EXPECT_TRUE(window.Hidden());
  EXPECT_TRUE(system->TrayIconShown());
  window.MainWindowProc({TrayCallbackMsg, 0, WM_LBUTTONUP, {}});
  EXPECT_FALSE(window.Hidden());
  EXPECT_FALSE(system->TrayIconShown());
  window.RegisterHotKeys(0, CMainWindow::HotKeyCount, 1);
  window.MainWindowProc({WM_HOTKEY, 7, 0, {}});  // the task key
  EXPECT_TRUE(window.Hidden());
  window.MainWindowProc({WM_HOTKEY, 7, 0, {}});
  EXPECT_FALSE(window.Hidden());
  window.UnregisterHotKeys(0, CMainWindow::HotKeyCount);
}

}  // namespace

// --- the same window over a window system that records every call ---

namespace {

using Lines = std::vector<std::string>;

struct RecordedWindow : ::testing::Test {
  tolvtest::RecordingWindowSystem system;
  std::string dir = tolvtest::ScratchDir("recorded_window");
  CMainWindow window{system, {}, dir, "startup.skin"};

  void SetUp() override {
    ASSERT_TRUE(system.CreateMainWindow("t", 640, 480));
    window.CreateDemoManager(dir);
    window.AddScreen(new CFullScreen(system.fullOutput));
    window.AddScreen(new CWindowScreen(system.windowOutput));
    ASSERT_EQ(window.SwitchScreen(1, 640, 480, 8), 1);
    system.log.clear();
  }
  Lines Handle(const WindowMessage& m) {
    system.log.clear();
    window.MainWindowProc(m);
    return system.log;
  }
};

TEST_F(RecordedWindow, MessageTable) {
  struct Case {
    const char* name;
    bool hidden;  // hidden in the tray first
    WindowMessage message;
    Lines calls;
  };
  const Lines hide = {"Show 0", "AddTrayIcon 1312 halvoran tol player"};
  const Lines show = {"Show 1", "RemoveTrayIcon"};
  const Lines close = {"PostMessage 16 0 0"};
  const Case cases[] = {
      {"destroy", false, {WM_DESTROY, 0, 0, {}}, {"PostQuitMessage 0"}},
      {"paint", false, {WM_PAINT, 0, 0, {}}, {"window.Show"}},
      {"paint while hidden", true, {WM_PAINT, 0, 0, {}}, {}},
      {"activated", false, {WM_ACTIVATEAPP, 1, 0, {}}, {"LowerWindowThreadPriority", "window.SetPalette"}},
      {"deactivated", false, {WM_ACTIVATEAPP, 0, 0, {}}, {}},
      {"Esc", false, {WM_KEYDOWN, VK_ESCAPE, 1, {}}, close},
      {"Alt+Esc", false, {WM_SYSKEYDOWN, VK_ESCAPE, 1 << 29, {}}, close},
      {"menu Exit", false, {WM_COMMAND, MenuExit, 0, {}}, close},
      {"menu Exit, high word set", false, {WM_COMMAND, 1 << 16 | MenuExit, 0, {}}, close},
      {"keep task bar", false, {WM_COMMAND, MenuKeepTaskBar, 0, {}}, hide},
      {"keep task bar while hidden", true, {WM_COMMAND, MenuKeepTaskBar, 0, {}}, {}},
      {"back to real window", true, {WM_COMMAND, MenuBackToRealWindow, 0, {}}, show},
      {"back to real window while shown", false, {WM_COMMAND, MenuBackToRealWindow, 0, {}}, {}},
      {"another command", false, {WM_COMMAND, 40000, 0, {}}, {}},
      {"tray left button up", true, {TrayCallbackMsg, 0, WM_LBUTTONUP, {}}, show},
      {"tray left button down", true, {TrayCallbackMsg, 0, WM_LBUTTONDOWN, {}}, {}},
      {"tray right button up, menu dismissed",
       false,
       {TrayCallbackMsg, 0, WM_RBUTTONUP, {}},
       {"ShowPopupMenu 32772:&Back to real window 32771:&Exit"}},
      {"hot key never registered", false, {WM_HOTKEY, 7, 0, {}}, {}},
      {"timer that does not run", false, {WM_TIMER, 9, 0, {}}, {}},
      {"timer id out of range", false, {WM_TIMER, 65, 0, {}}, {}},
      {"an empty drop", false, {WM_DROPFILES, 0, 0, {}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.hidden) window.HideToTray();
    EXPECT_EQ(Handle(c.message), c.calls);
    if (window.Hidden()) window.ShowFromTray();
  }
}

TEST_F(RecordedWindow, F9TogglesKeepRunning) {
  EXPECT_FALSE(window.KeepRunning());
  EXPECT_EQ(Handle({WM_KEYDOWN, VK_F9, 1, {}}), Lines{});
  EXPECT_TRUE(window.KeepRunning());
  Handle({WM_KEYUP, VK_F9, int32_t(0xC0000001u), {}});
  EXPECT_TRUE(window.KeepRunning()) << "the key going up changes nothing";
  Handle({WM_KEYDOWN, VK_F9, 1, {}});
  EXPECT_FALSE(window.KeepRunning());
}

TEST_F(RecordedWindow, F2LoadsTheStartUpSkinFromTheStartDirectory) {
  // The working directory is elsewhere; the script's name is relative to
  // the folder the player started in, and the working directory comes back.
  const std::string elsewhere = tolvtest::ScratchDir("recorded_window_elsewhere");
  tolvtest::WriteBytes(dir + "/startup.skin", "setdisplaysize 320 200\n");
  tolvtest::InDirectory in(elsewhere);
  EXPECT_EQ(Handle({WM_KEYDOWN, VK_F2, 1, {}}),
            (Lines{"window.Close", "window.Open 320 200", "Raise", "SetWindowRect 0 0 320 200"}));
  EXPECT_EQ(window.DemoManager()->DisplayWidth(), 320);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(elsewhere));
  // Gone: the box names it, the skin and the working directory stay.
  std::filesystem::remove(dir + "/startup.skin");
  EXPECT_EQ(Handle({WM_KEYDOWN, VK_F2, 1, {}}), Lines{"MessageBox tolv: cannot open startup.skin (error)"});
  EXPECT_EQ(window.DemoManager()->DisplayWidth(), 320);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(elsewhere));
}

TEST_F(RecordedWindow, F12GoesToTheFullScreenAndBackAndFallsBackWhenItFails) {
  EXPECT_EQ(Handle({WM_KEYDOWN, VK_F12, 1, {}}), (Lines{"window.Close", "full.Open 640 480"}));
  EXPECT_EQ(window.GetCurrentScreen(), 0);
  EXPECT_EQ(Handle({WM_KEYDOWN, VK_F12, 1, {}}), (Lines{"full.Close", "window.Open 640 480"}));
  EXPECT_EQ(window.GetCurrentScreen(), 1);
  // A full screen that cannot open stays current; the next F12 goes on to
  // the window screen.
  system.fullOutput.failOpen = true;
  EXPECT_EQ(Handle({WM_KEYDOWN, VK_F12, 1, {}}), (Lines{"window.Close", "full.Open 640 480"}));
  EXPECT_EQ(window.GetCurrentScreen(), 0);
  EXPECT_EQ(window.PresentCurrentScreen(), 1);
  EXPECT_EQ(system.fullOutput.shows, 0);
  EXPECT_EQ(Handle({WM_KEYDOWN, VK_F12, 1, {}}), (Lines{"window.Open 640 480"}));
  EXPECT_EQ(window.GetCurrentScreen(), 1);
  EXPECT_TRUE(system.windowOutput.open);
}

TEST_F(RecordedWindow, F12StaysInTheWindowWhenNoModeHoldsTheDisplay) {
  // The full screen refuses before the window screen closes: F12 then
  // falls back to slot 0, which refuses too, and the window keeps drawing.
  const struct {
    int32_t w, h;
    int32_t current;
  } cases[] = {{1025, 768, 1}, {1024, 769, 1}, {1280, 960, 1}, {2048, 1024, 1}, {1024, 768, 0}};
  for (const auto& c : cases) {
    ASSERT_EQ(window.SwitchScreen(1, c.w, c.h, 8), 1);
    Handle({WM_KEYDOWN, VK_F12, 1, {}});
    EXPECT_EQ(window.GetCurrentScreen(), c.current) << c.w << " x " << c.h;
    EXPECT_EQ(system.windowOutput.open, c.current == 1) << c.w << " x " << c.h;
    const int shows = system.windowOutput.shows + system.fullOutput.shows;
    EXPECT_EQ(window.PresentCurrentScreen(), 1) << c.w << " x " << c.h;
    EXPECT_EQ(system.windowOutput.shows + system.fullOutput.shows, shows + 1) << c.w << " x " << c.h;
  }
}

TEST_F(RecordedWindow, SkinNames) {
  // Only a name longer than ".skin" that ends in it, in that case, is a
  // skin; every other name goes to the player (none here) and answers 1.
  tolvtest::InDirectory in(dir);
  for (const char* name : {"a.skin", ".skin", "a.SKIN", "a.Skin", "a.skin.mod", "askin"})
    tolvtest::WriteBytes(dir + "/" + name, "setdisplaysize 320 200\n");
  struct Case {
    const char* name;
    int32_t result;
    Lines calls;
  };
  for (const Case& c :
       {Case{".skin", 1, {}}, Case{"a.SKIN", 1, {}}, Case{"a.Skin", 1, {}}, Case{"a.skin.mod", 1, {}},
        Case{"askin", 1, {}},
        Case{"a.skin", 1, {"window.Close", "window.Open 320 200", "Raise", "SetWindowRect 0 0 320 200"}},
        Case{"b.skin", 0, {"MessageBox tolv: cannot open b.skin (error)"}}}) {
    system.log.clear();
    EXPECT_EQ(window.OpenFile(c.name), c.result) << c.name;
    EXPECT_EQ(system.log, c.calls) << c.name;
  }
}

int32_t Count(void* user) { return ++*static_cast<int*>(user), 1; }
int32_t Once(void* user) { return ++*static_cast<int*>(user), 0; }

TEST_F(RecordedWindow, TimerTable) {
  // The demo manager's 40 ms tick holds entry 1.
  EXPECT_EQ(window.Timers().Running(), 1);
  int calls = 0;
  // A platform timer that cannot start: 0, and the entry stays free.
  system.refuseTimers = true;
  EXPECT_EQ(window.Timers().AddTimer(Count, 10, &calls), 0);
  EXPECT_EQ(window.Timers().Running(), 1);
  system.refuseTimers = false;
  EXPECT_EQ(window.Timers().AddTimer(Count, 10, &calls), 2);
  EXPECT_EQ(window.Timers().AddTimer(nullptr, 10, &calls), 0);
  // All 64 entries in use: 0, and no platform timer is started.
  for (int32_t id = 3; id <= CTimerTable::Capacity; ++id)
    ASSERT_EQ(window.Timers().AddTimer(Count, 10, &calls), id);
  system.log.clear();
  EXPECT_EQ(window.Timers().AddTimer(Count, 10, &calls), 0);
  EXPECT_EQ(system.log, Lines{});
  for (int32_t id = 2; id <= CTimerTable::Capacity; ++id) window.Timers().KillTimer(id);
  EXPECT_EQ(window.Timers().Running(), 1);

  // Each tick runs its own entry's callback; one that answers 0 stops its
  // timer and frees the entry for the next timer.
  int once = 0;
  ASSERT_EQ(window.Timers().AddTimer(Count, 10, &calls), 2);
  ASSERT_EQ(window.Timers().AddTimer(Once, 30, &once), 3);
  calls = 0;
  EXPECT_EQ(Handle({WM_TIMER, 2, 0, {}}), Lines{});
  EXPECT_EQ(Handle({WM_TIMER, 3, 0, {}}), Lines{"StopTimer 3"});
  EXPECT_EQ(Handle({WM_TIMER, 3, 0, {}}), Lines{}) << "a tick after the stop runs nothing";
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(window.Timers().AddTimer(Count, 20, &calls), 3);
  EXPECT_EQ(window.Timers().RemoveTimer(Count), 1);
  EXPECT_EQ(system.log.back(), "StopTimer 2") << "the first entry of that callback";
  EXPECT_EQ(window.Timers().RemoveTimer(Once), 0);
}

}  // namespace
