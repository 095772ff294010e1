// The spectrum analyser: the window it builds from the playing block (as
// the sampling rule gives it), the bars of the tone's bin, styles, peaks,
// palette ramps and their restoring, keys, and frames of every size.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "DemoPluginTest.h"
#include "player/demo/HostServices.h"
#include "support/HostTextRecorder.h"

namespace {

struct BarsBench : demos::Bench {
  using Bench::Bench;
  int32_t Place() {
    slot = Load("specbars");
    EXPECT_GE(slot, 0);
    return Put(slot, 0, 0);
  }
  const uint8_t* Entry(int32_t i) const { return HostCallBacks().palette + i * 4; }
  // Height of the bar (cells 176 + (i >> 3)) drawn in column col above base.
  int32_t BarHeight(int32_t col, int32_t base) const {
    int32_t h = 0;
    while (h < 128 && Pixel(64 + col, base - h) == 176 + (h >> 3)) ++h;
    return h;
  }
  int32_t slot = -1;
};

std::vector<int16_t> StereoTone(int32_t frames, double periodFrames, double amplitude) {
  std::vector<int16_t> block(size_t(frames) * 2);
  for (int32_t f = 0; f < frames; ++f) {
    block[size_t(f) * 2] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * f / periodFrames)));
    block[size_t(f) * 2 + 1] = 0;
  }
  return block;
}

// The left window after `frames` draws of the same block, by the sampling
// rule: k = trunc(count * zoom) new samples per draw, 0.25 / zoom frames
// apart from the block's start, the older part sliding towards index 0.
std::vector<double> WindowAfter(const std::vector<int16_t>& block, int32_t draws, float zoom) {
  const int32_t frames = int32_t(block.size() / 2), count = std::min(frames, 512);
  const int32_t k = std::min(int32_t(float(count) * zoom), 512);
  const int32_t step = int32_t(double(65536.0f / zoom) * 0.25);
  std::vector<double> window(512, 0.0);
  for (int32_t d = 0; d < draws; ++d) {
    std::vector<double> next(512, 0.0);
    for (int32_t j = 0; j < 512 - k; ++j) next[size_t(j)] = window[size_t(j + k)];
    int64_t at = 0;
    for (int32_t j = 512 - k; j < 512; ++j, at += step) next[size_t(j)] = block[size_t(2 * (at >> 16))];
    window = next;
  }
  return window;
}

int32_t HeightOf(const std::vector<double>& window, int32_t bin) {
  std::complex<double> sum = 0;
  for (int32_t n = 0; n < 512; ++n) sum += window[size_t(n)] * std::polar(1.0, -2 * M_PI * bin * n / 512.0);
  sum *= 0.033 / std::sqrt(512.0);
  const int64_t re = int64_t(sum.real()), im = int64_t(sum.imag()), m = re * re + im * im;
  return m > 65535 ? 128 : int32_t(std::sqrt(double(m)) * 0.5);
}

TEST(Specbars, NewInstanceTextsAndRamps) {
  tolvtest::HostTextRecorder texts;
  BarsBench b;
  b.Place();
  b.h.Frame();
  EXPECT_TRUE(texts.Has("SPECTRUM:  4410HZ  MODE:0"));
  EXPECT_TRUE(texts.Has("DEMO_FLAG:7  COLOR1_FLAG:4  COLOR2_FLAG:6"));
  for (int32_t i = 0; i < 16; ++i) {
    const uint8_t level = i == 0 ? 255 : uint8_t(256 - 16 * i);
    const uint8_t one[4] = {level, 0, 0, 0}, two[4] = {level, level, 0, 0};  // blue; blue and green
    EXPECT_EQ(std::memcmp(b.Entry(192 + i), one, 4), 0) << i;
    EXPECT_EQ(std::memcmp(b.Entry(175 + i), two, 4), 0) << i;
  }
}

TEST(Specbars, RampStepsWrapAndColor2ZeroRestoresThePalette) {
  tolvtest::HostTextRecorder texts;
  BarsBench b;
  std::vector<uint8_t> before(HostCallBacks().palette, HostCallBacks().palette + 1024);
  b.Place();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b.h.Key('O'), 1);  // 4 -> 5, 6, 7, 0, 1
  for (int32_t i = 0; i < 16; ++i) {
    const uint8_t red[4] = {0, 0, uint8_t(i == 0 ? 255 : 256 - 16 * i), 0};
    EXPECT_EQ(std::memcmp(b.Entry(192 + i), red, 4), 0) << i;
  }
  for (int i = 0; i < 7; ++i) b.h.Key('O');  // 1 -> 0 black
  for (int32_t i = 192; i < 208; ++i) EXPECT_EQ(b.Entry(i)[0] | b.Entry(i)[1] | b.Entry(i)[2], 0) << i;
  b.h.window.SetKey(VK_CONTROL, true);
  b.h.Key('O');  // COLOR2 6 -> 7
  b.h.Key('O');  // 7 -> 0: the saved colours, COLOR1 written again (still 0)
  b.h.window.SetKey(VK_CONTROL, false);
  EXPECT_EQ(std::memcmp(b.Entry(175), before.data() + 175 * 4, 16 * 4), 0);
  for (int32_t i = 192; i < 208; ++i) EXPECT_EQ(b.Entry(i)[0] | b.Entry(i)[1] | b.Entry(i)[2], 0) << i;
  texts.Clear();
  b.h.Frame();
  EXPECT_TRUE(texts.Has("DEMO_FLAG:7  COLOR1_FLAG:0  COLOR2_FLAG:0"));
  // Class end puts the whole palette back.
  b.h.manager.EmptySlot(b.slot);
  EXPECT_EQ(std::memcmp(HostCallBacks().palette, before.data(), 1024), 0);
}

TEST(Specbars, TallestColumnIsTheTonesBin) {
  BarsBench b;
  b.Place();
  // A period of 32 frames read 2.5 frames apart: 40 cycles per 512 samples.
  b.h.player.playingBlock = StereoTone(1024, 32.0, 3000);
  for (int i = 0; i < 12; ++i) b.h.Frame();
  b.Picture("specbars");
  const std::vector<double> window = WindowAfter(b.h.player.playingBlock, 12, 0.1f);
  int32_t best = 0, bestHeight = -1;
  for (int32_t col = 1; col < 256; ++col) {
    const int32_t want = HeightOf(window, col);
    EXPECT_NEAR(b.BarHeight(col, 202), want, 1) << col;
    if (want > bestHeight) best = col, bestHeight = want;
  }
  EXPECT_EQ(best, 40);
  int32_t drawnBest = 1;
  for (int32_t col = 1; col < 256; ++col)
    if (b.BarHeight(col, 202) > b.BarHeight(drawnBest, 202)) drawnBest = col;
  EXPECT_EQ(drawnBest, 40);
  EXPECT_EQ(b.BarHeight(512 - 40, 202), b.BarHeight(40, 202));  // the mirror half
  // The right channel is silent: no bars, the peaks on the base row.
  for (int32_t col = 0; col < 512; ++col) {
    EXPECT_EQ(b.BarHeight(col, 424), 0);
    EXPECT_EQ(b.Pixel(64 + col, 424), 15);
  }
}

TEST(Specbars, FadingBlocksClimbTheRampAndPeaksFall) {
  BarsBench b;
  b.Place();
  for (int i = 0; i < 3; ++i) b.h.Key('I');  // 7 -> 0, 1, 2: fading blocks, no peaks
  std::vector<int16_t> loud(1024, 30000);
  b.h.player.playingBlock = loud;
  b.h.Frame();
  for (int32_t i = 0; i < 128; ++i) ASSERT_EQ(b.Pixel(64, 202 - i), 193) << i;  // m >= 65536: all 128
  b.h.Key('M');  // windows hold only the new samples: silence
  b.h.player.playingBlock.assign(1024, 0);
  for (int32_t frame = 1; frame <= 14; ++frame) {
    b.h.Frame();
    if (frame < 14)
      EXPECT_EQ(b.Pixel(64, 202), 193 + frame) << frame;
    else
      EXPECT_EQ(b.Pixel(64, 202), 0) << frame;
  }

  b.h.Key('I');
  b.h.Key('I');  // 2 -> 3, 4: peaks only
  b.h.player.playingBlock = loud;
  b.h.Key('N');
  b.h.Frame();
  EXPECT_EQ(b.Pixel(64, 202 - 128), 15);
  EXPECT_EQ(b.Pixel(64, 202 - 127), 0);  // no bars in style 0
  b.h.Key('M');
  b.h.player.playingBlock.assign(1024, 0);
  b.h.Frame();
  b.h.Frame();
  EXPECT_EQ(b.Pixel(64, 202 - 126), 15);
}

TEST(Specbars, NoBlockKeepsTheLastSpectrumAndZoomKeysStayInRange) {
  tolvtest::HostTextRecorder texts;
  BarsBench b;
  b.Place();
  b.h.player.playingBlock = StereoTone(1024, 32.0, 3000);
  for (int i = 0; i < 12; ++i) b.h.Frame();
  const int32_t h40 = b.BarHeight(40, 202);
  b.h.player.playingBlock.clear();
  b.h.Frame();
  EXPECT_EQ(b.BarHeight(40, 202), h40);
  float zoom = 0.1f;
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(b.h.Key(VK_PRIOR), 1);
    if (zoom > 0.01f) zoom = float(double(zoom) - 0.01);
  }
  texts.Clear();
  b.h.Frame();
  char want[64];
  std::snprintf(want, sizeof want, "SPECTRUM:%6dHZ  MODE:0", int32_t(double(zoom) * 44100.0));
  EXPECT_TRUE(texts.Has(want)) << want;
  EXPECT_EQ(b.h.Key('Q'), 0);
}

TEST(Specbars, ClassEndWithoutStartWritesNothing) {
  const DemoMessageProc proc = demos::ClassProc("specbars");
  ASSERT_NE(proc, nullptr);
  EXPECT_EQ(proc(nullptr, DemoMsgStaticDestroy, 0, 0), 0);  // no table
  uint8_t palette[1024];
  std::memset(palette, 0x5A, sizeof palette);
  CallBackTable table{};
  table.palette = palette;
  EXPECT_EQ(proc(nullptr, DemoMsgSetCallBack, reinterpret_cast<intptr_t>(&table), 0), 0);
  EXPECT_EQ(proc(nullptr, DemoMsgStaticDestroy, 0, 0), 0);  // no start: nothing saved
  for (uint8_t v : palette) ASSERT_EQ(v, 0x5A);
}

TEST(Specbars, EveryFrameSizeLeavesTheGuardRows) {
  for (auto [w, h] : {std::pair{640, 480}, std::pair{320, 200}, std::pair{600, 203}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    BarsBench b(w, h);
    b.Place();
    b.h.player.playingBlock.assign(2048, 30000);
    b.h.Frame();
    b.FillGuards();
    b.h.Frame();
    b.h.Frame();
    EXPECT_EQ(b.DamagedGuards(), 0u);
  }
}

}  // namespace
