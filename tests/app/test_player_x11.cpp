// The player on SDL2 under a private Xvfb: the window is found by its
// title, takes the focus and carries the project's icon, shows the
// start-up screen as the headless backend draws it, plays a file dropped
// on it over XDND as tolv-render renders it (SDL's disk driver), pauses on
// the pause hot key and ends on Escape with status 0. Hidden to the tray,
// it registers its icon with a tray host on a private session bus, and a
// click on the icon shows the window again. Dragged by its title panel, the
// window moves as far as the pointer does; the full screen (F12) shows the
// start-up picture centred on the desktop, and F12 back gives back the
// threads and the memory it took; there the mouse meets what is shown under
// it, twice the size and beside bands. The desktop's pointer shows over the
// window wherever no piece of the skin draws one. A signal while SDL's box
// shows (the start-up failure's, the tray menu) ends the player, box and
// all. Without a display the player ends at start-up with one line on
// standard error, unless an off-screen driver is chosen on purpose, and
// ./run.sh ends with its status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "app/PlayerRun.h"
#include "app/X11Session.h"
#include "app/XwdImage.h"
#include "platform/screen/IndexedPng.h"
#include "player/app/WindowIcon.h"
#include "support/FakeTrayWatcher.h"
#include "support/PrivateSessionBus.h"
#include "support/Scratch.h"

namespace {

using apptest::RunFolder;
using apptest::StartUpShot;
using apptest::StillSkin;
using rendertest::Quote;
using x11test::Have;
using x11test::Process;
using x11test::WaitUntil;
using x11test::Xvfb;

constexpr size_t FrameBytes = 4, Rate = 44100;
constexpr const char* Title = "halvoran tol player";

std::vector<int16_t> Samples(const std::string& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = int16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
  return s;
}

// The first frame with sound (the size when there is none).
size_t FirstSound(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size() && bytes[i] == 0) ++i;
  return i / FrameBytes;
}

// The screenshot `png` of a headless run of script as RGB bytes.
bool HeadlessPicture(const RunFolder& run, const std::string& script, const std::string& png,
                     x11test::XwdImage& picture, std::string* why) {
  const auto r = run.Run(script);
  if (r.status != 0) return *why = r.err, false;
  std::vector<uint8_t> pixels, palette;
  int32_t w = 0, h = 0;
  if (!ReadIndexedPng(run.Path(png), pixels, w, h, palette)) return *why = "no " + png, false;
  picture.width = uint32_t(w), picture.height = uint32_t(h);
  picture.rgb.resize(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    picture.rgb[3 * i + 0] = palette[pixels[i] * 4u + 2];
    picture.rgb[3 * i + 1] = palette[pixels[i] * 4u + 1];
    picture.rgb[3 * i + 2] = palette[pixels[i] * 4u + 0];
  }
  return true;
}

// The headless start-up screenshot as RGB bytes.
bool HeadlessStartPicture(const RunFolder& run, x11test::XwdImage& picture, std::string* why) {
  return HeadlessPicture(run, StartUpShot, "start.png", picture, why);
}

size_t Differences(const x11test::XwdImage& a, const x11test::XwdImage& b) {
  if (a.width != b.width || a.height != b.height) return a.rgb.size() + b.rgb.size();
  size_t n = 0;
  for (size_t i = 0; i < a.rgb.size(); i += 3)
    n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
  return n;
}

// The id of the visible window titled Title ("" while there is none).
std::string VisibleWindow(const Xvfb& x) {
  std::string ids;
  x.Run(std::string("xdotool search --onlyvisible --name '") + Title + "'", &ids);
  return ids.substr(0, ids.find('\n'));
}

// The command that runs tolv on SDL2 on x's display in run's folder; env:
// more VAR=value words. SDL_VIDEODRIVER=x11: a player that cannot reach the
// display says so and ends. No renderer is named: what the player chooses
// itself is what runs (and what the full screen's figures measure).
std::string TolvOnDisplay(const Xvfb& x, const RunFolder& run, const std::string& env) {
  return "exec " + x.Env() + "XDG_RUNTIME_DIR=" + Quote(run.Path("xdg")) + " " + env +
         " SDL_VIDEODRIVER=x11 TOLV_PLATFORM=sdl " + Quote(tolvtest::BinDir() + "/tolv");
}

// Waits until the window shows the headless start-up picture: by then the
// player has finished starting (its hot keys are grabbed after the window
// shows, its palette comes with its resources). False after seconds, with
// how the last picture differed in *why.
bool WaitForStartUpPicture(const Xvfb& x, const RunFolder& run, const std::string& window,
                           const x11test::XwdImage& expected, double seconds, std::string* why) {
  x11test::XwdImage shown;
  size_t differ = 0;
  const bool same = WaitUntil(
      [&] {
        if (x.Run("xwd -silent -id " + window + " -out start.xwd") != 0) return false;
        if (!x11test::ReadXwd(rendertest::Slurp(run.Path("start.xwd")), shown, why)) return false;
        differ = Differences(shown, expected);
        return differ == 0;
      },
      seconds);
  if (!same)
    *why += " " + std::to_string(shown.width) + "x" + std::to_string(shown.height) + " against " +
            std::to_string(expected.width) + "x" + std::to_string(expected.height) + ", " +
            std::to_string(differ) + " pixels differ";
  return same;
}

// Whether one of SDL's boxes (the start-up failure's, the tray menu) shows:
// a window titled as the box's caption, "tolv".
bool BoxShows(const Xvfb& x) {
  std::string tree;
  x.Run("xwininfo -root -tree", &tree);
  return tree.find("\"tolv\":") != std::string::npos;
}

// The words of the window's _NET_WM_ICON (width, height, pixels...).
std::vector<uint32_t> NetWmIcon(const Xvfb& x, const std::string& window) {
  std::string out;
  std::vector<uint32_t> words;
  if (x.Run("xprop -id " + window + " -notype 32c _NET_WM_ICON", &out) != 0) return words;
  const size_t equals = out.find('=');
  if (equals == std::string::npos) return words;
  std::istringstream in(out.substr(equals + 1));
  std::string word;
  while (std::getline(in, word, ',')) words.push_back(uint32_t(std::stoul(word)));
  return words;
}

// Waits for the started tolv's visible window, focuses it and waits until it shows the
// start-up picture; false with *why when it does not.
bool WaitShown(const Xvfb& x, const RunFolder& run, Process& tolv, const x11test::XwdImage& expected,
               std::string* window, std::string* why) {
  if (!tolv.Started()) return *why = "tolv did not start", false;
  if (!WaitUntil(
          [&] {
            *window = VisibleWindow(x);
            return tolv.Ended() || !window->empty();
          },
          60))
    return *why = std::string("no window titled \"") + Title + "\"", false;
  if (tolv.Ended()) return *why = rendertest::Slurp(run.Path("stderr.txt")), false;
  if (x.Run("xdotool windowfocus --sync " + *window) != 0) return *why = "cannot focus the window", false;
  return WaitForStartUpPicture(x, run, *window, expected, 60, why);
}

// The window's top-left on the screen (-1, -1 when unknown).
std::pair<int, int> WindowPosition(const Xvfb& x, const std::string& window) {
  std::string out;
  int left = -1, top = -1;
  if (x.Run("xdotool getwindowgeometry " + window, &out) != 0) return {-1, -1};
  const size_t at = out.find("Position: ");
  if (at == std::string::npos || sscanf(out.c_str() + at, "Position: %d,%d", &left, &top) != 2)
    return {-1, -1};
  return {left, top};
}

// A figure of /proc/PID/status ("Threads", "VmRSS" in kB); -1 when unknown.
long ProcessFigure(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
  return -1;
}

// Pixels of the screen that differ from the picture placed at (left, top),
// scale times its size, black around it.
size_t DifferencesPlaced(const x11test::XwdImage& screen, const x11test::XwdImage& picture, uint32_t left,
                         uint32_t top, uint32_t scale = 1) {
  size_t n = 0;
  for (uint32_t y = 0; y < screen.height; ++y) {
    for (uint32_t xx = 0; xx < screen.width; ++xx) {
      const uint8_t* shown = &screen.rgb[(size_t(y) * screen.width + xx) * 3];
      const bool inside =
          xx >= left && y >= top && xx - left < picture.width * scale && y - top < picture.height * scale;
      const uint8_t black[3] = {0, 0, 0};
      const uint8_t* want =
          inside ? &picture.rgb[(size_t((y - top) / scale) * picture.width + (xx - left) / scale) * 3]
                 : black;
      n += shown[0] != want[0] || shown[1] != want[1] || shown[2] != want[2];
    }
  }
  return n;
}

// Every test of the player on a display starts from a run folder with the
// still skin, its headless start-up picture and a private Xvfb (1024 x 768
// unless a test's fixture asks for another size) whose pointer stays where
// the window is not.
class PlayerX11 : public ::testing::Test {
 protected:
  PlayerX11() = default;
  PlayerX11(int width, int height) : desktopWidth(width), desktopHeight(height) {}
  void SetUp() override {
    if (!Have("Xvfb") || !Have("xdotool") || !Have("xwd")) GTEST_SKIP() << "needs Xvfb, xdotool and xwd";
    ASSERT_FALSE(run.dir.empty());
    run.Write("startup.skin", StillSkin);
    std::string why;
    ASSERT_TRUE(HeadlessStartPicture(run, expected, &why)) << why;
    xvfb = std::make_unique<Xvfb>(run.dir, desktopWidth, desktopHeight);
    ASSERT_TRUE(xvfb->Up()) << rendertest::Slurp(run.Path("xvfb.txt"));
    ASSERT_EQ(xvfb->Run("xdotool mousemove 1000 700"), 0);
  }

  // The player on the server, with the tray host of the private session
  // bus bus to show its icon on.
  Process StartWithTray(const tolvtest::PrivateSessionBus& bus) {
    return Process(
        run.dir,
        TolvOnDisplay(*xvfb, run,
                      "DBUS_SESSION_BUS_ADDRESS=" + Quote(bus.Address()) + " SDL_AUDIODRIVER=dummy"),
        run.Path("stdout.txt"), run.Path("stderr.txt"));
  }

  int desktopWidth = 1024, desktopHeight = 768;
  RunFolder run;
  x11test::XwdImage expected;
  std::unique_ptr<Xvfb> xvfb;
};

// A desktop on which the full screen shows the 640 x 480 picture twice the
// size (1280 x 960), 60 and 20 pixels in from its corner.
class PlayerX11WideDesktop : public PlayerX11 {
 protected:
  PlayerX11WideDesktop() : PlayerX11(1400, 1000) {}
};

TEST_F(PlayerX11, StartsDrawsPlaysADropPausesAndEndsOnEscape) {
  const Xvfb& x = *xvfb;
  std::string why;
  // The disk driver writes 1024 frames every 40 ms: slower than real time,
  // so the player always keeps ahead of it.
  Process tolv(run.dir,
               TolvOnDisplay(x, run, "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw SDL_DISKAUDIODELAY=40"),
               run.Path("stdout.txt"), run.Path("stderr.txt"));
  ASSERT_TRUE(tolv.Started());
  auto err = [&] { return rendertest::Slurp(run.Path("stderr.txt")); };

  // Found by its title, and focused.
  std::string window;
  ASSERT_TRUE(WaitUntil(
      [&] {
        window = VisibleWindow(x);
        return tolv.Ended() || !window.empty();
      },
      60))
      << "no window titled \"" << Title << "\"";
  ASSERT_FALSE(tolv.Ended()) << err();
  ASSERT_EQ(x.Run("xdotool windowfocus --sync " + window), 0);

  // The project's icon is the window's.
  if (Have("xprop")) {
    WindowIcon icon;
    ASSERT_TRUE(LoadWindowIcon(run.Path(WindowIconName), icon));
    std::vector<uint32_t> expect{uint32_t(icon.width), uint32_t(icon.height)};
    expect.insert(expect.end(), icon.argb.begin(), icon.argb.end());
    EXPECT_EQ(NetWmIcon(x, window), expect);
  }

  // The start-up screen, once drawn, is the headless one.
  EXPECT_TRUE(WaitForStartUpPicture(x, run, window, expected, 30, &why)) << why;

  // A song dropped on the window plays.
  const std::string song = tolvtest::CorpusDir() + "/mod/AnarchyMenu1.mod";
  constexpr size_t Seconds = 5;
  std::string out;
  ASSERT_EQ(
      x.Run(Quote(tolvtest::TestDir() + "/tolv-xdnd-drop") + " --timeout 30 " + window + " " + Quote(song),
            &out),
      0)
      << out;
  std::string raw;
  ASSERT_TRUE(WaitUntil(
      [&] {
        raw = rendertest::Slurp(run.Path("out.raw"));
        const size_t first = FirstSound(raw);
        return tolv.Ended() ||
               (first * FrameBytes < raw.size() && raw.size() >= (first + (Seconds + 1) * Rate) * FrameBytes);
      },
      120))
      << "less than " << Seconds << " s of sound";
  ASSERT_FALSE(tolv.Ended()) << err();

  // The pause hot key: silence follows.
  ASSERT_EQ(x.Run("xdotool key ctrl+alt+slash"), 0);
  const size_t pausedAt = rendertest::Slurp(run.Path("out.raw")).size();
  const size_t Quiet = Rate * FrameBytes;  // a second
  EXPECT_TRUE(WaitUntil(
      [&] {
        const std::string now = rendertest::Slurp(run.Path("out.raw"));
        if (now.size() < pausedAt + Quiet) return false;
        return now.find_first_not_of('\0', now.size() - Quiet) == std::string::npos;
      },
      60))
      << "no second of silence after the pause hot key";

  // Escape ends the player, paused as it is.
  ASSERT_EQ(x.Run("xdotool key Escape"), 0);
  int status = -1;
  ASSERT_TRUE(tolv.WaitEnd(60, &status)) << "tolv did not end on Escape";
  EXPECT_EQ(status, 0) << err();

  const auto r = rendertest::Render("--force --seconds " + std::to_string(Seconds) + " " + Quote(song) + " " +
                                        Quote(run.Path("render.wav")),
                                    run.dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string refBytes = apptest::WaveData(run.Path("render.wav"));
  raw = rendertest::Slurp(run.Path("out.raw"));
  const size_t lead = FirstSound(refBytes), sound = FirstSound(raw);
  ASSERT_LT(lead * FrameBytes, refBytes.size());
  ASSERT_GE(sound, lead);
  const std::vector<int16_t> ref = Samples(refBytes);
  const std::vector<int16_t> all = Samples(raw);
  const size_t from = 2 * (sound - lead);
  ASSERT_GE(all.size() - from, ref.size()) << "less than " << Seconds << " s of sound";
  EXPECT_TRUE(std::equal(ref.begin(), ref.end(), all.begin() + ptrdiff_t(from)));
}

TEST_F(PlayerX11, TrayIconClickShowsTheHiddenWindow) {
  tolvtest::PrivateSessionBus bus;
  if (bus.Address().empty()) GTEST_SKIP() << "no private session bus: " << bus.Why();
  tolvtest::FakeTrayWatcher watcher(bus.Address());
  ASSERT_EQ(watcher.Why(), "");
  const Xvfb& x = *xvfb;
  std::string why;
  Process tolv = StartWithTray(bus);
  ASSERT_TRUE(tolv.Started());
  auto err = [&] { return rendertest::Slurp(run.Path("stderr.txt")); };
  // The titles of every window, for a failure's message.
  auto windowNames = [&] {
    std::string all;
    x.Run("xdotool search --name '.*' getwindowname %@", &all);
    return "windows:\n" + all;
  };
  std::string window;
  ASSERT_TRUE(WaitUntil(
      [&] {
        window = VisibleWindow(x);
        return tolv.Ended() || !window.empty();
      },
      120))
      << "no window titled \"" << Title << "\"\n"
      << err() << windowNames();
  ASSERT_FALSE(tolv.Ended()) << err();
  ASSERT_EQ(x.Run("xdotool windowfocus --sync " + window), 0);
  // The hot keys are taken once the player has started, not when its
  // window shows.
  ASSERT_TRUE(WaitForStartUpPicture(x, run, window, expected, 60, &why)) << why << "\n" << err();

  // The task hot key hides the window and the icon registers.
  ASSERT_EQ(x.Run("xdotool key ctrl+alt+semicolon"), 0);
  std::vector<std::string> names;
  ASSERT_TRUE(WaitUntil(
      [&] {
        if (names.empty()) names = watcher.WaitForRegistrations(1, 0);
        return tolv.Ended() || (!names.empty() && VisibleWindow(x).empty());
      },
      60))
      << "no icon registered for the hidden window\n"
      << err();
  ASSERT_FALSE(tolv.Ended()) << err();
  EXPECT_EQ(names[0].rfind("org.kde.StatusNotifierItem-", 0), 0u) << names[0];

  // A click on the icon shows the window again.
  EXPECT_GE(watcher.Click(names[0], "Activate"), 0);
  ASSERT_TRUE(WaitUntil(
      [&] {
        window = VisibleWindow(x);
        return tolv.Ended() || !window.empty();
      },
      60))
      << "the window stayed hidden\n"
      << err() << windowNames();
  ASSERT_FALSE(tolv.Ended()) << err();
  ASSERT_EQ(x.Run("xdotool windowfocus --sync " + window), 0);
  ASSERT_EQ(x.Run("xdotool key Escape"), 0);
  int status = -1;
  ASSERT_TRUE(tolv.WaitEnd(60, &status)) << "tolv did not end on Escape";
  EXPECT_EQ(status, 0) << err();
  // The icon went away with the shown window: it registered once.
  EXPECT_EQ(watcher.WaitForRegistrations(2, 0).size(), 1u);
}

// The tray icon's menu is SDL's box too: a signal while it shows ends the
// player as at any other time, the menu with it.
TEST_F(PlayerX11, ASignalEndsThePlayerUnderItsTrayMenu) {
  tolvtest::PrivateSessionBus bus;
  if (bus.Address().empty()) GTEST_SKIP() << "no private session bus: " << bus.Why();
  tolvtest::FakeTrayWatcher watcher(bus.Address());
  ASSERT_EQ(watcher.Why(), "");
  const Xvfb& x = *xvfb;
  std::string why;
  Process tolv = StartWithTray(bus);
  auto err = [&] { return rendertest::Slurp(run.Path("stderr.txt")); };
  std::string window;
  ASSERT_TRUE(WaitShown(x, run, tolv, expected, &window, &why)) << why;
  ASSERT_EQ(x.Run("xdotool key ctrl+alt+semicolon"), 0);
  std::vector<std::string> names;
  ASSERT_TRUE(WaitUntil(
      [&] {
        if (names.empty()) names = watcher.WaitForRegistrations(1, 0);
        return tolv.Ended() || !names.empty();
      },
      60))
      << "no icon registered for the hidden window\n"
      << err();
  ASSERT_FALSE(tolv.Ended()) << err();
  EXPECT_GE(watcher.Click(names[0], "ContextMenu"), 0);
  ASSERT_TRUE(WaitUntil([&] { return tolv.Ended() || BoxShows(x); }, 60)) << "no menu\n" << err();
  ASSERT_FALSE(tolv.Ended()) << err();
  ASSERT_EQ(kill(tolv.Pid(), SIGTERM), 0);
  int status = -1;
  ASSERT_TRUE(tolv.WaitEnd(30, &status)) << "the player runs on under its menu";
  EXPECT_EQ(status, 128 + SIGTERM) << err();
  EXPECT_TRUE(WaitUntil([&] { return !BoxShows(x); }, 30)) << "the menu outlives the player";
}

TEST_F(PlayerX11, DraggingTheTitlePanelMovesTheWindowAsFarAsThePointer) {
  const Xvfb& x = *xvfb;
  std::string why;
  Process tolv(run.dir, TolvOnDisplay(x, run, "SDL_AUDIODRIVER=dummy"), run.Path("stdout.txt"),
               run.Path("stderr.txt"));
  std::string window;
  ASSERT_TRUE(WaitShown(x, run, tolv, expected, &window, &why)) << why;
  ASSERT_EQ(WindowPosition(x, window), std::make_pair(0, 0));

  // Each drag presses on the panel (at (8, 448) of the window) at (100,
  // 452), moves the pointer and lets go once the window has followed.
  const struct { int dx, dy; } drags[] = {{1, 0}, {0, 1}, {50, 50}, {-50, 0}};
  std::pair<int, int> at{0, 0};
  for (const auto& d : drags) {
    SCOPED_TRACE(std::to_string(d.dx) + ", " + std::to_string(d.dy));
    const int px = at.first + 100, py = at.second + 452;
    ASSERT_EQ(x.Run("xdotool mousemove " + std::to_string(px) + " " + std::to_string(py) + " mousedown 1"),
              0);
    ASSERT_EQ(x.Run("xdotool mousemove " + std::to_string(px + d.dx) + " " + std::to_string(py + d.dy)), 0);
    const std::pair<int, int> want{at.first + d.dx, at.second + d.dy};
    std::pair<int, int> shown;
    EXPECT_TRUE(WaitUntil(
        [&] {
          shown = WindowPosition(x, window);
          return shown == want;
        },
        10))
        << "the window went to " << shown.first << ", " << shown.second;
    ASSERT_EQ(x.Run("xdotool mouseup 1"), 0);
    at = want;
  }
  // Let go, it stays where it is when the pointer moves on (the press
  // points above were where the pointer already was).
  ASSERT_EQ(x.Run("xdotool sleep 0.5 mousemove 900 700 sleep 0.3"), 0);
  EXPECT_EQ(WindowPosition(x, window), at);
  ASSERT_EQ(x.Run("xdotool key Escape"), 0);
  int status = -1;
  ASSERT_TRUE(tolv.WaitEnd(60, &status)) << "tolv did not end on Escape";
  EXPECT_EQ(status, 0) << rendertest::Slurp(run.Path("stderr.txt"));
}

TEST_F(PlayerX11, TheFullScreenShowsThePictureCentredAndGivesBackWhatItTook) {
  const Xvfb& x = *xvfb;
  std::string why;
  Process tolv(run.dir, TolvOnDisplay(x, run, "SDL_AUDIODRIVER=dummy"), run.Path("stdout.txt"),
               run.Path("stderr.txt"));
  ASSERT_TRUE(tolv.Started());
  auto err = [&] { return rendertest::Slurp(run.Path("stderr.txt")); };
  std::string window;
  ASSERT_TRUE(WaitShown(x, run, tolv, expected, &window, &why)) << why;
  const long threads = ProcessFigure(tolv.Pid(), "Threads"), memory = ProcessFigure(tolv.Pid(), "VmRSS");
  ASSERT_GT(threads, 0);
  ASSERT_GT(memory, 0);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The 640 x 480 picture in the middle of the 1024 x 768 desktop.
    ASSERT_EQ(x.Run("xdotool key F12"), 0);
    x11test::XwdImage screen;
    size_t differ = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
          if (x.Run("xwd -silent -root -out full.xwd") != 0) return false;
          if (!x11test::ReadXwd(rendertest::Slurp(run.Path("full.xwd")), screen, &why)) return false;
          differ = DifferencesPlaced(screen, expected, (1024 - 640) / 2, (768 - 480) / 2);
          return differ == 0;
        },
        30))
        << differ << " pixels differ\n"
        << err();
    ASSERT_FALSE(tolv.Ended()) << err();
    // Back in the window, the figures are the window's again: no thread
    // stays, nor more than a few frames' memory (the sanitizers keep what
    // is freed for a while; a GL driver keeps some 90 MB and a thread a
    // core).
    ASSERT_EQ(x.Run("xdotool key F12"), 0);
    // (SDL may have made the window anew.)
    std::string geometry;
    EXPECT_TRUE(WaitUntil(
        [&] {
          window = VisibleWindow(x);
          geometry.clear();
          if (!window.empty()) x.Run("xdotool getwindowgeometry " + window, &geometry);
          return geometry.find("Geometry: 640x480") != std::string::npos;
        },
        30))
        << geometry;
    // The title panel draws the pointer where it left the full screen (at
    // the window's corner, where the window shrank away from it); a key
    // after that hides it.
    ASSERT_EQ(x.Run("xdotool key shift"), 0);
    EXPECT_TRUE(WaitForStartUpPicture(x, run, window, expected, 30, &why)) << why;
    EXPECT_EQ(ProcessFigure(tolv.Pid(), "Threads"), threads);
    const long grown = ProcessFigure(tolv.Pid(), "VmRSS") - memory;
    EXPECT_LT(grown, 24 * 1024) << "kB kept";
  }
  ASSERT_EQ(x.Run("xdotool key Escape"), 0);
  int status = -1;
  ASSERT_TRUE(tolv.WaitEnd(60, &status)) << "tolv did not end on Escape";
  EXPECT_EQ(status, 0) << err();
}

TEST_F(PlayerX11, TheDesktopsPointerShowsWhereNoPieceOfTheSkinDrawsOne) {
  const Xvfb& x = *xvfb;
  std::string why;
  // A skin of the title strip alone: nothing of it draws the pointer.
  run.Write("strip.skin", "putdemo 1 0 4\nsetdisplaysize 640 480\n");
  Process tolv(run.dir, TolvOnDisplay(x, run, "SDL_AUDIODRIVER=dummy"), run.Path("stdout.txt"),
               run.Path("stderr.txt"));
  auto err = [&] { return rendertest::Slurp(run.Path("stderr.txt")); };
  std::string window;
  ASSERT_TRUE(WaitShown(x, run, tolv, expected, &window, &why)) << why;
  std::string pointer;
  auto pointerIs = [&](const std::string& state) {
    return WaitUntil(
        [&] {
          x.Run(Quote(tolvtest::TestDir() + "/tolv-cursor-shown"), &pointer);
          return pointer == state + "\n";
        },
        30);
  };
  // Over the still skin, whose title panel draws it, the desktop's is hidden.
  ASSERT_EQ(x.Run("xdotool mousemove 300 200"), 0);
  EXPECT_TRUE(pointerIs("hidden")) << pointer << err();
  std::string out;
  ASSERT_EQ(x.Run(Quote(tolvtest::TestDir() + "/tolv-xdnd-drop") + " --timeout 30 " + window + " " +
                      Quote(run.Path("strip.skin")),
                  &out),
            0)
      << out;
  EXPECT_TRUE(pointerIs("shown")) << pointer << err();
  // F2: the start-up skin again.
  ASSERT_EQ(x.Run("xdotool key F2"), 0);
  EXPECT_TRUE(pointerIs("hidden")) << pointer << err();
  ASSERT_EQ(x.Run("xdotool key Escape"), 0);
  int status = -1;
  ASSERT_TRUE(tolv.WaitEnd(60, &status)) << "tolv did not end on Escape";
  EXPECT_EQ(status, 0) << err();
}

TEST_F(PlayerX11WideDesktop, InFullScreenTheMouseMeetsWhatIsShownUnderIt) {
  const Xvfb& x = *xvfb;
  std::string why;
  // The title panel draws the pointer at (300, 200) of the frame.
  x11test::XwdImage pointed;
  ASSERT_TRUE(HeadlessPicture(run, "move 300 200\nframes 3\nscreenshot pointed.png\nclose\n", "pointed.png",
                              pointed, &why))
      << why;
  Process tolv(run.dir, TolvOnDisplay(x, run, "SDL_AUDIODRIVER=dummy"), run.Path("stdout.txt"),
               run.Path("stderr.txt"));
  auto err = [&] { return rendertest::Slurp(run.Path("stderr.txt")); };
  std::string window;
  ASSERT_TRUE(WaitShown(x, run, tolv, expected, &window, &why)) << why;
  const uint32_t left = 60, top = 20, scale = 2;
  auto showing = [&](const x11test::XwdImage& picture) {
    x11test::XwdImage screen;
    size_t differ = 0;
    const bool same = WaitUntil(
        [&] {
          if (x.Run("xwd -silent -root -out full.xwd") != 0) return false;
          if (!x11test::ReadXwd(rendertest::Slurp(run.Path("full.xwd")), screen, &why)) return false;
          differ = DifferencesPlaced(screen, picture, left, top, scale);
          return differ == 0;
        },
        30);
    return same ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << differ << " pixels differ";
  };
  ASSERT_EQ(x.Run("xdotool key F12"), 0);
  // Over the bands the pointer is outside the frame: the panel draws none.
  ASSERT_EQ(x.Run("xdotool mousemove 10 10"), 0);
  EXPECT_TRUE(showing(expected)) << err();
  // The right button where the panel would lie unscaled meets nothing: the
  // window stays and draws the pointer where it moves next.
  ASSERT_EQ(x.Run("xdotool mousemove 10 450 click 3 mousemove 660 420"), 0);
  EXPECT_TRUE(showing(pointed)) << err();
  // Where the panel is shown, it hides the window to the tray.
  ASSERT_EQ(x.Run("xdotool mousemove 80 920 click 3"), 0);
  EXPECT_TRUE(WaitUntil([&] { return VisibleWindow(x).empty(); }, 30)) << "the window stayed\n" << err();
  // The task hot key brings it back; Escape ends the player.
  ASSERT_EQ(x.Run("xdotool key ctrl+alt+semicolon"), 0);
  ASSERT_TRUE(WaitUntil(
      [&] {
        window = VisibleWindow(x);
        return tolv.Ended() || !window.empty();
      },
      30))
      << err();
  ASSERT_EQ(x.Run("xdotool windowfocus --sync " + window + " key Escape"), 0);
  int status = -1;
  ASSERT_TRUE(tolv.WaitEnd(60, &status)) << "tolv did not end on Escape";
  EXPECT_EQ(status, 0) << err();
}

// Without tolv.ini the player shows "cannot open " in SDL's box, which
// runs in a process of its own, and a line on standard error says why. A
// signal ends the player there as at any other time, box and all: its
// window goes, and the next start is not refused by the one-player lock.
TEST_F(PlayerX11, ASignalEndsAStartUpBoxAndThePlayerWithIt) {
  const Xvfb& x = *xvfb;
  ASSERT_EQ(unlink((run.work + "/tolv.ini").c_str()), 0);
  auto err = [&] { return rendertest::OwnErr(rendertest::Slurp(run.Path("stderr.txt"))); };
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    Process tolv(run.dir, TolvOnDisplay(x, run, "SDL_AUDIODRIVER=dummy"), run.Path("stdout.txt"),
                 run.Path("stderr.txt"));
    ASSERT_TRUE(tolv.Started());
    ASSERT_TRUE(WaitUntil([&] { return tolv.Ended() || BoxShows(x); }, 60)) << "no box\n" << err();
    ASSERT_FALSE(tolv.Ended()) << "ended at once\n" << err();
    const std::string why = "tolv: no start-up skin: cannot read tolv.ini: No such file or directory (in ";
    EXPECT_EQ(err().rfind(why, 0), 0u) << err();
    EXPECT_NE(err().find(")\ntolv: cannot open \n"), std::string::npos) << err();
    ASSERT_EQ(kill(tolv.Pid(), signal), 0);
    int status = -1;
    ASSERT_TRUE(tolv.WaitEnd(30, &status)) << "the player runs on under its box";
    EXPECT_EQ(status, 128 + signal) << err();
    EXPECT_TRUE(WaitUntil([&] { return !BoxShows(x); }, 30)) << "the box outlives the player";
  }
  // No one holds the lock.
  const int fd = open(run.Path("xdg/tolv.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
}

// tolv on SDL2 in run's folder, without any display in its environment;
// env: more VAR=value words.
std::string TolvWithoutDisplay(const RunFolder& run, const std::string& env) {
  std::string command = "exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=";
  command += Quote(run.Path("xdg"));
  command += " TOLV_PLATFORM=sdl SDL_AUDIODRIVER=dummy ";
  command += env;
  command += ' ';
  command += Quote(tolvtest::BinDir() + "/tolv");
  return command;
}

TEST(PlayerNoDisplay, EndsAtStartUpWithOneLineSayingWhy) {
  RunFolder run;
  ASSERT_FALSE(run.dir.empty());
  run.Write("startup.skin", StillSkin);
  Process tolv(run.dir, TolvWithoutDisplay(run, ""), run.Path("stdout.txt"), run.Path("stderr.txt"));
  ASSERT_TRUE(tolv.Started());
  int status = -1;
  ASSERT_TRUE(tolv.WaitEnd(30, &status)) << "the player runs on without a display";
  // A start that failed, as a window that cannot be made.
  EXPECT_EQ(status, 1);
  const std::string err = rendertest::Slurp(run.Path("stderr.txt"));
  EXPECT_EQ(err.rfind("tolv: no display: ", 0), 0u) << err;
  EXPECT_NE(err.find("SDL_VIDEODRIVER"), std::string::npos) << err;
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

// ./run.sh's last step makes the player the process it started: run here
// as it stands, in a tree beside the test whose build folder is this
// build's (its run folder a copy) and where installing and building do
// nothing, a start without a display ends it with 1, and a signal sent to
// it ends the player with 128 + the signal's number.
TEST(PlayerNoDisplay, RunShIsThePlayersOwnProcess) {
  RunFolder run("tree/build/default/run");
  ASSERT_FALSE(run.dir.empty());
  run.Write("startup.skin", StillSkin);
  const std::string tree = run.Path("tree"), stubs = run.Path("stubs");
  const std::string setup = "cp " + Quote(tolvtest::SourceDir() + "/run.sh") + " " + Quote(tree) +
                            " && mkdir -p " + Quote(tree + "/scripts") + " " + Quote(stubs) +
                            " && printf '#!/bin/sh\\nexit 0\\n' | tee " + Quote(tree + "/scripts/deps.sh") +
                            " " + Quote(stubs + "/cmake") + " >/dev/null && chmod +x " +
                            Quote(tree + "/scripts/deps.sh") + " " + Quote(stubs + "/cmake") + " && ln -s " +
                            Quote(tolvtest::BinDir()) + " " + Quote(tree + "/build/default/bin");
  ASSERT_EQ(system(setup.c_str()), 0);
  auto runSh = [&](const std::string& env) {
    return std::make_unique<Process>(
        run.dir,
        "exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER PATH=" + Quote(stubs) +
            ":\"$PATH\" XDG_RUNTIME_DIR=" + Quote(run.Path("xdg")) + " " + env + " " +
            Quote(tree + "/run.sh"),
        run.Path("stdout.txt"), run.Path("stderr.txt"));
  };
  auto err = [&] { return rendertest::Slurp(run.Path("stderr.txt")); };

  auto noDisplay = runSh("TOLV_PLATFORM=sdl SDL_AUDIODRIVER=dummy");
  int status = -1;
  ASSERT_TRUE(noDisplay->WaitEnd(30, &status)) << "the player runs on without a display";
  EXPECT_EQ(status, 1) << err();
  EXPECT_EQ(err().rfind("tolv: no display: ", 0), 0u) << err();

  // Headless, up and drawing, then frames for far longer than the test
  // waits.
  run.Write("script.txt", "frames 2\nscreenshot up.png\nframes 1000000000\n");
  auto headless = runSh("TOLV_PLATFORM=headless TOLV_SCRIPT=" + Quote(run.Path("script.txt")) +
                        " TOLV_AUDIO_OUT=" + Quote(run.Path("out.wav")));
  ASSERT_TRUE(
      WaitUntil([&] { return headless->Ended() || std::filesystem::exists(run.work + "/up.png"); }, 60))
      << err();
  ASSERT_FALSE(headless->Ended()) << err();
  ASSERT_EQ(kill(headless->Pid(), SIGTERM), 0);
  ASSERT_TRUE(headless->WaitEnd(30, &status));
  EXPECT_EQ(status, 128 + SIGTERM) << "the signal did not reach the player\n" << err();
}

TEST(PlayerNoDisplay, AnOffScreenDriverChosenOnPurposeRunsAndPlays) {
  RunFolder run;
  ASSERT_FALSE(run.dir.empty());
  run.Write("startup.skin", StillSkin);
  const std::string song = tolvtest::CorpusDir() + "/mod/AnarchyMenu1.mod";
  // Its private folder in the test's own temporary folder.
  std::filesystem::create_directory(run.Path("tmp"));
  std::string env = "TMPDIR=" + Quote(run.Path("tmp"));
  env += " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=";
  env += Quote(run.Path("out.raw"));
  env += " TOLV_DROP=";
  env += Quote(song);
  Process tolv(run.dir, TolvWithoutDisplay(run, env), run.Path("stdout.txt"), run.Path("stderr.txt"));
  ASSERT_TRUE(tolv.Started());
  // A second of sound (44100 frames of 4 bytes) that is not all silence.
  std::string raw;
  EXPECT_TRUE(WaitUntil(
      [&] {
        raw = rendertest::Slurp(run.Path("out.raw"));
        return tolv.Ended() || (raw.size() >= 44100 * 4 && raw.find_first_not_of('\0') != std::string::npos);
      },
      60))
      << raw.size() << " bytes of sound";
  EXPECT_FALSE(tolv.Ended()) << rendertest::Slurp(run.Path("stderr.txt"));
  EXPECT_EQ(rendertest::Slurp(run.Path("stderr.txt")).find("no display"), std::string::npos);
  // Ended as a session ends it: its private folder goes with it.
  kill(tolv.Pid(), SIGTERM);
  int status = -1;
  ASSERT_TRUE(tolv.WaitEnd(30, &status));
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_TRUE(std::filesystem::is_empty(run.Path("tmp")));
}

// Without a sound output a dropped song does not play ("Load Song Error!"
// on the status line) and one line on standard error names the output and
// why: SDL's audio driver that does not start, a wavedevID below -1.
TEST(PlayerNoSound, OneLineNamesTheOutputAndWhy) {
  struct Case {
    const char* driver;   // SDL_AUDIODRIVER's value (and more VAR=value words)
    const char* setting;  // a line for the tolv section of tolv.ini
    const char* why;
  } cases[] = {
      {"nosuch", "", "SDL's audio driver \"nosuch\" (SDL_AUDIODRIVER) does not start: "},
      {"dummy", "wavedevID=-2\n",
       "wavedevID -2 names no device (0 or -1: the default device, 1 to N: the devices SDL lists)"},
      // alsa-lib writes lines of its own for a device that does not exist.
      {"alsa AUDIODEV=tolv-no-such-device", "",
       "the default output device of SDL's \"alsa\" driver does not open: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    RunFolder run;
    ASSERT_FALSE(run.dir.empty());
    run.Write("startup.skin", StillSkin);
    run.Write("tolv.ini", tolvtest::ShippedSettingsWith(c.setting));
    std::string env = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=";
    env += c.driver;
    env += " TOLV_DROP=" + Quote(tolvtest::CorpusDir() + "/mod/AnarchyMenu1.mod");
    // TolvWithoutDisplay chooses the dummy driver; the one given here comes
    // after it and holds.
    Process tolv(run.dir, TolvWithoutDisplay(run, env), run.Path("stdout.txt"), run.Path("stderr.txt"));
    ASSERT_TRUE(tolv.Started());
    const std::string line = std::string("tolv: no sound output: ") + c.why;
    std::string err;
    EXPECT_TRUE(WaitUntil(
        [&] {
          err = rendertest::Slurp(run.Path("stderr.txt"));
          return tolv.Ended() || err.find('\n') != std::string::npos;
        },
        60))
        << err;
    EXPECT_FALSE(tolv.Ended()) << "the player runs on without sound";
    kill(tolv.Pid(), SIGTERM);
    int status = -1;
    ASSERT_TRUE(tolv.WaitEnd(30, &status));
    EXPECT_EQ(status, 128 + SIGTERM);
    err = rendertest::Slurp(run.Path("stderr.txt"));
    EXPECT_EQ(err.rfind(line, 0), 0u) << err;
    const std::string own = rendertest::OwnErr(err);
    EXPECT_EQ(std::count(own.begin(), own.end(), '\n'), 1) << err;
  }
}

}  // namespace
