// The water and the tunnel: the loudness measure, each pixel against the
// distortion formulas over the texture of the shipped art, the shared keys,
// the tunnel's graph hidden by a new water, the palette, class end without
// start, and areas and frames of every size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "DemoPluginTest.h"
#include "player/demo/HostServices.h"
#include "plugins/demos/texture/TextureDemo.h"
#include "support/HostTextRecorder.h"

namespace {

// Each expected value is the sample shifted right by 5, then taken as a magnitude and capped at
// 127. 1000 >> 5 is 31, but -1000 >> 5 rounds down to -32, giving 32; -4095 gives 128, which is
// capped, and -32768 gives 1024, also capped.
TEST(TextureLevel, MeanOfShiftedMagnitudesCappedAt127) {
  struct Case {
    int16_t left, right;
    int32_t frames;
    uint8_t wantL, wantR;
  } cases[] = {{1000, 0, 64, 31, 0},       {-1000, 1000, 64, 32, 31}, {4095, -4095, 10, 127, 128 - 1},
               {5000, 32767, 3, 127, 127}, {-32768, 31, 1, 127, 0},   {320, 319, 7, 10, 9}};
  for (const Case& c : cases) {
    std::vector<int16_t> block;
    for (int32_t f = 0; f < c.frames; ++f) block.insert(block.end(), {c.left, c.right});
    // Starting from 99 shows that both outputs are written rather than left alone.
    uint8_t l = 99, r = 99;
    MeasureLevel(block.data(), c.frames, l, r);
    EXPECT_EQ(l, c.wantL) << c.left;
    EXPECT_EQ(r, c.wantR) << c.right;
  }
  uint8_t l = 9, r = 9;
  // A null block with a non-zero frame count must give both levels as 0.
  MeasureLevel(nullptr, 100, l, r);
  EXPECT_EQ(l + r, 0);
}

// Slots are kept so that a test can empty a class later; Level fills 256 stereo frames, each
// holding the same left and right sample.
struct TextureBench : demos::Bench {
  using Bench::Bench;
  TextureBench(int32_t w = 640, int32_t h = 480) : Bench(w, h) {}
  int32_t Place(const char* library, int32_t x, int32_t y) {
    const int32_t slot = Load(library);
    EXPECT_GE(slot, 0) << library;
    slots.push_back(slot);
    return Put(slot, x, y);
  }
  void Level(int16_t left, int16_t right) {
    h.player.playingBlock.clear();
    for (int32_t f = 0; f < 256; ++f)
      h.player.playingBlock.insert(h.player.playingBlock.end(), {left, right});
  }
  std::vector<int32_t> slots;
};

// Crops or pads the art to 128 x 128, so the coordinates masked with 127 below always land inside
// it.
std::vector<std::vector<uint8_t>> Texture(const char* name) {
  auto art = demos::ArtPixels(name);
  art.resize(128);
  for (auto& row : art) row.resize(128);
  return art;
}

// Gives the six wave tables for indexes 0-127. The first four are built from a 127-scaled sine and
// cosine, and the last two are ramps. For example, table 5 at i = 100 gives 256 - 200 = 56, and
// table 4 at i = 127 gives 126.
int8_t WaveEntry(int32_t table, int32_t i) {
  const double a = i * 0.04908738521234375, s = 127 * std::sin(a);
  switch (table) {
    case 0:
      return int8_t(int32_t(s));
    case 1:
      return int8_t(std::abs(int32_t(s)) - 64);
    case 2:
      return int8_t(s < 0 ? 0 : int32_t(s - 64));
    case 3:
      return int8_t(s < 0 ? 0 : int32_t(-127 * std::cos(a)));
    case 4:
      return int8_t(i < 64 ? 0 : (i - 64) * 2);
    default:
      return int8_t(i < 64 ? 0 : i == 64 ? -128 : 256 - 2 * i);
  }
}

TEST(Water, EveryPixelIsTheTextureMovedByTheWave) {
  const auto texture = Texture("water");
  struct Case {
    int16_t sample;
    int32_t waveMode, shift;
  } cases[] = {{1000, 0, 0}, {320, 0, 6}, {0, 0, 16}, {1000, 5, 0}, {1000, 3, 0}, {640, 1, 16 - 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sample) + " mode " + std::to_string(c.waveMode));
    TextureBench b;
    const int32_t index = b.Place("ripple", 0, 16);
    for (int32_t i = 0; i < c.waveMode; ++i) b.h.Key('I');
    b.Level(c.sample, 0);
    for (int32_t frame = 0; frame < 3; ++frame) b.h.Frame();
    b.Picture("water-" + std::to_string(c.sample) + "-" + std::to_string(c.waveMode));
    // The phase is 3 after the three frames drawn above.
    const int32_t shift = std::max(c.shift, 0), phase = 3;
    int32_t mismatches = 0;
    for (int32_t r = 33; r < 464; ++r)
      for (int32_t col = 0; col < 640; ++col) {
        const int32_t d =
            int32_t(2 * std::sqrt(double((r - 128) * (r - 128) + (col - 128) * (col - 128)))) & 0xFF;
        const int32_t w = WaveEntry(c.waveMode, (d - phase) & 127) >> shift;
        if (b.Pixel(col, 16 + r) != texture[size_t((r + w) & 127)][size_t((col + w) & 127)]) ++mismatches;
        if (shift >= 7) {
          // Once the shift reaches 7, any int8 entry shifts down to 0 or -1, so the picture is at
          // most one texel off the plain texture.
          ASSERT_TRUE(w == 0 || w == -1);
        }
      }
    EXPECT_EQ(mismatches, 0);
    (void)index;
  }
}

// The tunnel's pixels below its text lines that differ from the texel of
// their angle and depth moved by the two phases.
int32_t TunnelMismatches(TextureBench& b, const std::vector<std::vector<uint8_t>>& texture, int64_t u,
                         int64_t v) {
  int32_t mismatches = 0;
  for (int32_t r = 33; r < 464; ++r)
    for (int32_t c = 0; c < 640; ++c) {
      // The angle around (128, 128) selects the texture row and the inverse distance selects the
      // column; masking with 127 also wraps the negative phases.
      const int32_t angle = int32_t(std::atan2(double(r - 128), double(c - 128)) * 20.37183271576126);
      const double dist = std::sqrt(double((r - 128) * (r - 128) + (c - 128) * (c - 128)));
      // The centre pixel has no distance and takes depth 0, avoiding a division by zero.
      const int32_t depth = dist == 0 ? 0 : int32_t(18100 / dist) & 0xFF;
      if (b.Pixel(c, r) != texture[size_t((angle + v) & 127)][size_t((depth + u) & 127)]) ++mismatches;
    }
  return mismatches;
}

TEST(Tunnel, AtZeroPhasesEachPixelIsTheTexelOfItsAngleAndDepth) {
  const auto texture = Texture("tunnel");
  TextureBench b;
  b.Place("burrow", 0, 0);
  // K sets DEMO SPEED to 0, so the phases never move however loud the block is.
  b.h.Key('K');  // DEMO SPEED 0: both phases scale to nothing
  b.Level(3000, -3000);
  b.h.Frame();
  b.h.Frame();
  b.Picture("tunnel");
  EXPECT_EQ(TunnelMismatches(b, texture, 0, 0), 0);
}

TEST(Tunnel, SilenceMovesTheDepthByThresholdTimesSpeed) {
  const auto texture = Texture("tunnel");
  TextureBench b;
  b.Place("burrow", 0, 0);
  // No block: depth phase -16 a frame, angle -8; both negative, and after
  // 5 and 23 frames neither a multiple of 128.
  for (int i = 0; i < 5; ++i) b.h.Frame();
  // The expected phases divide by 10 and truncate toward zero: 5 frames give -80 / 10 = -8 and -40
  // / 10 = -4, while 23 frames give -36 and -18.
  EXPECT_EQ(TunnelMismatches(b, texture, -16 * 5 / 10, (-16 >> 1) * 5 / 10), 0);
  for (int i = 5; i < 23; ++i) b.h.Frame();
  EXPECT_EQ(TunnelMismatches(b, texture, -16 * 23 / 10, (-16 >> 1) * 23 / 10), 0);
}

TEST(Tunnel, NewWaterHidesTheTunnelsGraph) {
  tolvtest::HostTextRecorder texts;
  TextureBench b;
  const int32_t tunnel = b.Place("burrow", 0, 0);
  b.h.Frame();
  // The tunnel draws a 32-pixel graph in colour 15 in column 128.
  for (int32_t k = 0; k < 32; ++k) EXPECT_EQ(b.Pixel(128, k), 15) << k;
  const int32_t water = b.Place("ripple", 0, 16);
  b.Move(water, 0, 400);
  // Even when moved to row 400 and shrunk to 1 x 1, the new water still covers part of the graph,
  // while both demos keep writing their text.
  b.Size(water, 1, 1);
  texts.Clear();
  b.h.Frame();
  int32_t graph = 0;
  for (int32_t k = 0; k < 32; ++k) graph += b.Pixel(128, k) == 15;
  EXPECT_LT(graph, 32);
  EXPECT_EQ(texts.Starting("THRESHOLD :16").size(), 2u);  // both still write their lines
  (void)tunnel;
}

TEST(TextureDemos, KeysStayInTheirRanges) {
  tolvtest::HostTextRecorder texts;
  TextureBench b;
  b.Place("ripple", 0, 16);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b.h.Key('I'), 0);
  // The key counts are far larger than the ranges, so the shown values are the clamped ends.
  for (int i = 0; i < 70; ++i) b.h.Key('L');
  for (int i = 0; i < 20; ++i) b.h.Key('M');
  b.h.window.SetKey(VK_CONTROL, true);
  for (int i = 0; i < 3; ++i) b.h.Key('N');
  b.h.window.SetKey(VK_CONTROL, false);
  b.h.Frame();
  EXPECT_TRUE(texts.Has("THRESHOLD : 0       WAVE MODE : 0"));
  EXPECT_TRUE(texts.Has("THRESHOLD LEVEL: 3  DEMO SPEED: 64"));
}

TEST(TextureDemos, PaletteToggleAndClassEndRestore) {
  TextureBench b;
  std::vector<uint8_t> before(HostCallBacks().palette, HostCallBacks().palette + 1024);
  b.Place("ripple", 0, 16);
  std::vector<uint8_t> with(HostCallBacks().palette, HostCallBacks().palette + 1024);
  // Placing the class changes palette entries 208-255 (48 entries).
  EXPECT_NE(std::memcmp(with.data() + 208 * 4, before.data() + 208 * 4, 48 * 4), 0);
  b.h.Key('O');
  // O switches between the saved palette and the class's own palette; emptying the slot puts back
  // the saved one.
  EXPECT_EQ(std::memcmp(HostCallBacks().palette, before.data(), 1024), 0);
  b.h.Key('O');
  EXPECT_EQ(std::memcmp(HostCallBacks().palette, with.data(), 1024), 0);
  b.h.manager.EmptySlot(b.slots[0]);
  EXPECT_EQ(std::memcmp(HostCallBacks().palette, before.data(), 1024), 0);
}

TEST(TextureDemos, ClassEndWithoutStartWritesNothing) {
  for (const char* name : {"ripple", "burrow"}) {
    const DemoMessageProc proc = demos::ClassProc(name);
    ASSERT_NE(proc, nullptr) << name;
    proc(nullptr, DemoMsgStaticDestroy, 0, 0);
    uint8_t palette[1024];
    std::memset(palette, 0x5A, sizeof palette);
    CallBackTable table{};
    table.palette = palette;
    proc(nullptr, DemoMsgSetCallBack, reinterpret_cast<intptr_t>(&table), 0);
    // Without a start, nothing was saved, so this class end must leave the caller's palette bytes
    // untouched.
    proc(nullptr, DemoMsgStaticDestroy, 0, 0);
    for (uint8_t v : palette) ASSERT_EQ(v, 0x5A) << name;
    // The table has no AllocPalette, so the start is refused and returns 0.
    EXPECT_EQ(proc(nullptr, DemoMsgStaticCreate, 0, 0), 0) << name;  // no AllocPalette: refused
  }
}

TEST(TextureDemos, EveryAreaAndFrameSizeLeavesTheGuardRows) {
  struct Case {
    int32_t width, height, x, y, w, h;
  } cases[] = {{640, 480, 0, 16, 640, 464},       {640, 480, 0, 0, 2000, 2000},
               {640, 480, 600, 470, 640, 480},    {320, 200, 0, 16, 640, 464},
               {320, 200, 100, 150, 640, 480},    {383, 303, 0, 0, 640, 480},
               {640, 480, 65535, 65535, 640, 480}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.x) +
                 "," + std::to_string(c.y) + " size " + std::to_string(c.w) + "x" + std::to_string(c.h));
    TextureBench b(c.width, c.height);
    const int32_t tunnel = b.Place("burrow", 0, 0), water = b.Place("ripple", 0, 16);
    b.Level(4000, -4000);
    b.h.Frame();
    // The guards are filled after a first frame at the default places, so only frames drawn after
    // the move and resize are judged.
    b.FillGuards();
    for (int32_t i : {tunnel, water}) {
      b.Move(i, c.x, c.y);
      b.Size(i, c.w, c.h);
    }
    for (int i = 0; i < 4; ++i) b.h.Frame();
    EXPECT_EQ(b.DamagedGuards(), 0u);
  }
}

}  // namespace
