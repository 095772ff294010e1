// The player on SDL2 under a private Xvfb: the window is found by its
// title, takes the focus and carries the project's icon, shows the
// start-up screen as the headless backend draws it, plays a file dropped
// on it over XDND as tolv-render renders it (SDL's disk driver), pauses on
// the pause hot key and ends on Escape with status 0. Hidden to the tray,
// it registers its icon with a tray host on a private session bus, and a
// click on the icon shows the window again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "app/PlayerRun.h"
#include "app/X11Session.h"
#include "app/XwdImage.h"
#include "platform/screen/IndexedPng.h"
#include "player/app/WindowIcon.h"
#include "support/FakeTrayWatcher.h"
#include "support/PrivateSessionBus.h"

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

// The headless start-up screenshot as RGB bytes.
bool HeadlessStartPicture(const RunFolder& run, x11test::XwdImage& picture, std::string* why) {
  const auto r = run.Run(StartUpShot);
  if (r.status != 0) return *why = r.err, false;
  std::vector<uint8_t> pixels, palette;
  int32_t w = 0, h = 0;
  if (!ReadIndexedPng(run.Path("start.png"), pixels, w, h, palette)) return *why = "no start.png", false;
  picture.width = uint32_t(w), picture.height = uint32_t(h);
  picture.rgb.resize(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    picture.rgb[3 * i + 0] = palette[pixels[i] * 4u + 2];
    picture.rgb[3 * i + 1] = palette[pixels[i] * 4u + 1];
    picture.rgb[3 * i + 2] = palette[pixels[i] * 4u + 0];
  }
  return true;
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
// display ends ("no display") instead of running on SDL's off-screen driver,
// where no window of it ever shows.
std::string TolvOnDisplay(const Xvfb& x, const RunFolder& run, const std::string& env) {
  return "exec " + x.Env() + "XDG_RUNTIME_DIR=" + Quote(run.Path("xdg")) + " " + env +
         " SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software TOLV_PLATFORM=sdl " +
         Quote(tolvtest::BinDir() + "/tolv");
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

TEST(PlayerX11, StartsDrawsPlaysADropPausesAndEndsOnEscape) {
  if (!Have("Xvfb") || !Have("xdotool") || !Have("xwd")) GTEST_SKIP() << "needs Xvfb, xdotool and xwd";
  RunFolder run;
  ASSERT_FALSE(run.dir.empty());
  run.Write("startup.skin", StillSkin);
  x11test::XwdImage expected;
  std::string why;
  ASSERT_TRUE(HeadlessStartPicture(run, expected, &why)) << why;

  Xvfb x(run.dir, 1024, 768);
  ASSERT_TRUE(x.Up()) << rendertest::Slurp(run.Path("xvfb.txt"));
  // The pointer stays outside the window.
  ASSERT_EQ(x.Run("xdotool mousemove 1000 700"), 0);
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

TEST(PlayerX11, TrayIconClickShowsTheHiddenWindow) {
  if (!Have("Xvfb") || !Have("xdotool") || !Have("xwd")) GTEST_SKIP() << "needs Xvfb, xdotool and xwd";
  tolvtest::PrivateSessionBus bus;
  if (bus.Address().empty()) GTEST_SKIP() << "no private session bus: " << bus.Why();
  tolvtest::FakeTrayWatcher watcher(bus.Address());
  ASSERT_EQ(watcher.Why(), "");
  RunFolder run;
  ASSERT_FALSE(run.dir.empty());
  run.Write("startup.skin", StillSkin);
  x11test::XwdImage expected;
  std::string why;
  ASSERT_TRUE(HeadlessStartPicture(run, expected, &why)) << why;
  Xvfb x(run.dir, 1024, 768);
  ASSERT_TRUE(x.Up()) << rendertest::Slurp(run.Path("xvfb.txt"));
  ASSERT_EQ(x.Run("xdotool mousemove 1000 700"), 0);
  Process tolv(
      run.dir,
      TolvOnDisplay(x, run, "DBUS_SESSION_BUS_ADDRESS=" + Quote(bus.Address()) + " SDL_AUDIODRIVER=dummy"),
      run.Path("stdout.txt"), run.Path("stderr.txt"));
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

}  // namespace
