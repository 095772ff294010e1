// The pattern demo: its first frames against the texels the rotation and
// zoom formulas give (no bending while nothing beats), the spin the
// loudness adds, what a beat bends, its keys and tile cycle, and areas and
// frames of every size (huge areas drawn without hanging).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "DemoPluginTest.h"

namespace {

using Tile = std::vector<std::vector<uint8_t>>;

Tile Pattern(int32_t kind) {
  Tile t(16, std::vector<uint8_t>(16));
  for (int32_t r = 0; r < 16; ++r)
    for (int32_t c = 0; c < 16; ++c) {
      int32_t v = 16 + (((r + c) / 2) & 15);
      if (kind == 1) v = 16 + std::min(r, 15 - r) + std::min(c, 15 - c);
      if (kind == 2) v = 16 + 2 * std::min(c, 15 - c);
      if (kind == 3) v = 16 + ((r * c) & 15);
      if (kind == 4) v = int32_t(31 - std::sqrt(double((8 - r) * (8 - r) + (8 - c) * (8 - c))));
      t[size_t(r)][size_t(c)] = uint8_t(v);
    }
  return t;
}
int32_t NextKind(int32_t kind) { return kind >= 1 && kind <= 4 ? kind + 1 : 1; }

int32_t Sine(int32_t i) { return int32_t(32767 * std::sin(i * 9.587379924285889e-05)); }

// Mismatching pixels of the frame against the unbent pattern at angle and
// zoom over the area (x, y, w, h) clipped to the frame (only its rows from
// fromRow up to toRow when given).
int32_t Mismatches(const demos::Bench& b, const Tile& tile, int32_t angle, int32_t zoom, int32_t x, int32_t y,
                   int32_t w, int32_t h, int32_t fromRow = 0, int32_t toRow = INT32_MAX) {
  const int64_t s = Sine(angle) / (zoom + 16), c = Sine(angle + 16384) / (zoom + 16);
  const int64_t du = c * 8, dv = -s * 8;
  const int64_t u0 = (dv * h - du * w) / 2, v0 = -((du * h + dv * w) / 2);
  int32_t bad = 0;
  for (int32_t i = fromRow; i < h && i < toRow && y + i < b.Height(); ++i)
    for (int32_t j = 0; j < w && x + j < b.Width(); ++j) {
      const int64_t k = w - 1 - j, u = u0 - i * dv + k * du, v = v0 + i * du + k * dv;
      if (b.Pixel(x + j, y + i) != tile[size_t((v >> 16) & 15)][size_t((u >> 16) & 15)]) ++bad;
    }
  return bad;
}

struct TripBench : demos::Bench {
  using Bench::Bench;
  int32_t Place(int32_t x, int32_t y) {
    const int32_t slot = Load("exemplar");
    EXPECT_GE(slot, 0);
    kind = int32_t(GetTickCount() % 5);  // the creation's clock
    return Put(slot, x, y);
  }
  int32_t kind = 0;
};

TEST(Pattern, SilentFramesZoomOutAndTurnBySixtyFour) {
  TripBench b;
  b.Place(0, 0);
  b.h.player.playingBlock.assign(4096, 0);
  for (int32_t frame = 1; frame <= 4; ++frame) {
    b.h.Frame();
    EXPECT_EQ(Mismatches(b, Pattern(b.kind), 64 * (frame - 1), 128 - frame, 0, 0, 640, 344), 0) << frame;
  }
  b.Picture("pattern");
  EXPECT_EQ(b.Pixel(0, 344), 0);  // the area's 344 rows only
}

TEST(Pattern, LoudnessBelowABeatAddsSpin) {
  TripBench b;
  b.Place(0, 0);
  // Every word >> 8 is 32640: both levels 32640, G = 255, spin + 15 a frame.
  for (int32_t f = 0; f < 1000; ++f)
    b.h.player.playingBlock.insert(b.h.player.playingBlock.end(), {-32768, 127});
  b.h.Frame();
  b.h.Frame();
  b.h.Frame();
  // Angles 0, 64 (spin 64 + 15), then 64 + trunc(79 * 0.9) = 135.
  EXPECT_EQ(Mismatches(b, Pattern(b.kind), 135, 125, 0, 0, 640, 344), 0);
}

// A rise of 2048 over the last peak is a beat: it bends the picture from
// its first row on; above 2867 the beat hands the bending along the row to
// the turn between rows, which the even frames' loudness sets, so a strong
// beat on the even frames alone leaves the first row straight. Levels are
// taken from each frame's two samples as one word (the second high).
TEST(Pattern, ABeatBendsThePictureAsItsLoudnessSays) {
  struct Case {
    const char* what;
    std::vector<int16_t> twoFrames;  // repeated over the block
    bool firstRowStraight, otherRowsStraight;
  } cases[] = {
      {"a rise below a beat", {0, 500, 0, 500}, true, true},                 // G 1000
      {"a weak beat on the even frames", {0, 2500, 0, 0}, false, false},     // G 2500
      {"a strong beat on the even frames", {0, -32768, 0, 0}, true, false},  // G 32768
      {"a strong beat on the odd frames", {0, 0, 0, -32768}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TripBench b;
    b.Place(0, 0);
    for (int32_t f = 0; f < 500; ++f)
      b.h.player.playingBlock.insert(b.h.player.playingBlock.end(), c.twoFrames.begin(), c.twoFrames.end());
    b.h.Frame();
    EXPECT_EQ(Mismatches(b, Pattern(b.kind), 0, 127, 0, 0, 640, 344, 0, 1) == 0, c.firstRowStraight);
    EXPECT_EQ(Mismatches(b, Pattern(b.kind), 0, 127, 0, 0, 640, 344, 1) == 0, c.otherRowsStraight);
  }
}

TEST(Pattern, KeysZoomAndCycleTheTiles) {
  TripBench b;
  b.Place(0, 0);
  b.h.Frame();
  EXPECT_EQ(b.h.Key('2'), 1);
  b.h.Frame();
  EXPECT_EQ(Mismatches(b, Pattern(b.kind), 64, 127, 0, 0, 640, 344), 0);  // raised, then lowered again
  EXPECT_EQ(b.h.Key('1'), 1);
  b.h.Frame();
  EXPECT_EQ(Mismatches(b, Pattern(b.kind), 128, 125, 0, 0, 640, 344), 0);
  EXPECT_EQ(b.h.Key('Q'), 0);

  int32_t kind = NextKind(b.kind), zoom = 125, angle = 128;
  for (int32_t press = 1; press <= 5; ++press) {
    EXPECT_EQ(b.h.Key('O'), 1);
    b.h.Frame();
    angle += 64;
    --zoom;
    EXPECT_EQ(Mismatches(b, Pattern(kind), angle, zoom, 0, 0, 640, 344), 0) << press;
    if (press == 5) {
      EXPECT_EQ(Pattern(kind), Pattern(b.kind));  // back to the first one shown
    }
    kind = NextKind(kind);
  }
}

TEST(Pattern, EveryAreaAndFrameSizeLeavesTheGuardRows) {
  struct Case {
    int32_t width, height, x, y, w, h;
  } cases[] = {{640, 480, 0, 0, 640, 344},     {640, 480, 600, 470, 640, 344},
               {320, 200, 0, 0, 640, 344},     {320, 200, 100, 100, 65535, 65535},
               {640, 480, 0, 0, 65535, 65535}, {640, 480, 65535, 65535, 640, 344}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " at " + std::to_string(c.x) + "," + std::to_string(c.y) +
                 " size " + std::to_string(c.w) + "x" + std::to_string(c.h));
    TripBench b(c.width, c.height);
    const int32_t index = b.Place(0, 0);
    // 5520 pairs of the loudest words: sums far past 32 bits, beats that bend.
    b.h.player.playingBlock.assign(11040 * 2, int16_t(-32768));
    b.h.Frame();
    b.FillGuards();
    b.Move(index, c.x, c.y);
    b.Size(index, c.w, c.h);
    for (int i = 0; i < 6; ++i) {
      if (i == 3) b.h.player.playingBlock.assign(64, 0);
      b.h.Frame();
    }
    EXPECT_EQ(b.DamagedGuards(), 0u);
  }
}

TEST(Pattern, BigAreaMatchesTheFormulaWhereItShows) {
  // Columns right of the frame are stepped over in closed form: the visible
  // part of a 2000-wide area is the same as when every column is drawn.
  TripBench b;
  const int32_t index = b.Place(0, 0);
  b.Size(index, 2000, 344);
  b.h.Frame();
  EXPECT_EQ(Mismatches(b, Pattern(b.kind), 0, 127, 0, 0, 2000, 344), 0);
}

}  // namespace
