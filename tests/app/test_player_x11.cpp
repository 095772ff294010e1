// The player on SDL2 under Xvfb: the window is found by its title and
// takes the focus, a song handed over at start sounds on SDL's disk driver
// as tolv-render renders it, and Escape ends the program with status 0.
// Hidden to the tray, it registers its icon with a tray host on a private
// session bus, and a click on the icon shows the window again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <vector>

#include "app/PlayerRun.h"
#include "support/FakeTrayWatcher.h"
#include "support/PrivateSessionBus.h"

namespace {

using apptest::RunFolder;
using rendertest::Quote;

bool Have(const char* tool) {
  return system(("command -v " + std::string(tool) + " >/dev/null").c_str()) == 0;
}

std::vector<int16_t> Samples(const std::string& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = int16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
  return s;
}

// Runs the script x11.sh under an Xvfb of its own. The server picks its
// display number itself (-displayfd): tests side by side, here or in other
// checkouts, never share or race for one.
std::string UnderXvfb(int seconds) {
  return "timeout -k 5 " + std::to_string(seconds) + " sh -c " + Quote(R"(rm -f display.txt
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display.txt 2>xvfb.txt & X=$!
trap 'kill $X' EXIT
for i in $(seq 1 240); do grep -q . display.txt 2>/dev/null && break; sleep 0.25; done
DISPLAY=:$(head -1 display.txt) sh x11.sh)");
}

size_t FirstSound(const std::vector<int16_t>& s) {
  size_t i = 0;
  while (i < s.size() && s[i] == 0) ++i;
  return i / 2;  // frames
}

TEST(PlayerX11, FoundFocusedPlaysAndEndsOnEscape) {
  if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
  RunFolder run;
  ASSERT_FALSE(run.dir.empty());
  const std::string song = tolvtest::CorpusDir() + "/mod/AnarchyMenu1.mod";
  constexpr int Seconds = 5;
  // The disk driver writes 1024 frames every 40 ms: slower than real time,
  // so the player always keeps ahead of it.
  run.Write("x11.sh", R"(set -u
xdotool mousemove 1000 700
"$TOLV_BIN/tolv" >stdout.txt 2>stderr.txt & P=$!
W=""
for i in $(seq 1 120); do
  W=$(xdotool search --onlyvisible --name "halvoran tol player" 2>/dev/null | head -1)
  [ -n "$W" ] && break
  sleep 0.5
done
echo "window=$W" > found.txt
[ -n "$W" ] && xdotool windowfocus --sync "$W"
for i in $(seq 1 240); do
  size=$(stat -c %s out.raw 2>/dev/null || echo 0)
  [ "$size" -ge )" + std::to_string((Seconds + 3) * 44100 * 4) +
                          R"( ] && break
  sleep 0.5
done
xdotool key Escape
wait $P
echo "status=$?" >> found.txt
)");
  const std::string bin = tolvtest::BinDir();
  const std::string cmd =
      "cd " + Quote(run.dir) + " && env TOLV_BIN=" + Quote(bin) + " TOLV_DROP=" + Quote(song) +
      " XDG_RUNTIME_DIR=" + Quote(run.Path("xdg")) +
      " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw SDL_DISKAUDIODELAY=40 SDL_RENDER_DRIVER=software" +
      " TOLV_PLATFORM=sdl " + UnderXvfb(180);
  ASSERT_EQ(system(cmd.c_str()), 0);
  const std::string found = rendertest::Slurp(run.Path("found.txt"));
  EXPECT_NE(found.find("window="), std::string::npos);
  EXPECT_EQ(found.find("window=\n"), std::string::npos) << "no window titled \"halvoran tol player\"";
  EXPECT_NE(found.find("status=0"), std::string::npos) << found << rendertest::Slurp(run.Path("stderr.txt"));

  const auto r = rendertest::Render("--force --seconds " + std::to_string(Seconds) + " " + Quote(song) + " " +
                                        Quote(run.Path("render.wav")),
                                    run.dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<int16_t> ref = Samples(apptest::WaveData(run.Path("render.wav")));
  const std::vector<int16_t> all = Samples(rendertest::Slurp(run.Path("out.raw")));
  const size_t lead = FirstSound(ref), sound = FirstSound(all);
  ASSERT_LT(lead, ref.size() / 2);
  ASSERT_GE(sound, lead);
  const size_t from = 2 * (sound - lead);
  ASSERT_GE(all.size() - from, ref.size()) << "less than " << Seconds << " s of sound";
  EXPECT_TRUE(std::equal(ref.begin(), ref.end(), all.begin() + ptrdiff_t(from)));
}

TEST(PlayerX11, TrayIconClickShowsTheHiddenWindow) {
  if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
  tolvtest::PrivateSessionBus bus;
  if (bus.Address().empty()) GTEST_SKIP() << "no private session bus: " << bus.Why();
  tolvtest::FakeTrayWatcher watcher(bus.Address());
  ASSERT_EQ(watcher.Why(), "");
  RunFolder run;
  ASSERT_FALSE(run.dir.empty());
  // The task hot key hides the window; once it is gone from the screen the
  // test clicks the icon, and the window must come back before Escape.
  run.Write("x11.sh", R"sh(set -u
visible() { xdotool search --onlyvisible --name "halvoran tol player" 2>/dev/null | head -1; }
xdotool mousemove 1000 700
"$TOLV_BIN/tolv" >stdout.txt 2>stderr.txt & P=$!
W=""
for i in $(seq 1 120); do
  W=$(visible)
  [ -n "$W" ] && break
  sleep 0.5
done
echo "window=$W" > found.txt
if [ -n "$W" ]; then
  xdotool windowfocus --sync "$W"
  xdotool key ctrl+alt+semicolon
  for i in $(seq 1 240); do
    [ -z "$(visible)" ] && break
    sleep 0.25
  done
  [ -z "$(visible)" ] && echo hidden >> found.txt && touch hidden.txt
  for i in $(seq 1 480); do
    W=$(visible)
    [ -n "$W" ] && break
    sleep 0.25
  done
  [ -n "$W" ] && echo shown >> found.txt && xdotool windowfocus --sync "$W"
fi
if [ -n "$W" ]; then xdotool key Escape; else kill $P; fi
wait $P
echo "status=$?" >> found.txt
)sh");
  const std::string cmd =
      "cd " + Quote(run.dir) + " && env TOLV_BIN=" + Quote(tolvtest::BinDir()) +
      " XDG_RUNTIME_DIR=" + Quote(run.Path("xdg")) + " DBUS_SESSION_BUS_ADDRESS=" + Quote(bus.Address()) +
      " SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software TOLV_PLATFORM=sdl " + UnderXvfb(240);
  auto player = std::async(std::launch::async, [&] { return system(cmd.c_str()); });
  const auto ready = [&] {
    return player.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready;
  };
  // The icon appears when the window hides; the click waits until it is
  // off the screen.
  std::vector<std::string> names;
  while (names.empty() && !ready()) names = watcher.WaitForRegistrations(1, 1);
  struct stat st {};
  while (!names.empty() && stat(run.Path("hidden.txt").c_str(), &st) != 0 && !ready()) {
  }
  int clicked = -1;
  if (!names.empty() && stat(run.Path("hidden.txt").c_str(), &st) == 0)
    clicked = watcher.Click(names[0], "Activate");
  ASSERT_EQ(player.get(), 0);
  const std::string found = rendertest::Slurp(run.Path("found.txt"));
  const std::string err = rendertest::Slurp(run.Path("stderr.txt"));
  ASSERT_EQ(names.size(), 1u) << "no tray icon registered\n" << found << err;
  EXPECT_EQ(names[0].rfind("org.kde.StatusNotifierItem-", 0), 0u) << names[0];
  EXPECT_NE(found.find("hidden"), std::string::npos) << found << err;
  EXPECT_GE(clicked, 0);
  EXPECT_NE(found.find("shown"), std::string::npos) << found << err;
  EXPECT_NE(found.find("status=0"), std::string::npos) << found << err;
  // The icon went away with the shown window: it registered once.
  EXPECT_EQ(watcher.WaitForRegistrations(2, 0).size(), 1u);
}

}  // namespace
