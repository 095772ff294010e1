// The main window over the headless window system: the timer table (one
// platform timer per entry), hot-key registration, screen slots and F12,
// skins by name and dropped files.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "WinNumbers.h"
#include "platform/screen/MemoryScreenOutput.h"
#include "platform/window/HeadlessWindowSystem.h"
#include "player/app/MainWindow.h"
#include "player/demo/DemoManager.h"
#include "player/screen/CFullScreen.h"
#include "player/screen/CWindowScreen.h"
#include "support/Scratch.h"

namespace {

struct WindowFixture : ::testing::Test {
  std::unique_ptr<HeadlessWindowSystem> system = HeadlessWindowSystem::FromText("frames 1000000\n");
  CMainWindow window{*system, nullptr, ".", "startup.skin"};

  void SetUp() override { ASSERT_TRUE(system->CreateMainWindow("t", 640, 480)); }
  // Takes and handles messages for up to ms milliseconds.
  void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    WindowMessage m;
    int32_t code = 0;
    while (std::chrono::steady_clock::now() < end) {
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
  const int32_t a = window.AddTimer(StopAfterTwo, 2, reinterpret_cast<void*>(0));
  const int32_t b = window.AddTimer(Forever, 2, reinterpret_cast<void*>(1));
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  ASSERT_NE(a, b);
  Pump(200);
  EXPECT_EQ(calls[0], 2) << "a callback that answered 0 is called no more";
  EXPECT_GT(calls[1], 5);
  EXPECT_EQ(window.TimersRunning(), 1);
  // The freed entry is the next timer's.
  EXPECT_EQ(window.AddTimer(Forever, 1000, reinterpret_cast<void*>(2)), a);
  EXPECT_EQ(window.KillTimer(b), 1);
  EXPECT_EQ(window.KillTimer(b), 0);
  EXPECT_EQ(window.RemoveTimer(Forever), 1);
  EXPECT_EQ(window.TimersRunning(), 0);
}

CMainWindow* current = nullptr;
int32_t restarted = 0;
int32_t StopsItselfAndStartsAnother(void*) {
  ++calls[3];
  // Stopping the running timer and starting one in its entry from inside
  // the callback: the new timer keeps running although this one answers 0.
  current->KillTimer(1);
  restarted = current->AddTimer(Forever, 2, reinterpret_cast<void*>(2));
  return 0;
}

TEST_F(WindowFixture, TimersChangeSafelyInsideACallback) {
  calls[2] = calls[3] = 0;
  current = &window;
  ASSERT_EQ(window.AddTimer(StopsItselfAndStartsAnother, 2, nullptr), 1);
  Pump(100);
  EXPECT_EQ(calls[3], 1);
  EXPECT_EQ(restarted, 1);
  EXPECT_GT(calls[2], 3);
  EXPECT_EQ(window.TimersRunning(), 1);
}

TEST_F(WindowFixture, HotKeySettings) {
  struct Case {
    int32_t setting;
    uint32_t modifiers;
  };
  for (const Case c : {Case{1, HotKeyAlt | HotKeyControl}, Case{2, HotKeyControl}}) {
    CMainWindow w(*system, nullptr, ".", "startup.skin");
    w.RegisterHotKeys(0, CMainWindow::HotKeyCount, c.setting);
    ASSERT_EQ(system->HotKeys().size(), 4u);
    for (uint32_t m : system->HotKeys()) EXPECT_EQ(m, c.modifiers) << c.setting;
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(w.HotKey(i).id, i + 4);
    w.UnregisterHotKeys(0, CMainWindow::HotKeyCount);
    EXPECT_TRUE(system->HotKeys().empty());
  }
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
  window.CreateDemoManager(nullptr, dir);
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
