// The converter of changed rows: a frame converts whole once, then only
// the rows that differ from the frame before are written (the others keep
// what the target held) and reported as bands; a new colour table, a reset
// or a lost target writes every row again. Scaled, each pixel is a square
// of target pixels and a changed row writes its square's rows alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/screen/RowConverter.h"

namespace {

constexpr int32_t W = 13, H = 12;  // one run of eight pixels and five more
constexpr uint32_t Untouched = 0xDEADBEEFu;

// A bottom-up 8-bit frame (row 0 last in memory, as the window screen
// lays it out) and a 32-bit target with a wider pitch than its rows.
struct Fixture {
  std::vector<uint8_t> frame = std::vector<uint8_t>(size_t(W * H));
  int32_t table[H];
  std::vector<uint32_t> target = std::vector<uint32_t>(size_t((W + 3) * H), Untouched);
  uint32_t colours[256];
  RowConverter converter;

  Fixture() {
    for (int32_t y = 0; y < H; ++y) table[y] = (H - 1 - y) * W;
    for (int i = 0; i < 256; ++i) colours[i] = 0x01000000u * uint32_t(i) + 7;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) Pixel(x, y) = uint8_t(y * 16 + x);
    converter.Reset(W, H);
    converter.SetColours(colours);
  }
  uint8_t& Pixel(int32_t x, int32_t y) { return frame[size_t(table[y] + x)]; }
  uint32_t& Shown(int32_t x, int32_t y) { return target[size_t(y * (W + 3) + x)]; }
  std::vector<RowConverter::Band> Convert() {
    return converter.Convert(frame.data(), table, reinterpret_cast<uint8_t*>(target.data()),
                             int32_t((W + 3) * sizeof(uint32_t)));
  }
  // Marks the whole target, so that a row written afterwards shows.
  void Mark() { std::fill(target.begin(), target.end(), Untouched); }
  // Rows the last Convert wrote: those that no longer hold the mark.
  std::vector<int32_t> WrittenRows() {
    std::vector<int32_t> written;
    for (int32_t y = 0; y < H; ++y)
      if (Shown(0, y) != Untouched) written.push_back(y);
    return written;
  }
  // Every shown pixel is the frame's through the colours.
  bool ShowsFrame() {
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x)
        if (Shown(x, y) != colours[Pixel(x, y)]) return false;
    return true;
  }
};

std::vector<int32_t> AllRows() {
  std::vector<int32_t> rows;
  for (int32_t y = 0; y < H; ++y) rows.push_back(y);
  return rows;
}

TEST(RowConverter, FirstFrameIsWholeThenOnlyChangedRowsAreWritten) {
  Fixture f;
  auto bands = f.Convert();
  EXPECT_TRUE(f.ShowsFrame());
  EXPECT_EQ(bands, (std::vector<RowConverter::Band>{{0, H}}));
  // The same frame again writes nothing.
  const auto shown = f.target;
  f.Mark();
  EXPECT_TRUE(f.Convert().empty());
  EXPECT_TRUE(f.WrittenRows().empty());
  // One changed pixel of row 7 (its last column) writes that row alone;
  // the row shows the change and the others keep what they held.
  f.target = shown;
  f.Pixel(W - 1, 7) = 200;
  bands = f.Convert();
  EXPECT_EQ(bands, (std::vector<RowConverter::Band>{{7, 1}}));
  EXPECT_EQ(f.Shown(W - 1, 7), f.colours[200]);
  for (int32_t y = 0; y < H; ++y) {
    if (y == 7) continue;
    for (int32_t x = 0; x < W; ++x) {
      EXPECT_EQ(f.Shown(x, y), shown[size_t(y * (W + 3) + x)]) << x << "," << y;
    }
  }
  EXPECT_TRUE(f.ShowsFrame());
}

TEST(RowConverter, ChangedRowsFormOneBandARun) {
  struct Case {
    const char* name;
    std::vector<int32_t> changed;
    std::vector<RowConverter::Band> bands;
  };
  const Case cases[] = {
      {"first and last row", {0, H - 1}, {{0, 1}, {H - 1, 1}}},
      {"a run of three", {3, 4, 5}, {{3, 3}}},
      {"two runs", {1, 2, 6, 7, 8}, {{1, 2}, {6, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.Convert();
    f.Mark();
    for (int32_t y : c.changed) f.Pixel(0, y) ^= 0x80;
    const auto bands = f.Convert();
    std::vector<int32_t> expected = c.changed;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(f.WrittenRows(), expected);
    EXPECT_EQ(bands, c.bands);
  }
}

TEST(RowConverter, SparseChangesBeyondTheBandLimitStayInsideTheLastBand) {
  // 12 rows changed every other row of a taller frame: 8 bands, the last
  // reaching from the eighth changed row to the last one.
  constexpr int32_t Tall = 24;
  std::vector<uint8_t> frame(size_t(W * Tall));
  int32_t table[Tall];
  for (int32_t y = 0; y < Tall; ++y) table[y] = y * W;
  std::vector<uint32_t> target(size_t(W * Tall));
  uint32_t colours[256] = {};
  colours[1] = 1;
  RowConverter c;
  c.Reset(W, Tall);
  c.SetColours(colours);
  auto* out = reinterpret_cast<uint8_t*>(target.data());
  c.Convert(frame.data(), table, out, W * 4);
  for (int32_t y = 0; y < Tall; y += 2) frame[size_t(y * W)] = 1;
  const auto bands = c.Convert(frame.data(), table, out, W * 4);
  ASSERT_EQ(bands.size(), RowConverter::MaxBands);
  EXPECT_EQ(bands[6], (RowConverter::Band{12, 1}));
  EXPECT_EQ(bands[7], (RowConverter::Band{14, Tall - 2 - 14 + 1}));
  for (int32_t y = 0; y < Tall; ++y) EXPECT_EQ(target[size_t(y * W)], y % 2 == 0 ? 1u : 0u) << y;
}

TEST(RowConverter, NewColoursResetOrALostTargetWriteEveryRow) {
  struct Case {
    const char* name;
    void (*event)(Fixture&);
    bool everyRow;
  };
  const Case cases[] = {
      {"one colour changed",
       [](Fixture& f) { f.colours[3 * 16 + 2] ^= 1, f.converter.SetColours(f.colours); }, true},
      {"the same colours again", [](Fixture& f) { f.converter.SetColours(f.colours); }, false},
      {"target lost", [](Fixture& f) { f.converter.Invalidate(); }, true},
      {"reset", [](Fixture& f) { f.converter.Reset(W, H); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.Convert();
    f.Mark();
    c.event(f);
    const auto bands = f.Convert();
    if (c.everyRow) {
      EXPECT_EQ(f.WrittenRows(), AllRows());
      EXPECT_EQ(bands, (std::vector<RowConverter::Band>{{0, H}}));
      EXPECT_TRUE(f.ShowsFrame());
    } else {
      EXPECT_TRUE(f.WrittenRows().empty());
      EXPECT_TRUE(bands.empty());
    }
    // After that the frame is current again: nothing more to write.
    f.Mark();
    EXPECT_TRUE(f.Convert().empty());
  }
}

TEST(RowConverter, ScaledFramesShowEachPixelAsASquare) {
  constexpr int32_t Scale = 3, Pitch = W * Scale + 5;  // target pixels a row
  Fixture f;
  f.converter.Reset(W, H, Scale);
  std::vector<uint32_t> target(size_t(Pitch * H * Scale), Untouched);
  auto convert = [&] {
    return f.converter.Convert(f.frame.data(), f.table, reinterpret_cast<uint8_t*>(target.data()),
                               int32_t(Pitch * sizeof(uint32_t)));
  };
  auto shows = [&] {
    for (int32_t y = 0; y < H * Scale; ++y) {
      for (int32_t x = 0; x < Pitch; ++x) {
        const uint32_t want = x < W * Scale ? f.colours[f.Pixel(x / Scale, y / Scale)] : Untouched;
        if (target[size_t(y * Pitch + x)] != want) return false;
      }
    }
    return true;
  };
  EXPECT_EQ(f.converter.Scale(), Scale);
  EXPECT_EQ(convert(), (std::vector<RowConverter::Band>{{0, H}}));
  EXPECT_TRUE(shows());
  // Row 5 changed: its three target rows are written, no other.
  std::fill(target.begin(), target.end(), Untouched);
  f.Pixel(2, 5) ^= 0x40;
  EXPECT_EQ(convert(), (std::vector<RowConverter::Band>{{5, 1}}));
  for (int32_t y = 0; y < H * Scale; ++y)
    EXPECT_EQ(target[size_t(y * Pitch)] != Untouched, y / Scale == 5) << y;
  EXPECT_EQ(target[size_t((5 * Scale + 2) * Pitch + 2 * Scale + 2)], f.colours[f.Pixel(2, 5)]);
  // A scale below 1 is 1.
  f.converter.Reset(W, H, 0);
  EXPECT_EQ(f.converter.Scale(), 1);
}

}  // namespace
