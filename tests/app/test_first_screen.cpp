// The first screen a user sees. The shipped start-up skin gives every piece
// it shows a rectangle of its own, inside the display, sized to what the
// piece really draws (and the tunnel's setting lines, which it draws at
// fixed places, a place above it that no other piece takes); the wave
// views and the file selector's own widgets lie in the selector's place. And the player's start-up frame is
// the picture the README shows (docs/first-screen.png), apart from the clock and frame rate and the folder
// the player happens to run in.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/PlayerRun.h"
#include "app/ShippedRun.h"
#include "app/SkinBench.h"
#include "engine/song/Song.h"
#include "platform/screen/IndexedPng.h"

namespace {

using apptest::Piece;
using apptest::Rect;
using apptest::RunFolder;
using apptest::Show;

constexpr const char* MeterTitle = "Default FPS Viewer";
constexpr const char* TunnelTitle = "Tunnel Demo";
// The frames the player draws before the screenshot: the tunnel moves one
// step a frame, so the picture depends on this number alone.
constexpr int32_t ShotFrames = 30;

// The shipped start-up skin in a demo manager on fakes, working in (a copy
// of) the run directory as the player does.
struct StartUpSkin : apptest::SkinBench {
  CSong song;

  StartUpSkin() : SkinBench("startup.skin") {}
  ~StartUpSkin() { h.player.song = nullptr; }
  // A song whose texts are all drawn.
  void UseSong() {
    ASSERT_EQ(song.Create(1, 1, 4, 1, 1, 0), 0);
    song.tempo = 125;
    song.tempoBase = 480;
    song.speed = 6;
    song.songLength = 1000;
    song.Conductor().ticksPlayed = 500;
    std::memset(song.title, 'W', sizeof song.title - 1);
    h.player.song = &song;
  }
};

TEST(FirstScreen, EveryPieceOfTheStartUpSkinHasItsOwnPlace) {
  tolvtest::HostTextRecorder texts;
  StartUpSkin s;
  ASSERT_TRUE(s.loaded);
  for (const std::string& e : s.h.window.errors) ADD_FAILURE() << e;
  const Rect display{0, 0, s.h.manager.DisplayWidth(), s.h.manager.DisplayHeight()};
  CDemoInstance* selector = s.h.manager.FileSelector();
  ASSERT_NE(selector, nullptr) << "the start-up skin names no file selector";
  ASSERT_EQ(s.h.manager.FileSelectorState() & 1, 1) << "the file selector starts hidden";
  ASSERT_FALSE(s.h.manager.WaveViews().empty());
  const Rect place{selector->x, selector->y, selector->width, selector->height};

  // What the start-up frame shows: everything but the wave views, which
  // take the selector's place while it is hidden, and the selector's own
  // widgets, which lie in it.
  std::vector<Piece> shown;
  for (const Piece& p : s.Pieces()) {
    if (s.IsWaveView(p.instance) || StartUpSkin::IsSelectorWidget(p.instance)) {
      EXPECT_TRUE(p.r.Inside(place)) << p.what << " at " << Show(p.r) << " lies outside the file selector's "
                                     << Show(place);
      continue;
    }
    EXPECT_TRUE(p.r.w > 0 && p.r.h > 0 && p.r.Inside(display)) << p.what << " at " << Show(p.r);
    shown.push_back(p);
  }
  EXPECT_GE(shown.size(), 6u);
  int64_t covered = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    covered += int64_t(shown[i].r.w) * shown[i].r.h;
    for (size_t j = i + 1; j < shown.size(); ++j)
      EXPECT_FALSE(shown[i].r.Meets(shown[j].r))
          << shown[i].what << " at " << Show(shown[i].r) << " overlaps " << shown[j].what << " at "
          << Show(shown[j].r);
  }
  // Apart, the pieces use the window: no large empty part is left.
  EXPECT_GE(covered * 10, int64_t(display.w) * display.h * 9) << "the pieces cover " << covered << " pixels";

  // The rectangles are what the pieces draw: each, drawn alone with a song
  // playing (the wave views shown too), inks nothing outside its own. The
  // first frames go by first (the texture demos draw and read back their
  // texture square then), and more than a second (the frame-rate meter
  // writes its date line once a second). The tunnel draws its two setting
  // lines at fixed places of the screen: above its picture, so that they
  // stand on black; those lines meet no other piece.
  s.UseSong();
  for (int32_t i = 0; i < 4; ++i) s.h.Frame(300);
  for (CDemoInstance* v : s.h.manager.WaveViews())
    s.h.manager.SendDemoMessage(v->Handle(), DemoMsgShow, 1, 0);
  for (const Piece& p : s.Pieces()) {
    texts.Clear();
    const auto inked = s.Inked(p.instance);
    std::set<apptest::Point> lines;
    if (p.what == TunnelTitle) {
      const std::vector<tolvtest::HostTextRecorder::Call> calls = texts.calls;
      EXPECT_EQ(calls.size(), 2u) << "the tunnel's setting lines";
      for (const auto& c : calls) {
        const std::set<apptest::Point> ink = apptest::SkinBench::TextInk(c);
        const Rect box = apptest::Bounds(ink);
        EXPECT_TRUE(box.Inside(display)) << c.text << " at " << Show(box);
        for (const Piece& other : shown)
          EXPECT_TRUE(other.instance == p.instance || !box.Meets(other.r))
              << c.text << " at " << Show(box) << " meets " << other.what << " at " << Show(other.r);
        lines.insert(ink.begin(), ink.end());
      }
    }
    int32_t outside = 0;
    std::pair<int32_t, int32_t> first{};
    for (const auto& [x, y] : inked)
      if (!p.r.Holds(x, y) && !lines.count({x, y}) && outside++ == 0) first = {x, y};
    EXPECT_EQ(outside, 0) << p.what << " at " << Show(p.r) << " draws " << outside
                          << " pixels outside it, the first at (" << first.first << ", " << first.second
                          << ")";
  }
}

// The regions of the start-up frame that change from run to run: the
// frame-rate meter (the date, the time and the rate) and the file
// selector's path line (the folder the player runs in) with the arrow
// buttons beside it.
std::vector<Rect> ChangingRegions() {
  StartUpSkin s;
  std::vector<Rect> out;
  if (!s.loaded) return out;
  for (const Piece& p : s.Pieces())
    if (p.what == MeterTitle) out.push_back(p.r);
  if (const CDemoInstance* f = s.h.manager.FileSelector())
    out.push_back({f->x + 340, f->y, f->width - 340, 8});
  return out;
}

TEST(FirstScreen, StartUpFrameIsTheReadmePicture) {
  const std::vector<Rect> changing = ChangingRegions();
  ASSERT_EQ(changing.size(), 2u) << "no frame-rate meter or no file selector in the start-up skin";
  // The player works in a folder that holds the shipped run directory
  // alone, so that the file selector lists what a user's shows.
  RunFolder run("run");
  ASSERT_FALSE(run.dir.empty());
  apptest::KeepShippedOnly(run);
  const auto r =
      run.Run("frames " + std::to_string(ShotFrames) + "\nscreenshot " + run.Path("start.png") + "\nclose\n");
  ASSERT_EQ(r.status, 0) << r.err;

  std::vector<uint8_t> shot, shotPalette, picture, picturePalette;
  int32_t w = 0, h = 0, pw = 0, ph = 0;
  const std::string readme = tolvtest::SourceDir() + "/docs/first-screen.png";
  ASSERT_TRUE(ReadIndexedPng(run.Path("start.png"), shot, w, h, shotPalette));
  ASSERT_TRUE(ReadIndexedPng(readme, picture, pw, ph, picturePalette)) << readme;
  ASSERT_EQ(std::make_pair(w, h), std::make_pair(pw, ph));
  // Colours are compared, not palette indices.
  auto colour = [](const std::vector<uint8_t>& palette, uint8_t index) {
    return uint32_t(palette[index * 4u]) | uint32_t(palette[index * 4u + 1]) << 8 |
           uint32_t(palette[index * 4u + 2]) << 16;
  };
  int32_t differing = 0;
  std::pair<int32_t, int32_t> first{};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      bool skip = false;
      for (const Rect& c : changing) skip = skip || c.Holds(x, y);
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      if (!skip && colour(shotPalette, shot[i]) != colour(picturePalette, picture[i]) && differing++ == 0)
        first = {x, y};
    }
  if (differing) {
    const std::string kept = tolvtest::TestDir() + "/first-screen-taken.png";
    std::filesystem::copy_file(run.Path("start.png"), kept,
                               std::filesystem::copy_options::overwrite_existing);
    ADD_FAILURE() << "the start-up frame differs from " << readme << " in " << differing
                  << " pixels, the first at (" << first.first << ", " << first.second
                  << "); the frame is kept as " << kept
                  << ": when the change is meant, copy it over docs/first-screen.png";
  }
}

}  // namespace
