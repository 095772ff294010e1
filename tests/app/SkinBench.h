#pragma once
// A shipped skin in a demo manager on fakes, working in a copy of the run
// directory with the built demo libraries beside its skins, as the player
// does: a skin's bare library names load there and each class starts where
// its sheet lies.
//
//   SkinBench s("tunnel.skin");
//   ASSERT_TRUE(s.loaded);
//   s.h.Frame();
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DemoPluginApi.h"
#include "player/app/widgets/BuiltinWidgets.h"
#include "player/demo/HostServices.h"
#include "player/screen/Frame.h"
#include "support/DemoHarness.h"
#include "support/HostTextRecorder.h"
#include "support/Scratch.h"

namespace apptest {

using Point = std::pair<int32_t, int32_t>;

struct Rect {
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool Holds(int32_t px, int32_t py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  bool Inside(const Rect& o) const {
    return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h;
  }
  bool Meets(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

inline std::string Show(const Rect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") " + std::to_string(r.w) + " x " +
         std::to_string(r.h);
}

// One placed instance: its class's title (the instance name for an
// unbound one) and its rectangle in the demo manager.
struct Piece {
  CDemoInstance* instance;
  std::string what;
  Rect r;
};

inline std::string RunCopyWithLibraries() {
  namespace fs = std::filesystem;
  const std::string dir = tolvtest::ScratchDir("skin");
  fs::copy(tolvtest::RunDir(), dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const auto& e : fs::directory_iterator(tolvtest::BinDir()))
    if (e.path().extension() == ".demoplug")
      fs::create_symlink(e.path(), fs::path(dir) / e.path().filename());
  return dir;
}

struct SkinBench {
  std::string dir = RunCopyWithLibraries();
  tolvtest::InDirectory in{dir};
  tolvtest::DemoHarness h;
  bool loaded = false;

  explicit SkinBench(const std::string& skin) {
    h.LoadResources();
    RegisterBuiltinWidgets(h.manager, dir);
    loaded = h.manager.LoadSkin(skin.c_str()) == 1;
    h.screen.Open(h.manager.DisplayWidth(), h.manager.DisplayHeight(), 8);
  }
  ~SkinBench() {
    h.player.song = nullptr;
    h.manager.RemoveDemo(-1);
  }

  std::vector<Piece> Pieces() {
    std::vector<Piece> out;
    for (int32_t i = 0; i < h.manager.List().Capacity(); ++i) {
      CDemoInstance* d = h.manager.GetInstance(i);
      if (!d) continue;
      const CDemoPlugin* plugin = d->binding.Plugin();
      const char* title = plugin ? plugin->GetInfoRecord().title : nullptr;
      out.push_back({d, title && *title ? title : d->name, {d->x, d->y, d->width, d->height}});
    }
    return out;
  }
  bool IsWaveView(const CDemoInstance* d) const {
    for (const CDemoInstance* v : h.manager.WaveViews())
      if (v == d) return true;
    return false;
  }
  // The file selector's scrollbar and arrow buttons, which it places itself.
  static bool IsSelectorWidget(const CDemoInstance* d) {
    return std::strcmp(d->name, "SCROLLBAR") == 0 || std::strcmp(d->name, "BUTTON") == 0;
  }

  // Draws the instance alone on a cleared frame: the pixels it inks.
  std::vector<Point> Inked(CDemoInstance* d) {
    ClearFrame();
    h.manager.SendDemoMessage(d->Handle(), WM_PAINT, 0, 0);
    return FrameInk();
  }
  // Draws a recorded text call alone on a cleared frame (a recorder that
  // is still active records it once more): the pixels it inks.
  static std::set<Point> TextInk(const tolvtest::HostTextRecorder::Call& c) {
    ClearFrame();
    const CallBackTable& table = HostCallBacks();
    if (c.kanji)
      table.PutKanjiText(c.x, c.y, c.text.c_str(), c.colour, c.font);
    else
      table.PutText(c.x, c.y, c.text.c_str(), c.font);
    const std::vector<Point> ink = FrameInk();
    return {ink.begin(), ink.end()};
  }
  static void ClearFrame() {
    for (int32_t y = 0; y < ::Frame.displayHeight; ++y)
      std::memset(&::Frame.pixels[::Frame.Rows()[y]], 0, size_t(::Frame.displayWidth));
  }
  // The pixels of the frame being drawn that are not 0.
  static std::vector<Point> FrameInk() {
    std::vector<Point> inked;
    for (int32_t y = 0; y < ::Frame.displayHeight; ++y)
      for (int32_t x = 0; x < ::Frame.displayWidth; ++x)
        if (::Frame.pixels[::Frame.Rows()[y] + x]) inked.emplace_back(x, y);
    return inked;
  }
};

// The smallest rectangle that holds the pixels (empty for none).
inline Rect Bounds(const std::set<Point>& pixels) {
  if (pixels.empty()) return {};
  int32_t x0 = pixels.begin()->first, x1 = x0, y0 = pixels.begin()->second, y1 = y0;
  for (const auto& [x, y] : pixels)
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace apptest
