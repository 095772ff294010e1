// What the window shows when the screen changes under the user: every
// shipped skin, reached from the start-up skin through the file selector or
// a drop and left again with F2, shows the colours and the picture it shows
// when the player starts with it; a palette change made while the full
// screen shows reaches the window after F12; key P pressed three times
// leaves the frame-rate meter as it was. All from headless screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/PlayerRun.h"
#include "app/ShippedRun.h"
#include "platform/screen/IndexedPng.h"
#include "support/Scratch.h"

namespace {

using apptest::RunFolder;

struct Rect {
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool Holds(int32_t px, int32_t py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// A screenshot: palette indices and the 256 colours (blue, green, red, 0).
struct Shot {
  std::vector<uint8_t> pixels, palette;
  int32_t width = 0, height = 0;
  bool Read(const std::string& file) {
    return ReadIndexedPng(file, pixels, width, height, palette) && palette.size() == 256 * 4;
  }
  uint32_t Entry(size_t index) const {
    const uint8_t* e = &palette[index * 4];
    return uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16;
  }
  uint32_t Colour(int32_t x, int32_t y) const { return Entry(pixels[size_t(y) * size_t(width) + size_t(x)]); }
  bool Inked(const Rect& r) const {
    for (int32_t y = std::max(r.y, 0); y < std::min(r.y + r.h, height); ++y)
      for (int32_t x = std::max(r.x, 0); x < std::min(r.x + r.w, width); ++x)
        if (Colour(x, y) != 0) return true;
    return false;
  }
};

// Pixels whose colours differ, outside the rectangles `skip`; -1 for
// pictures of different sizes.
int64_t Differing(const Shot& a, const Shot& b, const std::vector<Rect>& skip) {
  if (a.width != b.width || a.height != b.height) return -1;
  int64_t n = 0;
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x) {
      bool skipped = false;
      for (const Rect& r : skip) skipped = skipped || r.Holds(x, y);
      if (!skipped && a.Colour(x, y) != b.Colour(x, y)) ++n;
    }
  return n;
}

int32_t PaletteEntriesDiffering(const Shot& a, const Shot& b) {
  int32_t n = 0;
  for (size_t i = 0; i < 256; ++i) n += a.Entry(i) != b.Entry(i);
  return n;
}

// Where a skin places instances of the library `library`: every putdemo of
// a slot that a loaddemo line gave that library, with the size a setsize
// line right after gives it (else width x height).
std::vector<Rect> PlacesOf(const std::string& skin, const std::string& library, int32_t width,
                           int32_t height) {
  std::vector<std::string> slots(64);
  std::vector<Rect> places;
  bool placed = false;  // the last putdemo placed the library
  std::istringstream lines(skin);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == ';' || line[0] == '.') continue;
    std::istringstream words(line);
    std::string command, first;
    words >> command >> first;
    for (char& c : command) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (first.empty() || !std::isdigit(static_cast<unsigned char>(first[0]))) continue;
    const int32_t n = std::stoi(first);
    if (command == "setsize" && placed) {
      places.back().w = n;
      words >> places.back().h;
      continue;
    }
    if (n < 0 || n >= 64) continue;
    if (command == "loaddemo") {
      words >> slots[size_t(n)];
    } else if (command == "putdemo") {
      int32_t x = 0, y = 0;
      placed = slots[size_t(n)] == library && words >> x >> y;
      if (placed) places.push_back({x, y, width, height});
    }
  }
  return places;
}

// The frame-rate meters' two text lines (the date above the usage, 6 rows
// each, at most 26 glyphs of 6 pixels) of a skin.
std::vector<Rect> MeterLines(const std::string& skin) {
  std::vector<Rect> out;
  for (const Rect& r : PlacesOf(skin, "fps.demoplug", 0, 0)) out.push_back({r.x, r.y, 26 * 6, 12});
  return out;
}

// What a skin draws from the clock, so that pictures are compared without
// it: the meters and the pattern demo, whose tile is chosen by the clock
// when it is placed.
std::vector<Rect> ClockDrawn(const std::string& skin) {
  std::vector<Rect> out = PlacesOf(skin, "exemplar.demoplug", 640, 344);
  for (const Rect& r : MeterLines(skin)) out.push_back(r);
  return out;
}

// The shipped skins, in the file selector's order (names as the selector
// sorts them: case left aside).
std::vector<std::string> ShippedSkins() {
  std::vector<std::string> skins;
  for (const auto& e : std::filesystem::directory_iterator(tolvtest::SourceDir() + "/dist/run"))
    if (e.path().extension() == ".skin") skins.push_back(e.path().filename().string());
  auto lower = [](std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::sort(skins.begin(), skins.end(),
            [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
  return skins;
}

// The player's settings with another start-up skin.
void StartWith(const RunFolder& run, const std::string& skin) {
  std::istringstream lines(rendertest::Slurp(run.work + "/tolv.ini"));
  std::string ini;
  for (std::string line; std::getline(lines, line);)
    ini += (line.rfind("startup=", 0) == 0 ? "startup=" + skin : line) + "\n";
  tolvtest::WriteBytes(run.work + "/tolv.ini", ini);
}

// The frames drawn after a skin was read before its picture is taken; the
// pictures of the skin's start are taken around that many frames, since the
// player draws a frame of its own at start-up (its first paint).
constexpr int32_t SettleFrames = 30;
constexpr int32_t Around = 3;

TEST(ScreenPictures, EverySkinShowsItsStartUpColoursWhereverItIsReached) {
  RunFolder run("run");
  ASSERT_FALSE(run.dir.empty());
  apptest::KeepShippedOnly(run);
  const std::vector<std::string> skins = ShippedSkins();
  ASSERT_NE(std::find(skins.begin(), skins.end(), "startup.skin"), skins.end());
  const std::string startup = "startup.skin";

  // Each skin as the player starts with it, frame by frame around the
  // settled one.
  auto startShot = [&](const std::string& skin, int32_t k) {
    return run.Path("start-" + skin + "-" + std::to_string(k) + ".png");
  };
  for (const std::string& skin : skins) {
    StartWith(run, skin);
    std::string script = "frames " + std::to_string(SettleFrames - Around) + "\n";
    for (int32_t k = 0; k <= 2 * Around; ++k)
      script += (k ? "frames 1\n" : "") + std::string("screenshot ") + startShot(skin, k) + "\n";
    const auto r = run.Run(script + "close\n");
    ASSERT_EQ(r.status, 0) << skin << ": " << r.err;
  }

  // One run from the start-up skin: each skin chosen in the file selector
  // (the skins come last in its list, in the order above), F2, the same
  // skin dropped, F2.
  StartWith(run, startup);
  std::string script;
  auto settle = [&](const std::string& shot) {
    script += "frames " + std::to_string(SettleFrames) + "\nscreenshot " + run.Path(shot) + "\n";
  };
  for (size_t i = 0; i < skins.size(); ++i) {
    for (int32_t k = 0; k < 64; ++k) script += "key DOWN\n";  // to the list's end
    for (size_t k = i + 1; k < skins.size(); ++k) script += "key UP\n";
    script += "key RETURN\n";
    settle("chosen-" + skins[i] + ".png");
    script += "key F2\n";
    settle("chosen-back-" + skins[i] + ".png");
    script += "drop " + run.work + "/" + skins[i] + "\n";
    settle("dropped-" + skins[i] + ".png");
    script += "key F2\n";
    settle("dropped-back-" + skins[i] + ".png");
  }
  const auto r = run.Run(script + "close\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("cannot open"), std::string::npos) << r.err;

  // A picture shows `skin` as the player starts with it: the same colours
  // in every palette entry, and the same picture as one of the frames
  // around the settled one, what the clock draws aside.
  auto expectStartOf = [&](const std::string& skin, const std::string& shotName) {
    SCOPED_TRACE(shotName + " against the start with " + skin);
    Shot shot;
    ASSERT_TRUE(shot.Read(run.Path(shotName)));
    const std::vector<Rect> clock = ClockDrawn(rendertest::Slurp(run.work + "/" + skin));
    int64_t fewest = -1;
    int32_t entries = 256;
    for (int32_t k = 0; k <= 2 * Around; ++k) {
      Shot start;
      ASSERT_TRUE(start.Read(startShot(skin, k)));
      entries = std::min(entries, PaletteEntriesDiffering(shot, start));
      const int64_t n = Differing(shot, start, clock);
      if (n >= 0 && (fewest < 0 || n < fewest)) fewest = n;
    }
    EXPECT_EQ(entries, 0) << "palette entries differ from the start's";
    EXPECT_EQ(fewest, 0) << "pixels differ from every frame of the start around frame " << SettleFrames
                         << " (the clock's pieces aside)";
  };
  for (const std::string& skin : skins) {
    expectStartOf(skin, "chosen-" + skin + ".png");
    expectStartOf(startup, "chosen-back-" + skin + ".png");
    expectStartOf(skin, "dropped-" + skin + ".png");
    expectStartOf(startup, "dropped-back-" + skin + ".png");
  }
}

// The tunnel's key O puts its palette back while the full screen shows;
// after F12 the window shows the palette as it is now, as it does when O
// is pressed in the window.
TEST(ScreenPictures, APaletteChangedInTheFullScreenReachesTheWindow) {
  RunFolder run("run");
  ASSERT_FALSE(run.dir.empty());
  ASSERT_EQ(run.Run("frames 3\nkey O\nframes 3\nscreenshot " + run.Path("window.png") + "\nclose\n").status,
            0);
  const auto r = run.Run("frames 3\nkey F12\nframes 3\nkey O\nframes 3\nkey F12\nframes 3\nscreenshot " +
                         run.Path("back.png") + "\nclose\n");
  ASSERT_EQ(r.status, 0) << r.err;
  Shot window, back;
  ASSERT_TRUE(window.Read(run.Path("window.png")));
  ASSERT_TRUE(back.Read(run.Path("back.png")));
  EXPECT_EQ(PaletteEntriesDiffering(window, back), 0);
}

// P cycles the instances' activity: all active, only the guest, all but
// the guest. The meter refuses to be deactivated and only drops its date
// line; the third press brings the line back.
TEST(ScreenPictures, ThreePressesOfPLeaveTheMetersDateLine) {
  RunFolder run("run");
  ASSERT_FALSE(run.dir.empty());
  const std::vector<Rect> meters = MeterLines(rendertest::Slurp(run.work + "/startup.skin"));
  ASSERT_EQ(meters.size(), 1u) << "no frame-rate meter in the start-up skin";
  const Rect date{meters[0].x, meters[0].y, meters[0].w, 6};
  std::string script = "frames 5\nscreenshot " + run.Path("p0.png") + "\n";
  for (int32_t press = 1; press <= 3; ++press)
    script += "key P\nframes 3\nscreenshot " + run.Path("p" + std::to_string(press) + ".png") + "\n";
  const auto r = run.Run(script + "close\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const bool shown[] = {true, true, false, true};  // before the first press, then after each
  for (int32_t press = 0; press <= 3; ++press) {
    Shot shot;
    ASSERT_TRUE(shot.Read(run.Path("p" + std::to_string(press) + ".png")));
    EXPECT_EQ(shot.Inked(date), shown[press]) << "after " << press << " presses of P";
  }
}

}  // namespace
