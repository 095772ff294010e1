// The mixing routines: analytic levels, a differential test of every routine
// against a straightforward per-frame reference, the 16-bit clip and the
// amplification setters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "MixFixtures.h"
#include "MixReference.h"
#include "engine/mix/MixerKernel.h"
#include "engine/mix/WaveMixer.h"

namespace {

using mixtest::Aim;
using mixtest::AmplifyArgument;
using mixtest::TestSample;

// Selects the kernel through the WaveMixer parameter message, then sets the amplification through
// the amplify message with the argument AmplifyArgument builds; DcLevelsAfterTheClip shows an
// argument built from 1.0 leaving MixAmplify at 8.0 and MixGain at 8192.
void UseKernel(int mixMode, double amplification) {
  WaveMixerProc(nullptr, AttachMsgSetParameter, mixMode, 0);
  WaveMixerProc(nullptr, AttachMsgAmplify, AmplifyArgument(amplification), 0);
}

using namespace mixref;

// One routine under test: the slot its reference uses, whether the interpolating reference
// applies, and the sample format used to size its random data.
struct RoutineCase {
  const char* name;
  MixRoutine routine;
  int slot;
  bool interp;
  int bytes, channels;
};

// Each plain routine and its interpolating twin share a slot; the interp flag chooses both the
// reference and where the fraction is stored.
const RoutineCase kRoutines[] = {
    {"MixMono8", MixMono8, MixSlotMono8, false, 1, 1},
    {"MixMono16", MixMono16, MixSlotMono16, false, 2, 1},
    {"MixStereo8", MixStereo8, MixSlotStereo8, false, 1, 2},
    {"MixStereo16", MixStereo16, MixSlotStereo16, false, 2, 2},
    {"MixMono8Interp", MixMono8Interp, MixSlotMono8, true, 1, 1},
    {"MixMono16Interp", MixMono16Interp, MixSlotMono16, true, 2, 1},
    {"MixStereo8Interp", MixStereo8Interp, MixSlotStereo8, true, 1, 2},
    {"MixStereo16Interp", MixStereo16Interp, MixSlotStereo16, true, 2, 2},
};

TEST(MixerKernels, EveryRoutineMatchesTheReference) {
  // A fixed seed makes every failure reproducible.
  std::mt19937 rng(20261215);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const double amplifies[] = {8.0, 1.0, 3.7, 40.0};
  for (double amplify : amplifies) {
    SetMixAmplify(amplify);
    ASSERT_EQ(MixAmplify.load(), amplify);
    for (const RoutineCase& rc : kRoutines) {
      for (int trial = 0; trial < 300; ++trial) {
        constexpr int kFrames = 1200;
        // One frame more than kFrames gives the sample its guard frame past the data.
        std::vector<uint8_t> raw(static_cast<size_t>(kFrames + 1) * rc.bytes * rc.channels);
        for (auto& b : raw) b = static_cast<uint8_t>(pick(0, 255));
        TestSample ts(kFrames, rc.bytes, rc.channels, raw);
        // Zero frames is a valid draw: the routine must then leave the buffer and the position
        // unchanged.
        const int frames = pick(0, 40);
        int volume = pick(0, 255);
        int pan = pick(-128, 127);
        // Every tenth trial forces a pan extreme in rotation: trial 0 gives 0, trial 10 gives
        // -128, trial 20 gives 127.
        if (trial % 10 == 0) pan = (trial / 10) % 3 == 0 ? 0 : (trial / 10) % 3 == 1 ? -128 : 127;
        if (trial % 37 == 0) volume = 255;
        // Steps reach ±4 frames per frame, so 40 frames move at most 160; starting in 200..1000
        // keeps reads within 40..1160, inside the 1200 frames.
        const int32_t step = pick(-4 * 65536, 4 * 65536);
        const int32_t pos = pick(200, 1000);
        // Interpolating routines keep the fraction in the high 16 bits of sampleFrac, plain ones
        // in the low 16 bits.
        const uint32_t frac =
            rc.interp ? static_cast<uint32_t>(pick(0, 0xFFFF)) << 16 : static_cast<uint32_t>(pick(0, 0xFFFF));
        // Room for 40 stereo frames plus one more that no routine may write.
        std::vector<int32_t> out(2 * 40 + 2);
        std::vector<int64_t> expect(out.size());
        // Output and reference start from the same random values, so a routine that overwrites
        // instead of adding fails.
        for (size_t i = 0; i < out.size(); ++i)
          out[i] = static_cast<int32_t>(expect[i] = pick(-100000, 100000));

        CVoice v;
        Aim(v, &ts.s, pos, frac, step, volume, pan);
        rc.routine(frames, out.data(), ts.s.data, &v, volume, pan);
        // The reference advances its own copy of the voice, so the final position and fraction are
        // compared too.
        RefVoice rv{pos, frac, step};
        (rc.interp ? RefInterp : RefPlain)(rc.slot, frames, expect, ts.s.data, rv, volume, pan, amplify);
        for (size_t i = 0; i < out.size(); ++i) {
          ASSERT_EQ(out[i], expect[i])
              << rc.name << " A=" << amplify << " frame " << i / 2 << " frames=" << frames
              << " vol=" << volume << " pan=" << pan << " step=" << step;
        }
        ASSERT_EQ(v.samplePos, rv.pos) << rc.name;
        ASSERT_EQ(v.sampleFrac, rv.frac) << rc.name;
      }
    }
  }
}

TEST(MixerKernels, SkipAdvancesLikeThePlainStepping) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 500; ++trial) {
    // Steps up to about ±2047 frames: 40 frames from 1 << 20 never reach zero or overflow.
    const int32_t step = std::uniform_int_distribution<int32_t>(-0x7FFFFFF, 0x7FFFFFF)(rng);
    const int frames = std::uniform_int_distribution<int>(0, 40)(rng);
    const uint32_t frac = std::uniform_int_distribution<uint32_t>(0, 0xFFFF)(rng);
    CVoice v;
    // No sample and, below, no data pointer: skipping is checked to step the position only.
    Aim(v, nullptr, 1 << 20, frac, step, 0, 0);
    int32_t out[2] = {5, 6};
    MixSkip(frames, out, nullptr, &v, 0, 0);
    // Reference stepping: the low 16 bits of the step add into the fraction and the carry joins
    // the floored integer part; a step of -0x18000 from fraction 0x8000 moves -2 + 1 = -1 frame
    // and leaves fraction 0.
    uint32_t f = frac;
    int64_t p = 1 << 20;
    for (int i = 0; i < frames; ++i) {
      f += static_cast<uint32_t>(step) & 0xFFFF;
      p += (step >> 16) + static_cast<int>(f >> 16);
      f &= 0xFFFF;
    }
    ASSERT_EQ(v.samplePos, p);
    ASSERT_EQ(v.sampleFrac, f);
    // Skipping never writes the output buffer.
    ASSERT_EQ(out[0], 5);
    ASSERT_EQ(out[1], 6);
  }
}

// A DC sample of +64 at full volume, centre pan and amplification 1.0.
TEST(MixerKernels, DcLevelsAfterTheClip) {
  struct {
    int mixMode;
    int bytes;
    int16_t left, right;
  } cases[] = {{0, 1, 8128, 8128}, {1, 1, 8096, 8128}};
  for (const auto& c : cases) {
    UseKernel(c.mixMode, 1.0);
    EXPECT_EQ(MixAmplify.load(), 8.0);
    EXPECT_EQ(MixGain.load(), 8192);
    // 1000 frames of 0xC0 plus a guard frame, read one frame per output frame.
    TestSample ts(1000, 1, 1, std::vector<uint8_t>(1001, 0xC0));
    CVoice v;
    Aim(v, &ts.s, 0, 0, 0x10000, 255, 0);
    std::vector<int32_t> mix(2 * 64);
    // 64 frames end well before the sample does, so the render reports 0 (not finished).
    EXPECT_EQ(WaveMixerRender(&v, mix.data(), 64), 0);
    std::vector<int16_t> pcm(mix.size());
    ClipMixTo16(pcm.data(), mix.data(), static_cast<int>(mix.size()));
    for (int i = 0; i < 64; ++i) {
      ASSERT_EQ(pcm[2 * i], c.left) << "mode " << c.mixMode << " frame " << i;
      ASSERT_EQ(pcm[2 * i + 1], c.right) << "mode " << c.mixMode << " frame " << i;
    }
  }
}

TEST(MixerKernels, SilenceAndPanRows) {
  SetMixAmplify(8.0);
  const MixVolumeTable* t = ActiveMixVolumeTable();
  // A silent byte adds nothing whatever the volume.
  for (MixRoutine r : {MixMono8, MixStereo8, MixMono8Interp, MixStereo8Interp}) {
    // An 8-frame 8-bit stereo sample with no data given, read as silent bytes.
    TestSample ts(8, 1, 2);
    for (int volume : {1, 100, 255}) {
      CVoice v;
      // Pan 33 makes the left and right rows differ.
      Aim(v, &ts.s, 0, 0, 0x10000, volume, 33);
      int32_t out[16] = {};
      r(8, out, ts.s.data, &v, volume, 33);
      for (int32_t x : out) ASSERT_EQ(x, 0);
    }
  }
  // A 16-bit zero: nothing when interpolating, half a step of the high byte
  // below zero in the plain kernel.
  TestSample z(4, 2, 1);
  CVoice v;
  Aim(v, &z.s, 0, 0, 0x10000, 255, 0);
  int32_t out[2] = {};
  MixMono16(1, out, z.s.data, &v, 255, 0);
  // Centre-pan rows: (255 × 32512) >> 16 = 126 and (255 × 32640) >> 16 = 127.
  const int rowL = (255 * 32512) >> 16, rowR = (255 * 32640) >> 16;
  // The high byte 0 indexes entry 128 (the zero level); the low byte indexes entry 0, whose value
  // is the -128 level, shifted down by 8.
  EXPECT_EQ(out[0], MixVolumeRow(t, rowL)[128] + (MixVolumeRow(t, rowL)[0] >> 8));
  EXPECT_EQ(out[1], MixVolumeRow(t, rowR)[128] + (MixVolumeRow(t, rowR)[0] >> 8));
  int32_t outI[2] = {};
  Aim(v, &z.s, 0, 0, 0x10000, 255, 0);
  MixMono16Interp(1, outI, z.s.data, &v, 255, 0);
  EXPECT_EQ(outI[0], 0);
  EXPECT_EQ(outI[1], 0);
  // Pan 1: the left row (volume x 32256) >> 16, the right (volume x 32640) >> 16.
  EXPECT_EQ(MixPanLeft.v[1 + 128], 32256);
  EXPECT_EQ(MixPanRight.v[1 + 128], 32640);
  // Two frames of 0xFF plus the guard frame.
  TestSample b(2, 1, 1, {0xFF, 0xFF, 0xFF});
  int32_t p1[2] = {};
  Aim(v, &b.s, 0, 0, 0x10000, 200, 1);
  MixMono8(1, p1, b.s.data, &v, 200, 1);
  // A plain 8-bit mono frame adds the raw byte's entry of the row (volume × pan weight) >> 16.
  EXPECT_EQ(p1[0], MixVolumeRow(t, (200 * 32256) >> 16)[0xFF]);
  EXPECT_EQ(p1[1], MixVolumeRow(t, (200 * 32640) >> 16)[0xFF]);
}

TEST(MixerKernels, BackwardsInterpolationKeepsItsFraction) {
  SetMixAmplify(8.0);
  TestSample ts(100, 1, 1);
  CVoice v;
  // Position 50.25 stepping back one frame per frame: five frames land on 45.25 with the fraction
  // unchanged.
  Aim(v, &ts.s, 50, 0x4000u << 16, -0x10000, 255, 0);
  int32_t out[2 * 5] = {};
  MixMono8Interp(5, out, ts.s.data, &v, 255, 0);
  EXPECT_EQ(v.samplePos, 45);
  EXPECT_EQ(v.sampleFrac, 0x4000u << 16);
  // From 50.25, three steps of 1.5 give 45.75: position 45, fraction 0xC000 in the high half.
  Aim(v, &ts.s, 50, 0x4000u << 16, -0x18000, 255, 0);  // -1.5 per frame
  MixMono8Interp(3, out, ts.s.data, &v, 255, 0);
  EXPECT_EQ(v.samplePos, 45);
  EXPECT_EQ(v.sampleFrac, 0xC000u << 16);
}

TEST(MixerKernels, SkipUnderInterpolationDropsTheHighFraction) {
  CVoice v;
  // The interpolating encoding puts 0.5 in the high 16 bits, leaving the low 16 bits that MixSkip
  // steps at 0.
  Aim(v, nullptr, 10, 0x8000u << 16, 0x10000, 0, 0);
  MixSkip(2, nullptr, nullptr, &v, 0, 0);
  // Two whole steps from 10 give 12; the high-half fraction does not carry and is cleared.
  EXPECT_EQ(v.samplePos, 12);
  EXPECT_EQ(v.sampleFrac, 0u);
}

TEST(ClipMixTo16, Thresholds) {
  const int32_t in[] = {0x0FFFFFFE, 0x0FFFFFFF, -0x0FFFFFFF, -0x10000000,
                        0x2000,     0,          0x7FFFFFFF,  std::numeric_limits<int32_t>::min(),
                        -0x2000,    -1};
  // Each value is the input >> 13, held within ±32767: 0x2000 gives 1, -1 floors to -1, and
  // -0x0FFFFFFF would give -32768 but is held at -32767.
  const int16_t want[] = {0x0FFFFFFE >> 13, 32767, -32767, -32767, 1, 0, 32767, -32767, -1, -1};
  int16_t out[10];
  ClipMixTo16(out, in, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], want[i]) << i;
  // 0x0FFFFFFE >> 13 is 32767, the highest unclipped input.
  EXPECT_EQ(out[0], 32767);
}

// Writing 16-bit results over the 32-bit input they come from: output i occupies bytes inside
// input element i / 2, already read.
TEST(ClipMixTo16, InPlaceAheadOfItsSource) {
  std::mt19937 rng(3);
  for (int count : {0, 1, 15, 16, 17, 100, 1001}) {
    std::vector<int32_t> block(static_cast<size_t>(count) + 1);
    std::vector<int16_t> want(block.size());
    // Full 32-bit random values exercise both clip limits.
    for (int i = 0; i < count; ++i) block[i] = static_cast<int32_t>(rng());
    ClipMixTo16(want.data(), block.data(), count);
    ClipMixTo16(reinterpret_cast<int16_t*>(block.data()), block.data(), count);
    const int16_t* got = reinterpret_cast<const int16_t*>(block.data());
    for (int i = 0; i < count; ++i) ASSERT_EQ(got[i], want[i]) << count << " at " << i;
  }
}

TEST(MixAmplifySetters, TablesAreSwappedNotRewritten) {
  SetMixAmplify(8.0);
  const MixVolumeTable* eight = ActiveMixVolumeTable();
  // Setting an unchanged value keeps the same table pointer.
  SetMixAmplify(8.0);
  EXPECT_EQ(ActiveMixVolumeTable(), eight);
  // A negative value is ignored: table and MixAmplify stay.
  SetMixAmplify(-1.0);
  EXPECT_EQ(ActiveMixVolumeTable(), eight);
  EXPECT_EQ(MixAmplify.load(), 8.0);

  SetMixAmplifyInterp(16.0);  // either setter keeps table, gain and value together
  const MixVolumeTable* sixteen = ActiveMixVolumeTable();
  EXPECT_NE(sixteen, eight);
  EXPECT_EQ(sixteen->amplify, 16.0);
  // Gain is 65536 / amplification: 65536 / 16 = 4096.
  EXPECT_EQ(MixGain.load(), 4096);
  EXPECT_EQ(MixVolumeRow(sixteen, 255)[0], static_cast<int32_t>(255 * -128 * 4096.0));
  // 65536 / 8 = 8192: the previous table keeps its entries while no longer active.
  EXPECT_EQ(MixVolumeRow(eight, 255)[0], 255 * -128 * 8192);  // the old table is untouched

  SetMixAmplify(8.0);
  EXPECT_EQ(ActiveMixVolumeTable(), eight);  // the same value reuses its table
}

// A row marked computable holds exactly what its factors give; the
// whole-number amplifications songs get are computable in every row, the
// others in none (49 in some: the double product rounds differently there).
TEST(MixAmplifySetters, ComputableRowsMatchTheirFactors) {
  struct Case {
    double amplify;
    int computableRows;  // -1: some, not all
  } cases[] = {{1.0, 256},  {8.0, 256}, {9.0, 256}, {11.0, 256}, {14.0, 256},
               {64.0, 256}, {49.0, -1}, {65.0, 0},  {5.3, 0},    {2147483647.0, 0}};
  for (const Case& c : cases) {
    SetMixAmplify(c.amplify);
    const MixVolumeTable* t = ActiveMixVolumeTable();
    int computable = 0;
    for (int i = 0; i < 256; ++i) {
      const int32_t* row = MixVolumeRow(t, i);
      if (!t->computable[i]) continue;
      ++computable;
      const MixRowFactors f = t->factors[i];
      for (int b = 0; b < 256; ++b) {
        // A computable row's entry is s × q plus the sign of s times (|s| × rm) >> 20, where s is
        // the byte minus 128.
        const int64_t s = b - 128, part = ((s < 0 ? -s : s) * f.rm) >> 20;
        ASSERT_EQ(s * f.q + (s < 0 ? -part : part), row[b])
            << "A=" << c.amplify << " row " << i << " byte " << b;
      }
    }
    if (c.computableRows < 0) {
      EXPECT_GT(computable, 0) << c.amplify;
      EXPECT_LT(computable, 256) << c.amplify;
    } else {
      EXPECT_EQ(computable, c.computableRows) << c.amplify;
    }
  }
  // Later tests rely on the default amplification.
  SetMixAmplify(MixDefaultAmplify);
}

// The interpolating setter leaves the table to its first use: whichever
// way the plain kernel comes to read it, it finds the last value's table.
TEST(MixAmplifySetters, ATableLeftForLaterIsTheLastValues) {
  SetMixAmplifyInterp(5.0);
  SetMixAmplifyInterp(6.5);
  EXPECT_EQ(MixAmplify.load(), 6.5);
  // 65536 / 6.5 = 10082.46, truncated to 10082.
  EXPECT_EQ(MixGain.load(), static_cast<int32_t>(65536.0 / 6.5));
  EXPECT_EQ(ActiveMixVolumeTable()->amplify, 6.5);
  EXPECT_EQ(MixVolumeRow(ActiveMixVolumeTable(), 200)[3],
            static_cast<int32_t>(200 * (3 - 128) * (65536.0 / 6.5)));

  SetMixAmplifyInterp(7.5);
  SetMixAmplify(7.5);  // the same value from the plain setter builds it now
  EXPECT_EQ(ActiveMixVolumeTable()->amplify, 7.5);

  // The current kernel is saved so it can be restored at the end.
  const MixerKernel* before = CurrentMixerKernel.load();
  SelectMixerKernel(&InterpolationMixerKernel);
  SetMixAmplifyInterp(9.5);
  SelectMixerKernel(&PlainMixerKernel);
  // Set while the interpolation kernel was active, the table found after switching to plain still
  // matches 9.5 and the current gain.
  EXPECT_EQ(ActiveMixVolumeTable()->amplify, 9.5);
  EXPECT_EQ(ActiveMixVolumeTable()->gain, MixGain.load());
  SelectMixerKernel(before);
  SetMixAmplify(MixDefaultAmplify);
}

TEST(MixAmplifySetters, NoOverflowOrDivisionByZeroForAnyValue) {
  SetMixAmplify(8.0);
  // Zero, negative and non-finite values are all ignored by both setters.
  const double ignored[] = {0.0,
                            -3.0,
                            -1.0,
                            std::nan(""),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
  for (double a : ignored) {
    SetMixAmplify(a);
    SetMixAmplifyInterp(a);
    EXPECT_EQ(MixAmplify.load(), 8.0) << a;
  }
  SetMixAmplify(1e-9);  // would overflow the table: held at the minimum
  EXPECT_EQ(MixAmplify.load(), MixMinAmplify);
  EXPECT_EQ(MixGain.load(), 65536);
  // At the minimum amplification, 255 × -128 × 65536 = -2139095040, still within 32 bits.
  EXPECT_EQ(MixVolumeRow(ActiveMixVolumeTable(), 255)[0], static_cast<int32_t>(255 * -128 * 65536.0));
  SetMixAmplify(1e300);
  // A huge amplification drives the gain down to 0 without dividing by zero.
  EXPECT_EQ(MixGain.load(), 0);
  // The WaveMixer message: a = 0 counts as 1, a negative a gives 0 (ignored).
  WaveMixerProc(nullptr, AttachMsgAmplify, 0, 0);
  EXPECT_EQ(MixAmplify.load(), 2147483647.0);
  WaveMixerProc(nullptr, AttachMsgAmplify, -5, 0);
  EXPECT_EQ(MixAmplify.load(), 2147483647.0);
  // Loudest amplification, loudest voices: the 32-bit mix wraps, never traps.
  SetMixAmplify(MixMinAmplify);
  // 16-bit stereo 0x7F7F frames with a guard frame; at half speed 64 output frames read 32 sample
  // frames.
  TestSample ts(64, 2, 2, std::vector<uint8_t>(65 * 4, 0x7F));
  for (MixRoutine r : {MixStereo16, MixStereo16Interp}) {
    std::vector<int32_t> out(2 * 64);
    // Forty full-volume, hard-left voices add into one buffer.
    for (int voice = 0; voice < 40; ++voice) {
      CVoice v;
      Aim(v, &ts.s, 0, 0, 0x8000, 255, -128);
      r(64, out.data(), ts.s.data, &v, 255, -128);
    }
  }
  SetMixAmplify(8.0);
}

}  // namespace
