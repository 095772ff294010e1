// The oscilloscope and the spectrum view of scp on the fake player: traces
// and bars computed from the fake's read-back and the drawing rules, the
// texts, the keys, freezing, and frames of every size.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "DemoPluginTest.h"
#include "engine/song/Song.h"
#include "support/HostTextRecorder.h"

namespace {

// LoadBoth must run before any slot is used: it fills spectrumSlot from scp's first class and
// chains the oscilloscope onto that slot, and a failed assertion returns from LoadBoth alone,
// leaving later slots at -1.
struct ScopeBench : demos::Bench {
  using Bench::Bench;
  // The oscilloscope is the second class of the library (chained).
  void LoadBoth() {
    spectrumSlot = Load("scp");
    ASSERT_GE(spectrumSlot, 0);
    oscilloSlot = h.manager.LoadChained(-1, spectrumSlot, nullptr);
    ASSERT_GE(oscilloSlot, 0);
    // The views read new samples only while a block plays; with the block cleared they keep their
    // last picture.
    h.player.playingBlock.assign(2048, 0);  // a block is playing
  }
  int32_t spectrumSlot = -1, oscilloSlot = -1;
};

// The read-back the fake gives for step: entry i is wave[(i * step >> 16)];
// build a wave whose read-back at that step is samples.
std::vector<int16_t> ReadBackOf(const std::vector<int16_t>& samples, int32_t step) {
  // This only holds when step's low 16 bits are zero: step 655360 gives stride 10, so samples[i]
  // lands at wave[10 * i] and the gaps stay 0.
  const int32_t stride = step >> 16;
  std::vector<int16_t> wave(samples.size() * size_t(stride));
  for (size_t i = 0; i < samples.size(); ++i) wave[i * size_t(stride)] = samples[i];
  return wave;
}

TEST(ScopeOscillo, HiddenUntilShownThenTracesEachSampleAtItsRow) {
  tolvtest::HostTextRecorder texts;
  ScopeBench b;
  b.LoadBoth();
  const int32_t index = b.Put(b.oscilloSlot, 10, 40);
  std::vector<int16_t> left(256), right(256);
  // Left is a sine of period 64 and amplitude 30000, whose >> 10 stays within ±29 rows.
  for (int32_t i = 0; i < 256; ++i) left[i] = int16_t(std::lround(30000 * std::sin(2 * M_PI * i / 64.0)));
  // Values sit on the >> 10 boundaries: 1023 -> 0, 1024 -> 1, -1024 -> -1, -1025 -> -2, 32767 ->
  // 31, -32768 -> -32, so none clips at the default shift.
  const int16_t edges[] = {32767, -32768, 0, 32, -1, 1023, 1024, -1024, -1025, 32000, -32000};
  for (int32_t i = 0; i < 256; ++i) right[i] = edges[i % 11];
  b.h.player.scope[0] = left;
  b.h.player.scope[1] = right;

  // A hidden view answers 0 even to Space, and below draws no pixel and no text.
  EXPECT_EQ(b.h.Key(VK_SPACE), 0);  // hidden: not even Space is taken
  b.h.Frame();
  for (int32_t c = 0; c < b.Width(); ++c)
    for (int32_t r = 0; r < b.Height(); ++r) ASSERT_EQ(b.Pixel(c, r), 0) << c << "," << r;
  EXPECT_TRUE(texts.calls.empty());

  b.Send(index, DemoMsgShow, 1);
  b.h.Frame();
  b.Picture("scp-oscillo");
  // The trace band is centred 47 rows below the placement's y.
  const int32_t yc = 40 + 47;
  for (int32_t channel = 0; channel < 2; ++channel) {
    const std::vector<int16_t>& s = channel ? right : left;
    // Left channel columns start at 42 and right at 341, one column per sample.
    const int32_t x0 = channel ? 341 : 42;
    for (int32_t i = 0; i < 256; ++i) {
      const int32_t v = s[i] >> 10;
      // The arithmetic shift rounds down, positive values go below the centre row, anything past
      // ±32 rows is pinned at the edge in colour 24, the centre row shows axis colour 22 and the
      // rest of the 81-row band is 0.
      const int32_t row = v > 32 ? yc + 32 : v < -32 ? yc - 32 : yc + v;
      const uint8_t colour = (v > 32 || v < -32) ? 24 : 29;
      for (int32_t r = yc - 40; r <= yc + 40; ++r) {
        const uint8_t want = r == row ? colour : r == yc ? 22 : 0;
        ASSERT_EQ(b.Pixel(x0 + i, r), want) << "channel " << channel << " column " << i << " row " << r;
      }
    }
  }
  EXPECT_EQ(b.Pixel(341, yc + (32767 >> 10)), 29);  // 32767 -> 31
  ASSERT_EQ(texts.Starting("OSCILLO").size(), 1u);
  EXPECT_EQ(texts.calls[0].text, "OSCILLO:44100HZ LEVEL X64");
  EXPECT_EQ(texts.calls[0].x, 10);
  EXPECT_EQ(texts.calls[0].y, 40);
  EXPECT_TRUE(texts.Starting("EFFECT").empty());  // no song
}

TEST(ScopeOscillo, LevelShiftSixClipsBeyondThirtyTwoRows) {
  ScopeBench b;
  b.LoadBoth();
  const int32_t index = b.Put(b.oscilloSlot, 0, 100);
  b.Send(index, DemoMsgShow, 1);
  b.h.window.SetKey(VK_CONTROL, true);
  // With Control held, four PageUp presses take the shift from 10 to 6, so the clip limit of 32
  // rows is reached at 2112 rather than 33792.
  for (int i = 0; i < 4; ++i) b.h.Key(VK_PRIOR);  // 10 -> 6
  b.h.window.SetKey(VK_CONTROL, false);
  struct Case {
    int16_t sample;
    int32_t row;
    uint8_t colour;
  } cases[] = {{4096, 32, 24},   {-4096, -32, 24}, {2048, 32, 29}, {2111, 32, 29}, {2112, 32, 24},
               {-2048, -32, 29}, {-2049, -32, 24}, {-64, -1, 29},  {63, 0, 29}};
  std::vector<int16_t> wave;
  for (const Case& c : cases) wave.push_back(c.sample);
  b.h.player.scope[0] = wave;
  b.h.Frame();
  const int32_t yc = 147;
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(b.Pixel(42 + int32_t(i), yc + cases[i].row), cases[i].colour) << cases[i].sample;
}

TEST(ScopeOscillo, KeysStepLevelAndZoomWithinTheirRanges) {
  tolvtest::HostTextRecorder texts;
  ScopeBench b;
  b.LoadBoth();
  const int32_t index = b.Put(b.oscilloSlot, 0, 0);
  b.Send(index, DemoMsgShow, 1);
  b.h.window.SetKey(VK_CONTROL, true);
  // Level doubles per press from X64 and stops at X1024 after four, but the extra presses are
  // still taken.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b.h.Key(VK_PRIOR), 1);
  texts.Clear();
  b.h.Frame();
  EXPECT_TRUE(texts.Has("OSCILLO:44100HZ LEVEL X1024"));
  // Ten halvings bring X1024 down to X1, so the remaining four presses of the fourteen change
  // nothing.
  for (int i = 0; i < 14; ++i) b.h.Key(VK_NEXT);
  texts.Clear();
  b.h.Frame();
  EXPECT_TRUE(texts.Has("OSCILLO:44100HZ LEVEL X1"));
  b.h.window.SetKey(VK_CONTROL, false);

  // Zoom: 1.0 - 0.01 three times, in float32 steps from double sums.
  float zoom = 1.0f;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.h.Key(VK_PRIOR), 1);
    zoom = float(double(zoom) - 0.01);
  }
  texts.Clear();
  b.h.player.Clear();
  b.h.Frame();
  // The shown rate is 44100 times the zoom truncated, and each channel makes one 256-sample read
  // at step 65536 / zoom truncated.
  EXPECT_TRUE(texts.Has("OSCILLO:" + std::to_string(int32_t(44100.0f * zoom)) + "HZ LEVEL X1"));
  EXPECT_EQ(b.h.player.Count("ReadScope 256 " + std::to_string(int32_t(65536.0f / zoom)) + " 0"), 1);
  EXPECT_EQ(b.h.player.Count("ReadScope 256 " + std::to_string(int32_t(65536.0f / zoom)) + " 1"), 1);
  // Five PageDown presses after three PageUp presses show the zoom holds at 1.0.
  for (int i = 0; i < 5; ++i) b.h.Key(VK_NEXT);
  texts.Clear();
  b.h.Frame();
  EXPECT_TRUE(texts.Has("OSCILLO:44100HZ LEVEL X1"));  // held at 1.0
  EXPECT_EQ(b.h.Key('Q'), 0);
}

TEST(ScopeOscillo, EffectLineDescribesTheSongsMasterSlot) {
  tolvtest::HostTextRecorder texts;
  ScopeBench b;
  b.LoadBoth();
  CSong song;
  b.h.player.song = &song;
  const int32_t index = b.Put(b.oscilloSlot, 20, 30);
  b.Send(index, DemoMsgShow, 1);
  b.h.Frame();
  const auto effect = texts.Starting("EFFECT ");
  ASSERT_EQ(effect.size(), 1u);
  EXPECT_EQ(effect[0].text, "EFFECT NOTHING");
  EXPECT_EQ(effect[0].x, 20);
  // The effect line sits 12 rows below the placement and needs a song; with a fresh song it reads
  // NOTHING.
  EXPECT_EQ(effect[0].y, 42);
}

TEST(ScopeOscillo, NoPlayingBlockOrNoReadBackKeepsTheLastTrace) {
  ScopeBench b;
  b.LoadBoth();
  const int32_t index = b.Put(b.oscilloSlot, 0, 0);
  b.Send(index, DemoMsgShow, 1);
  b.h.player.scope[0].assign(256, 5000);  // 5000 >> 10 = 4
  b.h.Frame();
  EXPECT_EQ(b.Pixel(42, 47 + 4), 29);
  b.h.player.scope[0].assign(256, -5000);
  // A read-back that answers 0 leaves the previous trace at row 4.
  b.h.player.scopeAnswer = 0;
  b.h.Frame();
  EXPECT_EQ(b.Pixel(42, 47 + 4), 29);
  b.h.player.scopeAnswer = 1;
  b.h.player.playingBlock.clear();
  b.h.Frame();
  EXPECT_EQ(b.Pixel(42, 47 + 4), 29);
  b.h.player.playingBlock.assign(64, 0);
  b.h.Frame();
  // Once a block plays again, -5000 >> 10 = -5 is drawn.
  EXPECT_EQ(b.Pixel(42, 47 + (-5000 >> 10)), 29);
}

// Bar height of a bin from the test's DFT of the samples, by the drawing rule.
int32_t ExpectedHeight(const std::vector<int16_t>& s, int32_t bin) {
  std::complex<double> sum = 0;
  for (size_t n = 0; n < s.size(); ++n)
    sum += double(s[n]) * std::polar(1.0, -2 * M_PI * double(bin) * n / 512.0);
  // A 512-point bin scaled by 0.033 / sqrt(512), real and imaginary parts truncated to integers
  // before squaring.
  sum *= 0.033 / std::sqrt(512.0);
  const int64_t re = int64_t(sum.real()), im = int64_t(sum.imag());
  const int64_t m = re * re + im * im;
  // A squared magnitude over 65535 saturates to 256, so a loud bin gives 64 after the >> 2 and a
  // quiet one at most 63.
  int32_t h = m > 65535 ? 256 : int32_t(std::sqrt(double(m)));
  h >>= 2;
  return std::min(h, 64);
}

// Height of the bar drawn at column x above base row yb, its colours checked.
int32_t DrawnHeight(const ScopeBench& b, int32_t x, int32_t yb) {
  int32_t h = 0;
  while (h < 70 && b.Pixel(x, yb - h) == uint8_t(h / 4 + 48) && b.Pixel(x, yb - h) != 0) ++h;
  return h;
}

TEST(ScopeSpectrum, BinCentredToneGivesItsBarAtTheDftHeight) {
  tolvtest::HostTextRecorder texts;
  ScopeBench b;
  b.LoadBoth();
  const int32_t index = b.Put(b.spectrumSlot, 0, 100);
  b.Send(index, DemoMsgShow, 1);
  std::vector<int16_t> tone(512), flat(512, 100);
  // The tone sits exactly on bin 20, and the flat channel puts all its energy in bin 0.
  for (int32_t n = 0; n < 512; ++n) tone[n] = int16_t(std::lround(400 * std::cos(2 * M_PI * 20 * n / 512.0)));
  // Zoom 0.1 gives step 655360, shown as 4410HZ, and ReadBackOf needs its low 16 bits zero.
  const int32_t step = int32_t(65536.0f / 0.1f);
  b.h.player.scope[0] = ReadBackOf(tone, step);
  b.h.player.scope[1] = ReadBackOf(flat, step);
  b.h.Frame();
  b.Picture("scp-spectrum");
  const int32_t yb = 100 + 79;
  const int32_t want = ExpectedHeight(tone, 20);
  ASSERT_GT(want, 20);
  for (int32_t i = 0; i < 256; ++i) {
    EXPECT_EQ(DrawnHeight(b, 42 + i, yb), i == 20 ? want : 0) << "left bin " << i;
    EXPECT_EQ(DrawnHeight(b, 341 + i, yb), i == 0 ? ExpectedHeight(flat, 0) : 0) << "right bin " << i;
  }
  EXPECT_TRUE(texts.Has("SPECTRUM:4410HZ"));
  EXPECT_EQ(b.h.player.Count("ReadScope 512 " + std::to_string(step)), 2);

  // Frozen: new samples are not read, the picture stays.
  EXPECT_EQ(b.h.Key(VK_SPACE), 1);
  // Both channels now hold the flat wave, so after unfreezing the left bar at bin 20 vanishes and
  // bin 0 appears.
  b.h.player.scope[0] = b.h.player.scope[1];
  b.h.player.Clear();
  b.h.Frame();
  EXPECT_EQ(b.h.player.Count("ReadScope"), 0);
  EXPECT_EQ(DrawnHeight(b, 42 + 20, yb), want);
  EXPECT_EQ(b.h.Key(VK_SPACE), 1);
  b.h.Frame();
  EXPECT_EQ(DrawnHeight(b, 42 + 20, yb), 0);
  EXPECT_EQ(DrawnHeight(b, 42, yb), ExpectedHeight(flat, 0));
}

TEST(ScopeSpectrum, LoudBinsStopAtSixtyFourRows) {
  ScopeBench b;
  b.LoadBoth();
  const int32_t index = b.Put(b.spectrumSlot, 0, 0);
  b.Send(index, DemoMsgShow, 1);
  // Sixteen samples of 30000 saturate bin 0: the bar stops at 64 rows and its top row, 79 - 63,
  // has colour 63.
  b.h.player.scope[0].assign(16, 30000);
  b.h.Frame();
  EXPECT_EQ(DrawnHeight(b, 42, 79), 64);
  EXPECT_EQ(b.Pixel(42, 79 - 64), 0);
  EXPECT_EQ(b.Pixel(42, 16), 63);
}

TEST(ScopeViews, EveryPlaceAndFrameSizeLeavesTheGuardRows) {
  struct Case {
    int32_t width, height, x, y;
  } cases[] = {{640, 480, 0, 0}, {640, 480, 600, 470}, {640, 480, 0, 479},
               {320, 200, 0, 0}, {320, 200, 300, 180}, {320, 200, 65535, 65535}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.x) +
                 "," + std::to_string(c.y));
    ScopeBench b(c.width, c.height);
    b.LoadBoth();
    CSong song;
    b.h.player.song = &song;
    b.h.player.scope[0].assign(16, 30000);
    b.h.player.scope[1].assign(16, -30000);
    const int32_t s = b.Put(b.spectrumSlot, 0, 0), o = b.Put(b.oscilloSlot, 0, 0);
    b.h.Frame();
    // Guards are filled after the first frame, and the views are moved and shown afterwards, so
    // both later frames must draw inside the frame at every place.
    b.FillGuards();
    for (int32_t i : {s, o}) {
      b.Move(i, c.x, c.y);
      b.Send(i, DemoMsgShow, 1);
    }
    b.h.Frame();
    b.h.Frame();
    EXPECT_EQ(b.DamagedGuards(), 0u);
  }
}

}  // namespace
