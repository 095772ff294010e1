// The player program's start-up, main loop and exit over a window system
// that records every call: the order of the start-up steps and of closing
// and exit, the start-up failures (each ends with status 1 after undoing
// what was made, which the leak checker of the sanitizer build watches; a
// second instance with 0),
// the main loop's frames and playlist steps, and what reaches the built-in
// widgets (the pointer, the drag of the window, the tray).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "WinNumbers.h"
#include "app/SkinBench.h"
#include "engine/song/Song.h"
#include "platform/PlatformBackends.h"
#include "player/app/Application.h"
#include "player/app/MainWindow.h"
#include "player/audio/Player.h"
#include "player/demo/DemoManager.h"
#include "support/CorpusSongs.h"
#include "support/RecordingWindowSystem.h"
#include "support/Scratch.h"
#include "support/WaitUntil.h"

namespace {

using tolvtest::RecordingWindowSystem;
using Lines = std::vector<std::string>;

constexpr const char* Ini = "[tolv]\nstartup=startup.skin\nhotkey=1\n[extensions]\nmod=loadmod\n";
// The built-in widgets only: no plug-in library is loaded.
constexpr const char* Skin = "putdemo 1 0 4\nputdemo 0 8 448\nsetdisplaysize 640 480\n";

// Two 640 x 480 frames that differ, and only inside the 8 x 11 box of the
// pointer drawn at (x, y).
void ExpectOnlyThePointerDiffers(const std::vector<uint8_t>& without, const std::vector<uint8_t>& with,
                                 int32_t px, int32_t py) {
  int32_t differ = 0;
  for (int32_t y = 0; y < 480; ++y) {
    for (int32_t x = 0; x < 640; ++x) {
      const size_t i = size_t(y) * 640 + size_t(x);
      if (with[i] == without[i]) continue;
      ++differ;
      EXPECT_TRUE(x >= px && x < px + 8 && y >= py && y < py + 11) << x << " " << y;
    }
  }
  EXPECT_GT(differ, 0);
}

struct AppFixture : ::testing::Test {
  std::string dir;
  std::unique_ptr<tolvtest::InDirectory> in;
  RecordingWindowSystem system;

  void SetUp() override {
    dir = tolvtest::ScratchDir("app");
    for (const char* name : {"tolv.tpk", "tolv.bmp"})
      std::filesystem::copy_file(tolvtest::RunDir() + "/" + name, dir + "/" + name);
    tolvtest::WriteBytes(dir + "/tolv.ini", Ini);
    tolvtest::WriteBytes(dir + "/startup.skin", Skin);
    std::filesystem::create_directory(dir + "/xdg");
    setenv("XDG_RUNTIME_DIR", (dir + "/xdg").c_str(), 1);
    unsetenv("TOLV_DROP");
    in = std::make_unique<tolvtest::InDirectory>(dir);
  }
  void TearDown() override { in.reset(); }

  // The program over `on`, its steps traced into on.log; *app points at it
  // while it runs, for the calls queued on `on`.
  static int32_t Run(RecordingWindowSystem& on, CApplication** app = nullptr) {
    CApplication run(on, DefaultPlatformBackends());
    run.SetTrace(&on.log);
    if (app) *app = &run;
    return run.WinMain();
  }
  int32_t Run(CApplication** app = nullptr) { return Run(system, app); }
  // The log without the frames' shows and palette calls.
  Lines Steps() const {
    Lines out;
    for (const std::string& line : system.log)
      if (line != "window.Show" && line != "window.SetPalette") out.push_back(line);
    return out;
  }
};

// The lines of `want` appear in `log` in this order (others may lie between).
::testing::AssertionResult InOrder(const Lines& log, const Lines& want) {
  auto at = log.begin();
  for (const std::string& w : want) {
    at = std::find(at, log.end(), w);
    if (at == log.end()) {
      std::string all;
      for (const std::string& l : log) all += "  " + l + "\n";
      return ::testing::AssertionFailure() << "\"" << w << "\" missing or out of order in:\n" << all;
    }
    ++at;
  }
  return ::testing::AssertionSuccess();
}

const Lines StartUp = {"lock", "settings", "paths", "objects",
                       // the demo manager's 40 ms tick
                       "StartTimer 1 40", "player settings",
                       // the palette is built before the skin's classes start
                       "palette", "skin", "screens",
                       // the window screen opens before the window exists, and again after
                       "window.Open 640 480", "window",
                       "CreateMainWindow halvoran tol player alpha.1 640 480", "priority",
                       "RaiseProcessPriority", "show", "Show 1", "hot keys", "RegisterHotKey 4 3 190",
                       "RegisterHotKey 5 3 191", "RegisterHotKey 6 3 226", "RegisterHotKey 7 3 186",
                       "open screen", "window.Close", "window.Open 640 480", "resources"};

const Lines Closing = {"close",        "StopTimer 1",       "demo manager gone", "resources gone",
                       "window.Close", "DestroyMainWindow", "PostQuitMessage 0"};

const Lines Exit = {"exit", "UnregisterHotKey 4", "UnregisterHotKey 5", "UnregisterHotKey 6",
                    "UnregisterHotKey 7"};

TEST_F(AppFixture, StartsClosesAndExitsInOrder) {
  EXPECT_EQ(Run(), 0);
  Lines all = StartUp;
  all.insert(all.end(), Closing.begin(), Closing.end());
  all.insert(all.end(), Exit.begin(), Exit.end());
  EXPECT_EQ(Steps(), all);
  // Nothing else was shown or registered, and the palette reached the open
  // screen once the resources were built.
  EXPECT_TRUE(system.Lines("MessageBox").empty());
  EXPECT_TRUE(system.Lines("full.").empty()) << "the full screen is never opened";
  EXPECT_TRUE(InOrder(system.log, {"resources", "window.SetPalette", "close"}));
  EXPECT_FALSE(system.starved);
  EXPECT_FALSE(system.HasWindow());
  EXPECT_TRUE(system.timers.empty());
}

TEST_F(AppFixture, HotKeySettings) {
  struct Case {
    const char* line;
    int32_t registered;  // RegisterHotKey lines
    const char* first;
  };
  for (const Case c : {Case{"hotkey=0", 0, ""}, Case{"hotkey=1", 4, "RegisterHotKey 4 3 190"},
                       Case{"hotkey=2", 4, "RegisterHotKey 4 2 190"}, Case{"", 0, ""}}) {
    SCOPED_TRACE(c.line);
    tolvtest::WriteBytes("tolv.ini", std::string("[tolv]\nstartup=startup.skin\n") + c.line + "\n");
    RecordingWindowSystem on;
    EXPECT_EQ(Run(on), 0);
    const Lines registered = on.Lines("RegisterHotKey");
    ASSERT_EQ(int32_t(registered.size()), c.registered);
    if (c.registered) {
      EXPECT_EQ(registered[0], c.first);
    }
    // Only what was registered is unregistered at exit.
    EXPECT_EQ(on.Lines("UnregisterHotKey").size(), registered.size());
  }
}

TEST_F(AppFixture, ActiveLoopPresentsAFramePerPassAndEscCloses) {
  system.Queue(WM_ACTIVATEAPP, 1);
  for (int i = 0; i < 3; ++i) system.QueueIdle();
  system.Queue(WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(
      InOrder(system.log, {"resources", "LowerWindowThreadPriority", "window.SetPalette", "window.Show",
                           "window.Show", "window.Show", "PostMessage 16 0 0", "close"}));
  // A frame for each pass that found no message waiting.
  EXPECT_EQ(system.windowOutput.shows, 3);
  EXPECT_EQ(system.windowOutput.width, 640);
  EXPECT_EQ(system.windowOutput.height, 480);
}

TEST_F(AppFixture, InactiveLoopPresentsOnlyOnPaint) {
  for (int i = 0; i < 3; ++i) system.QueueIdle();
  system.Queue(WM_PAINT);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(system.windowOutput.shows, 1);
}

TEST_F(AppFixture, F9KeepsPresentingWhileInactiveButNotHiddenInTheTray) {
  system.Queue(WM_KEYDOWN, VK_F9);
  system.QueueIdle();
  system.QueueIdle();
  system.Queue(WM_COMMAND, MenuKeepTaskBar);
  system.QueueIdle();
  system.QueueIdle();
  system.Queue(WM_PAINT);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(system.windowOutput.shows, 2);
  EXPECT_TRUE(InOrder(system.log, {"Show 0", "AddTrayIcon 1312 halvoran tol player", "close",
                                   "RemoveTrayIcon", "demo manager gone"}));
}

TEST_F(AppFixture, ADeferredOpenIsCarriedOutBeforeTheNextFrameUnlessHidden) {
  // A plug-in asks for a file to be opened from inside a message; the loop
  // opens it before it presents, and not while the window is in the tray.
  tolvtest::WriteBytes("small.skin", "setdisplaysize 320 200\n");
  tolvtest::WriteBytes("tiny.skin", "setdisplaysize 100 100\n");
  CApplication* app = nullptr;
  auto defer = [&](const char* path) {
    system.QueueCall([&app, path] { app->Window()->DemoManager()->DeferOpenFile(path); });
  };
  system.Queue(WM_ACTIVATEAPP, 1);
  defer("small.skin");
  system.QueueIdle();
  system.Queue(WM_COMMAND, MenuKeepTaskBar);
  defer("tiny.skin");
  system.QueueIdle();
  system.QueueIdle();
  system.QueueCall([&] { EXPECT_TRUE(app->Window()->DemoManager()->DeferredOpenPending()); });
  system.Queue(WM_COMMAND, MenuBackToRealWindow);
  system.QueueIdle();
  EXPECT_EQ(Run(&app), 0);
  EXPECT_TRUE(InOrder(system.log, {"resources", "window.Open 320 200", "window.Show", "Show 0", "Show 1",
                                   "window.Open 100 100", "window.Show", "close"}));
  EXPECT_EQ(system.Lines("window.Open 100 100").size(), 1u);
  const auto open = std::find(system.log.begin(), system.log.end(), "window.Open 320 200");
  EXPECT_EQ(std::find(system.log.begin(), open, "window.Show"), open)
      << "the first frame already shows the skin";
}

TEST_F(AppFixture, TheTitlePanelsRightButtonHidesToTheTrayAndTheMenuExits) {
  // The panel lies at (8, 448): its right button asks for the tray; the
  // tray's right click shows the menu, whose Exit closes.
  system.menuAnswer = MenuExit;
  system.Queue(WM_RBUTTONDOWN, 0, 10 | 450 << 16);
  system.Queue(WM_RBUTTONUP, 0, 10 | 450 << 16);
  system.Queue(TrayCallbackMsg, 0, WM_RBUTTONUP);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(
      InOrder(system.log, {"PostMessage 273 32773 0", "ShowPopupMenu 32772:&Back to real window 32771:&Exit",
                           "PostMessage 273 32771 0", "Show 0", "AddTrayIcon 1312 halvoran tol player",
                           "PostMessage 16 0 0", "close", "RemoveTrayIcon"}));
}

TEST_F(AppFixture, MouseMovesReachTheWidgetsOnlyWhileActiveAndKeysHideThePointer) {
  // The title panel draws the pointer where the mouse moved; any key that
  // reaches it hides the pointer again.
  std::vector<std::vector<uint8_t>> frames;
  auto snapshot = [&] {
    system.QueueIdle();
    system.QueueCall([&] { frames.push_back(system.windowOutput.picture); });
  };
  const intptr_t at = 300 | 200 << 16;
  system.Queue(WM_MOUSEMOVE, 0, at);  // inactive: not forwarded
  system.Queue(WM_ACTIVATEAPP, 1);
  snapshot();
  system.Queue(WM_MOUSEMOVE, 0, at);
  snapshot();
  system.Queue(WM_KEYUP, 'A', int32_t(0xC0000001u));
  snapshot();
  system.Queue(WM_MOUSEMOVE, 0, at);
  snapshot();
  system.Queue(WM_SYSKEYDOWN, 'A', 1 << 29);
  snapshot();
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[2], frames[0]);
  EXPECT_EQ(frames[4], frames[0]);
  EXPECT_EQ(frames[3], frames[1]);
  // The pointer is all that differs, in its 8 x 11 box.
  ExpectOnlyThePointerDiffers(frames[0], frames[1], 300, 200);
}

TEST_F(AppFixture, InFullScreenTheMouseMeetsWhatIsShownUnderIt) {
  // F12: the 640 x 480 picture twice the size, 64 and 48 pixels in from
  // the desktop's corner, bands around it.
  system.fullOutput.scale = 2, system.fullOutput.left = 64, system.fullOutput.top = 48;
  auto shown = [](int32_t x, int32_t y) { return intptr_t(64 + 2 * x) | intptr_t(48 + 2 * y) << 16; };
  std::vector<std::vector<uint8_t>> frames;
  std::vector<bool> cursor;  // the system's pointer after each of those frames
  auto snapshot = [&] {
    system.QueueIdle();
    system.QueueCall([&] {
      frames.push_back(system.fullOutput.picture);
      cursor.push_back(system.cursorShown);
    });
  };
  size_t presses = 0, timers = 0;
  auto count = [&] {
    system.QueueCall([&] {
      presses = system.Lines("PostMessage 273 32773").size();
      timers = system.Lines("StartTimer 2 20").size();
    });
  };
  system.Queue(WM_ACTIVATEAPP, 1);
  system.Queue(WM_KEYDOWN, VK_F12, 1);
  snapshot();
  system.Queue(WM_MOUSEMOVE, 0, shown(300, 200));
  snapshot();
  system.Queue(WM_MOUSEMOVE, 0, 30 | 30 << 16);  // over the bands
  snapshot();
  // The title panel lies at (8, 448): buttons where it would lie unscaled
  // meet nothing; where it is shown, the right button asks for the tray
  // and the left one starts dragging.
  for (const intptr_t at : {intptr_t(10 | 450 << 16), shown(10, 450)}) {
    system.Queue(WM_LBUTTONDOWN, MK_LBUTTON, at);
    system.Queue(WM_LBUTTONUP, 0, at);
    system.Queue(WM_RBUTTONDOWN, MK_RBUTTON, at);
    system.Queue(WM_RBUTTONUP, 0, at);
    count();
  }
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(system.Lines("full.Open 640 480").size(), 1u);
  EXPECT_EQ(presses, 1u);
  EXPECT_EQ(timers, 1u);
  EXPECT_EQ(system.Lines("PostMessage 273 32773").size(), 1u);

  // The panel draws the pointer at the frame's pixel under it, and none
  // while it is over the bands, where the system's shows instead.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(cursor, (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(frames[2] == frames[0]);
  ExpectOnlyThePointerDiffers(frames[0], frames[1], 300, 200);
}

TEST_F(AppFixture, TheSystemPointerShowsWhereNoPieceOfTheSkinDrawsOne) {
  // Of the shipped skins only the start-up skin places the title panel,
  // which draws the pointer: the others, dropped on the window in turn
  // with F2 back to the start-up skin between them, show the system's.
  const tolvtest::InDirectory run(apptest::RunCopyWithLibraries());
  tolvtest::WriteBytes("tolv.ini", "[tolv]\nstartup=startup.skin\n");
  std::vector<std::string> seen;
  auto look = [&](const std::string& skin) {
    system.QueueIdle();
    system.QueueCall([&, skin] { seen.push_back(skin + (system.cursorShown ? " shown" : " hidden")); });
  };
  system.Queue(WM_ACTIVATEAPP, 1);
  system.Queue(WM_MOUSEMOVE, 0, 300 | 200 << 16);
  look("startup.skin");
  std::vector<std::string> want{"startup.skin hidden"};
  for (const char* skin : {"water.skin", "tunnel.skin", "analyser.skin", "pattern.skin", "trackview.skin"}) {
    WindowMessage drop{WM_DROPFILES, 0, 0, {skin}};
    system.Queue(drop);
    look(skin);
    system.Queue(WM_KEYDOWN, VK_F2, 1);
    look("startup.skin");
    want.insert(want.end(), {std::string(skin) + " shown", "startup.skin hidden"});
  }
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(seen, want);
  EXPECT_TRUE(system.Lines("MessageBox").empty()) << system.Lines("MessageBox")[0];
}

TEST_F(AppFixture, DraggingTheTitlePanelMovesTheWindowWithTheCursor) {
  // Pressed at (10, 450) of the window at (0, 0), 2 pixels right of and
  // below the panel's corner (8, 448): every tick of the 20 ms timer moves
  // the window as far as the cursor has moved since, until the button
  // goes up.
  system.Queue(WM_LBUTTONDOWN, MK_LBUTTON, 10 | 450 << 16);
  system.Queue(WM_LBUTTONDOWN, MK_LBUTTON, 12 | 452 << 16);  // already dragging
  system.QueueCall([&] { system.cursorX = 11, system.cursorY = 450; });
  system.Queue(WM_TIMER, 2);
  system.QueueCall([&] { system.cursorX = 61, system.cursorY = 500; });
  system.Queue(WM_TIMER, 2);
  system.Queue(WM_LBUTTONUP, 0, 10 | 450 << 16);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(InOrder(system.log, {"StartTimer 2 20", "SetWindowRect 1 0 640 480",
                                   "SetWindowRect 51 50 640 480", "StopTimer 2", "close"}));
  EXPECT_EQ(system.Lines("StartTimer 2").size(), 1u);
  EXPECT_EQ(system.Lines("SetWindowRect").size(), 2u);
}

// Until the player's loader is idle (10 s at most).
void WaitForTheLoader(const CPlayer& p) {
  tolvtest::WaitUntil([&] { return !p.LoaderBusy() && !p.Loading(); }, 10000, 10);
}

// While it lives, songs play to a WAVE file in dir at that pace.
struct HeadlessSound {
  HeadlessSound(const std::string& dir, const char* pace) {
    setenv("TOLV_PLATFORM", "headless", 1);
    setenv("TOLV_AUDIO_OUT", (dir + "/out.wav").c_str(), 1);
    setenv("TOLV_AUDIO_PACE", pace, 1);
  }
  ~HeadlessSound() {
    for (const char* name : {"TOLV_PLATFORM", "TOLV_AUDIO_OUT", "TOLV_AUDIO_PACE"}) unsetenv(name);
  }
};

TEST_F(AppFixture, PlayListEntriesStartAtTheNextPassAndAFailedOneIsPassedOver) {
  const HeadlessSound sound(dir, "fast");
  const std::string song = tolvtest::CorpusDir() + "/mod/AnarchyMenu1.mod";
  std::string title = tolvtest::ReadBytes(song).substr(0, 20);
  title.resize(strnlen(title.c_str(), 20));
  ASSERT_FALSE(title.empty());
  CApplication* app = nullptr;
  std::string seen[2];
  auto current = [&] {
    CPlayer* p = app->Player();
    WaitForTheLoader(*p);
    return std::to_string(p->PlayList().Current()) + " " + std::to_string(p->CurrentPlayState()) + " " +
           p->GetCurrentSong()->title;
  };
  // Added before any song: the empty song's play state is 0, so the pass
  // that added them opens the first, which fails, and at once the second;
  // the next pass, whatever message it takes, leaves it playing.
  system.QueueCall([&] {
    app->Player()->PlayList().Add("missing.mod");
    app->Player()->PlayList().Add(song.c_str());
  });
  system.QueueCall([&] { seen[0] = current(); });
  system.QueueCall([&] { seen[1] = current(); });
  EXPECT_EQ(Run(&app), 0);
  EXPECT_EQ(seen[0], "1 1 " + title);
  EXPECT_EQ(seen[1], "1 1 " + title);
}

// A four-channel MOD of one empty pattern at speed 2: a pass of
// 64 x 2 ticks of 20 ms, 2.56 s.
std::string ShortMod() {
  std::string mod(1084 + 1024, '\0');
  mod.replace(0, 5, "short");
  mod[950] = 1;    // song length
  mod[951] = 127;  // restart
  mod.replace(1080, 4, "M.K.");
  mod[1084 + 2] = 0x0F;  // row 0, channel 0: speed
  mod[1084 + 3] = 2;
  return mod;
}

TEST_F(AppFixture, APlayListWhoseOnlyEntryFailsIsTriedOnce) {
  const HeadlessSound sound(dir, "fast");
  CApplication* app = nullptr;
  std::string seen[3];
  auto current = [&] {
    CPlayer* p = app->Player();
    WaitForTheLoader(*p);
    return std::to_string(p->PlayList().Current()) + " " + std::to_string(p->CurrentPlayState()) + " " +
           std::to_string(p->LastOpenOutcome()) + " " + p->GetCurrentSong()->title;
  };
  // The pass that adds it tries the entry, which does not load.
  system.QueueCall([&] { app->Player()->PlayList().Add("later.mod"); });
  // Now the file would load; the passes after must not try it again (they
  // would at every frame, the list moving on to the same entry).
  system.QueueCall([&] {
    seen[0] = current();
    tolvtest::WriteBytes(dir + "/later.mod", ShortMod());
  });
  system.QueueCall([&] { seen[1] = current(); });
  system.QueueCall([&] { seen[2] = current(); });
  EXPECT_EQ(Run(&app), 0);
  const std::string failed = "0 0 " + std::to_string(OpenLoadFailed) + " ";
  EXPECT_EQ(seen[0], failed);
  EXPECT_EQ(seen[1], failed);
  EXPECT_EQ(seen[2], failed);
}

TEST_F(AppFixture, HotKeysPlayTheNextEntryAndFadeOut) {
  // At real-time pace the fade does not end while the test looks.
  const HeadlessSound sound(dir, "realtime");
  const std::string a = tolvtest::CorpusDir() + "/mod/AnarchyMenu1.mod";
  const std::string b = tolvtest::CorpusDir() + "/mod/kollaps-tron.mod";
  CApplication* app = nullptr;
  std::string seen[3];
  int32_t randomFlag = -1;
  auto now = [&] {
    CPlayer* p = app->Player();
    WaitForTheLoader(*p);
    return std::to_string(p->PlayList().Current()) + " fade " + std::to_string(p->GetCurrentSong()->fadeOn);
  };
  system.QueueCall([&] {
    app->Player()->PlayList().Add(a.c_str());
    app->Player()->PlayList().Add(b.c_str());
  });
  system.QueueCall([&] { seen[0] = now(); });
  system.Queue(WM_HOTKEY, 4);  // next
  system.QueueCall([&] { seen[1] = now(); });
  system.Queue(WM_HOTKEY, 6);  // fade out
  system.QueueCall([&] { seen[2] = now(); });
  // Any hot key message first takes the random flag from option 33, even
  // one of no entry.
  // Any value but 0 is the random order.
  system.QueueCall([&] { app->Player()->SetOption(OptionRandom, 2); });
  system.Queue(WM_HOTKEY, 99);
  system.QueueCall([&] { randomFlag = app->Player()->PlayList().Flags(); });
  EXPECT_EQ(Run(&app), 0);
  EXPECT_EQ(seen[0], "0 fade 0");
  EXPECT_EQ(seen[1], "1 fade 0");
  EXPECT_EQ(seen[2], "1 fade 1");
  EXPECT_EQ(randomFlag, 1);
}

TEST_F(AppFixture, ASongThatEndsWhileInactiveIsFollowedAtTheNextMessage) {
  const HeadlessSound sound(dir, "realtime");
  tolvtest::WriteBytes(dir + "/short.mod", ShortMod());
  const std::string next = tolvtest::CorpusDir() + "/mod/AnarchyMenu1.mod";
  CApplication* app = nullptr;
  std::string seen[3];
  auto now = [&] {
    CPlayer* p = app->Player();
    return std::to_string(p->PlayList().Current()) + " " + std::to_string(p->CurrentPlayState() == 1);
  };
  system.QueueCall([&] {
    app->Player()->PlayList().Add("short.mod");
    app->Player()->PlayList().Add(next.c_str());
  });
  system.QueueCall([&] { seen[0] = now(); });
  // The window stays inactive: nothing but this message runs the loop,
  // which waits here until the pass has ended.
  system.QueueCall([&] {
    tolvtest::WaitUntil([&] { return app->Player()->CurrentPlayState() != 1; }, 30000, 10);
    seen[1] = now();
  });
  system.QueueCall([&] { seen[2] = now(); });
  EXPECT_EQ(Run(&app), 0);
  EXPECT_EQ(seen[0], "0 1") << "the short song plays";
  EXPECT_EQ(seen[1], "0 0") << "its pass has ended";
  EXPECT_EQ(seen[2], "1 1") << "the message after the end moved the list on";
}

// --- start-up failures: status 1, what was made undone, the message each
// one shows ---

struct Failure {
  const char* name;
  std::function<void(AppFixture&)> setup;
  const char* message;  // the MessageBox line, "" for none
  Lines made;           // steps reached, then what was undone, in order
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

const Lines Undone = {"start-up failed", "close", "demo manager gone", "resources gone"};

Lines Then(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct StartUpFailure : AppFixture, ::testing::WithParamInterface<Failure> {};

TEST_P(StartUpFailure, EndsWithStatus1) {
  GetParam().setup(*this);
  EXPECT_EQ(Run(), 1);
  const Lines boxes = system.Lines("MessageBox");
  if (*GetParam().message) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], GetParam().message);
  } else {
    EXPECT_TRUE(boxes.empty()) << boxes[0];
  }
  EXPECT_TRUE(InOrder(Steps(), GetParam().made));
  EXPECT_FALSE(system.HasWindow());
  EXPECT_FALSE(system.windowOutput.open);
  EXPECT_TRUE(system.timers.empty());
  EXPECT_TRUE(system.Lines("window.Show").empty()) << "no frame was presented";
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartUpFailure,
    ::testing::Values(
        Failure{"NoStartupKey", [](AppFixture&) { tolvtest::WriteBytes("tolv.ini", "[tolv]\nhotkey=1\n"); },
                "MessageBox tolv: cannot open  (error)", Then({"skin"}, Then(Undone, {"exit"}))},
        Failure{"EmptyStartup", [](AppFixture&) { tolvtest::WriteBytes("tolv.ini", "[tolv]\nstartup=\n"); },
                "MessageBox tolv: cannot open  (error)", Then({"skin"}, Undone)},
        Failure{"MissingSkin", [](AppFixture&) { std::filesystem::remove("startup.skin"); },
                "MessageBox tolv: cannot open startup.skin (error)", Then({"skin"}, Undone)},
        Failure{"WindowFails", [](AppFixture& f) { f.system.failCreateWindow = true; }, "",
                Then({"window", "CreateMainWindow halvoran tol player alpha.1 640 480"},
                     Then(Undone, {"window.Close", "exit"}))},
        Failure{"ScreenFails", [](AppFixture& f) { f.system.windowOutput.failOpen = true; }, "",
                Then({"open screen", "window.Open 640 480", "resources"},
                     Then(Undone, {"DestroyMainWindow", "exit", "UnregisterHotKey 4"}))},
        Failure{"MissingPack", [](AppFixture&) { std::filesystem::remove("tolv.tpk"); },
                "MessageBox tolv: "
                "tolv.tpk\xe3\x81\x8c\xe8\xa6\x8b\xe3\x81\xa4\xe3\x81\x8b\xe3\x82\x8a\xe3\x81\xbe"
                "\xe3\x81\x9b\xe3\x82\x93\xe3\x81\xa7\xe3\x81\x97\xe3\x81\x9f",
                Then({"resources"},
                     Then(Undone, {"window.Close", "DestroyMainWindow", "exit", "UnregisterHotKey 7"}))},
        Failure{"PackNotAPack", [](AppFixture&) { tolvtest::WriteBytes("tolv.tpk", "nothing\n"); },
                "MessageBox tolv: "
                "tolv.tpk\xe3\x81\x8c\xe8\xa6\x8b\xe3\x81\xa4\xe3\x81\x8b\xe3\x82\x8a\xe3\x81\xbe"
                "\xe3\x81\x9b\xe3\x82\x93\xe3\x81\xa7\xe3\x81\x97\xe3\x81\x9f",
                Then({"resources"}, Undone)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppFixture, ASecondInstanceEndsBeforeAnythingIsMade) {
  const int fd = open((dir + "/xdg/tolv.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(Run(), 0);
  close(fd);
  EXPECT_EQ(system.log, (Lines{"lock", "start-up failed"}));
}

}  // namespace
