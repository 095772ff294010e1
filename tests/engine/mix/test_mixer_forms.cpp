// Every vector form of the mixing routines against the scalar routines:
// random voices through WaveMixerRender (formats, positions, steps from
// 1/65536 to far above one frame, loops of every mode, volumes, pans, block
// sizes up to 65535), direct calls at both ends of the data, and the 16-bit
// clip. Sample data lies against an inaccessible page, so a read past the
// guard frame or before the first frame faults even where the address
// sanitizer does not look (vector gathers).
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "MixFixtures.h"
#include "engine/mix/MixerKernel.h"
#include "engine/mix/WaveMixer.h"
#include "engine/sequencer/Sample.h"
#include "engine/sequencer/Voice.h"

namespace {

using mixtest::Aim;

// Bytes placed against a PROT_NONE page: after the last byte, or before
// the first.
class GuardedBytes {
 public:
  GuardedBytes(size_t size, bool guardAfter) : size_(size) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    span_ = ((size + page - 1) / page + 2) * page;
    void* m = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(m, MAP_FAILED);
    base_ = static_cast<uint8_t*>(m);
    mprotect(base_, page, PROT_NONE);
    mprotect(base_ + span_ - page, page, PROT_NONE);
    data_ = guardAfter ? base_ + span_ - page - size : base_ + page;
  }
  ~GuardedBytes() { munmap(base_, span_); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  size_t size_, span_ = 0;
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
};

// A sample whose data (with exactly one guard frame) is guarded.
struct GuardedSample {
  GuardedBytes bytes;
  CSample s;
  GuardedSample(int frames, int width, int channels, bool guardAfter, std::mt19937& rng)
      : bytes(size_t(frames + 1) * width * channels, guardAfter) {
    for (size_t i = 0; i < bytes.size(); ++i) bytes.data()[i] = uint8_t(rng());
    // Full-scale values now and then: the edges of every product.
    for (size_t i = 0; i + 1 < bytes.size(); i += 97) {
      bytes.data()[i] = rng() % 2 ? 0xFF : 0x00;
      if (width == 2) bytes.data()[i + 1] = rng() % 2 ? 0x7F : 0x80;
    }
    s.data = bytes.data();
    s.length = frames;
    s.bytesPerSample = uint8_t(width);
    s.channels = uint8_t(channels);
    s.ready = 1;
    s.loopMode = LoopNone;
  }
  ~GuardedSample() { s.data = nullptr; }
};

std::vector<MixForm> VectorForms() {
  std::vector<MixForm> forms;
  for (int f = MixFormScalar + 1; f < MixFormCount; ++f)
    if (MixFormAvailable(MixForm(f))) forms.push_back(MixForm(f));
  return forms;
}

class MixerForms : public ::testing::Test {
 protected:
  void TearDown() override {
    SelectMixForm(BestMixForm());
    SelectMixerKernel(&PlainMixerKernel);
    SetMixAmplify(MixDefaultAmplify);
  }
};

TEST_F(MixerForms, TheBestFormIsChosenAtStartUp) {
  EXPECT_TRUE(MixFormAvailable(MixFormScalar));
  EXPECT_EQ(CurrentMixForm(), BestMixForm());
#if defined(__x86_64__)
  EXPECT_TRUE(MixFormAvailable(MixFormSse2));
  EXPECT_EQ(MixFormAvailable(MixFormAvx2), bool(__builtin_cpu_supports("avx2")));
#endif
  for (int f = 0; f < MixFormCount; ++f) {
    if (!MixFormAvailable(MixForm(f))) continue;
    SelectMixForm(MixForm(f));
    EXPECT_EQ(PlainMixerKernel.routines[MixSlotMono8], MixFormRoutine(MixForm(f), false, MixSlotMono8));
    EXPECT_EQ(InterpolationMixerKernel.routines[MixSlotStereo16],
              MixFormRoutine(MixForm(f), true, MixSlotStereo16));
  }
}

struct Trial {
  std::string what;
  int width, channels, frames, loop, loopStart, loopEnd;
  uint32_t loopStartFrac, loopEndFrac;
  int32_t pos, step;
  uint32_t frac;
  int volume, pan, block;
  bool guardAfter;
};

Trial RandomTrial(std::mt19937& rng, int n) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Trial t{};
  t.width = pick(1, 2);
  t.channels = pick(1, 2);
  t.frames = n % 7 == 0 ? pick(1, 12) : pick(1, 6000);
  t.loop = pick(0, 2);
  t.loopStart = pick(0, t.frames - 1);
  t.loopEnd = pick(t.loopStart + 1, t.frames);
  t.loopStartFrac = n % 3 == 0 ? uint32_t(rng()) : 0;
  t.loopEndFrac = n % 5 == 0 ? uint32_t(rng()) : 0;
  t.pos = n % 4 == 0 ? pick(0, 3) : pick(0, t.frames - 1);
  t.frac = uint32_t(rng());
  // Steps from the smallest to far above one frame, some beyond what the
  // vector lanes take.
  switch (n % 6) {
    case 0:
      t.step = pick(1, 0x400);
      break;
    case 1:
      t.step = pick(0x8000, 0x20000);
      break;
    case 2:
      t.step = pick(0x20000, 0x400000);
      break;
    case 3:
      t.step = pick(0x400000, 0x10000000);
      break;
    default:
      t.step = pick(1, 0x30000);
      break;
  }
  if (t.loop == LoopPingPong && pick(0, 1)) t.step = -t.step;
  t.volume = n % 9 == 0 ? 0 : n % 4 == 1 ? 255 : pick(1, 255);
  const int pans[] = {0, -128, 127, 1, -1};
  t.pan = n % 3 == 0 ? pans[pick(0, 4)] : pick(-128, 127);
  t.block = n % 50 == 0 ? pick(20000, 65535) : n % 2 ? pick(1, 40) : pick(1, 3000);
  t.guardAfter = n % 2 == 0;
  t.what = "trial " + std::to_string(n) + ": " + std::to_string(t.width * 8) + "-bit " +
           (t.channels == 2 ? "stereo" : "mono") + " frames=" + std::to_string(t.frames) +
           " loop=" + std::to_string(t.loop) + " " + std::to_string(t.loopStart) + ".." +
           std::to_string(t.loopEnd) + " pos=" + std::to_string(t.pos) + " step=" + std::to_string(t.step) +
           " vol=" + std::to_string(t.volume) + " pan=" + std::to_string(t.pan) +
           " block=" + std::to_string(t.block);
  return t;
}

struct Rendered {
  std::vector<int32_t> out;
  std::vector<int> results;
  int32_t pos = 0;
  uint32_t frac = 0;
  int32_t step = 0;
};

// A few render calls of one voice, as a channel makes them.
Rendered RenderTrial(const Trial& t, CSample& s, const std::vector<int32_t>& start) {
  Rendered r;
  r.out = start;
  CVoice v;
  Aim(v, &s, t.pos, t.frac, t.step, t.volume, t.pan);
  int32_t* o = r.out.data();
  for (int call = 0; call < 3; ++call) {
    r.results.push_back(WaveMixerRender(&v, o, t.block));
    o += 2 * size_t(t.block);
  }
  r.pos = v.samplePos;
  r.frac = v.sampleFrac;
  r.step = v.step;
  return r;
}

TEST_F(MixerForms, RandomVoicesRenderAsTheScalarRoutines) {
  const std::vector<MixForm> forms = VectorForms();
  if (forms.empty()) GTEST_SKIP() << "no vector form on this machine";
  std::mt19937 rng(20270127);
  // Whole numbers up to 64 let the plain rows be computed (49: some rows
  // only), the others are looked up.
  const double amplifies[] = {8.0, 1.0, 5.3, 2147483647.0, 11.0, 49.0, 64.0, 65.0};
  for (int n = 0; n < 2000; ++n) {
    const Trial t = RandomTrial(rng, n);
    GuardedSample gs(t.frames, t.width, t.channels, t.guardAfter, rng);
    gs.s.loopMode = int16_t(t.loop);
    gs.s.loopStart = t.loopStart;
    gs.s.loopEnd = t.loopEnd;
    gs.s.loopStartFrac = t.loopStartFrac;
    gs.s.loopEndFrac = t.loopEndFrac;
    std::vector<int32_t> start(2 * 3 * size_t(t.block));
    for (auto& x : start) x = int32_t(rng());
    SetMixAmplify(amplifies[(n / 2) % std::size(amplifies)]);
    SelectMixerKernel(n % 2 ? &InterpolationMixerKernel : &PlainMixerKernel);
    SelectMixForm(MixFormScalar);
    const Rendered want = RenderTrial(t, gs.s, start);
    for (MixForm form : forms) {
      SelectMixForm(form);
      const Rendered got = RenderTrial(t, gs.s, start);
      const std::string what =
          std::string(MixFormName(form)) + (n % 2 ? " interpolating " : " plain ") + t.what;
      ASSERT_EQ(got.results, want.results) << what;
      ASSERT_EQ(got.pos, want.pos) << what;
      ASSERT_EQ(got.frac, want.frac) << what;
      ASSERT_EQ(got.step, want.step) << what;
      for (size_t i = 0; i < want.out.size(); ++i)
        ASSERT_EQ(got.out[i], want.out[i]) << what << " at frame " << i / 2 << (i % 2 ? " right" : " left");
    }
  }
}

// Direct calls that end on the guard frame (or, backwards, on the first
// frame), for every block length up to a few vector blocks.
TEST_F(MixerForms, RoutinesReadUpToTheGuardFrameAndNoFurther) {
  const std::vector<MixForm> forms = VectorForms();
  if (forms.empty()) GTEST_SKIP() << "no vector form on this machine";
  std::mt19937 rng(5);
  for (bool interp : {false, true}) {
    for (int slot : {MixSlotMono8, MixSlotMono16, MixSlotStereo8, MixSlotStereo16}) {
      const int width = slot == MixSlotMono8 || slot == MixSlotStereo8 ? 1 : 2;
      const int channels = slot >= MixSlotStereo8 ? 2 : 1;
      // A random step, and the edges where a vector form changes its body
      // (0 stands for the random one): 8-bit mono interpolating spans 13
      // frames a load up to 14/13 frames a step, 7 up to 2.
      for (int32_t magnitude : {0, 0x113B1, 0x113B2, 0x20000, 0x20001}) {
        for (bool forward : {true, false}) {
          for (int frames = 1; frames <= 40; ++frames) {
            constexpr int kLength = 64;
            GuardedSample gs(kLength, width, channels, forward, rng);
            const int32_t m = magnitude != 0 ? magnitude : 0x10000 + int32_t(rng() % 0x8000);
            const int32_t step = forward ? m : -m;
            const int64_t span = int64_t(std::abs(step)) * (frames - 1);
            // Forward: the last frame stands on the last data frame, so the
            // interpolating routines read the guard frame. Backwards: the last
            // frame stands on frame 0.
            const int64_t startPos = forward ? (int64_t(kLength - 1) << 16) + 0xFFFF - span : span;
            if (startPos < 0 || startPos > (int64_t(kLength - 1) << 16) + 0xFFFF) continue;
            const int32_t pos = int32_t(startPos >> 16);
            const uint32_t frac = interp ? uint32_t(startPos & 0xFFFF) << 16 : uint32_t(startPos & 0xFFFF);
            const int volume = int(rng() % 256), pan = int(rng() % 256) - 128;
            std::vector<int32_t> want(2 * size_t(frames), 7);
            CVoice v;
            Aim(v, &gs.s, pos, frac, step, volume, pan);
            MixFormRoutine(MixFormScalar, interp, slot)(frames, want.data(), gs.s.data, &v, volume, pan);
            for (MixForm form : forms) {
              std::vector<int32_t> got(2 * size_t(frames), 7);
              CVoice w;
              Aim(w, &gs.s, pos, frac, step, volume, pan);
              MixFormRoutine(form, interp, slot)(frames, got.data(), gs.s.data, &w, volume, pan);
              ASSERT_EQ(got, want) << MixFormName(form) << " slot " << slot << " step " << step << " frames "
                                   << frames;
              ASSERT_EQ(w.samplePos, v.samplePos);
              ASSERT_EQ(w.sampleFrac, v.sampleFrac);
            }
          }
        }
      }
    }
  }
}

TEST_F(MixerForms, ClipMatchesTheScalarClipInPlaceAndApart) {
  std::mt19937 rng(11);
  const int32_t edges[] = {0x0FFFFFFE,
                           0x0FFFFFFF,
                           0x10000000,
                           -0x0FFFFFFE,
                           -0x0FFFFFFF,
                           -0x10000000,
                           0x0FFFE000,
                           0x0FFFDFFF,
                           -0x0FFFE000,
                           -0x0FFFE001,
                           0x2000,
                           0x1FFF,
                           -0x2000,
                           -0x2001,
                           0,
                           -1,
                           std::numeric_limits<int32_t>::max(),
                           std::numeric_limits<int32_t>::min()};
  for (int f = 0; f < MixFormCount; ++f) {
    if (!MixFormAvailable(MixForm(f))) continue;
    const ClipRoutine clip = MixFormClip(MixForm(f));
    for (int count : {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 100, 1001, 4096}) {
      std::vector<int32_t> src(size_t(count) + 1);
      for (int i = 0; i < count; ++i) src[i] = i % 3 == 0 ? edges[rng() % std::size(edges)] : int32_t(rng());
      std::vector<int16_t> want(src.size() * 2), got(src.size() * 2);
      ClipMixTo16Scalar(want.data(), src.data(), count);
      clip(got.data(), src.data(), count);
      for (int i = 0; i < count; ++i) ASSERT_EQ(got[i], want[i]) << MixFormName(MixForm(f)) << " at " << i;
      // In place, the way the player converts its block.
      std::vector<int32_t> block = src;
      clip(reinterpret_cast<int16_t*>(block.data()), block.data(), count);
      const int16_t* inPlace = reinterpret_cast<const int16_t*>(block.data());
      for (int i = 0; i < count; ++i)
        ASSERT_EQ(inPlace[i], want[i]) << MixFormName(MixForm(f)) << " in place at " << i;
    }
  }
}

// The count of full-scale samples the render tool reports, against a plain
// count; the vector loop's lane counters must not wrap on long blocks.
TEST(MixerCounts, FullScaleCountMatchesAPlainCount) {
  std::mt19937 rng(5);
  const int16_t edges[] = {32767, 32766, -32767, -32768, -32766, 0, 1, -1};
  // Samples with edges, all at full scale, none, and none but one (first,
  // last vector, the frames after the last vector).
  enum Fill { Mixed, AllFull, None, OneFirst, OneLast };
  for (int count : {0, 1, 7, 8, 9, 17, 31, 1000, 8 * 32767 + 5, 8 * 32767 * 2 + 8}) {
    for (Fill fill : {Mixed, AllFull, None, OneFirst, OneLast}) {
      std::vector<int16_t> s(static_cast<size_t>(count));
      for (auto& v : s) {
        if (fill == Mixed)
          v = rng() % 2 ? edges[rng() % std::size(edges)] : int16_t(rng());
        else
          v = fill == AllFull ? int16_t(-32768) : int16_t(int(rng() % 65533) - 32766);
      }
      if (count > 0 && fill == OneFirst) s[0] = 32767;
      if (count > 0 && fill == OneLast) s[size_t(count) - 1] = -32767;
      int64_t want = 0;
      for (int16_t v : s) want += v >= 32767 || v <= -32767;
      ASSERT_EQ(CountFullScale(s.data(), count), want) << count << " fill " << int(fill);
    }
  }
}

}  // namespace
