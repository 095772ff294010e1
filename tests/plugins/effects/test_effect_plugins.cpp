// The three shipped effects, loaded through the host as the player loads
// them, on blocks built here: the surround delay (message protocol), the
// comb reverb and lo-fi (export protocol).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/effects/EffectPlugin.h"
#include "engine/effects/EffectSlot.h"
#include "engine/song/SongServices.h"

namespace {

// The effects count their libraries in the standalone cache.
CModuleCache& Libraries() { return SongServices::Standalone().Libraries(); }

// Loads the named library through the standalone cache and binds it to slot 0. If loading fails,
// slot.bound stays 0, and the tests check Ok before using the slot.
struct Effect {
  CEffectPlugin plugin;
  CEffectSlot slot;
  explicit Effect(const char* name) {
    if (plugin.Load(name, Libraries())) plugin.Bind(0, slot);
  }
  bool Ok() const { return slot.bound != 0; }
  // Processes the block in place in chunks of the given lengths, cycling.
  void Run(std::vector<int32_t>& block, std::vector<int> chunks = {1 << 30}) {
    // The block is interleaved stereo, so the frame count is half the sample count and chunk
    // offsets step by 2 samples. Chunk lengths cycle and are cut at the block's end. The default
    // single huge chunk means one call.
    const int frames = static_cast<int>(block.size() / 2);
    for (int done = 0, k = 0; done < frames; ++k) {
      const int n = std::min(chunks[k % chunks.size()], frames - done);
      slot.Process(block.data() + 2 * done, n);
      done += n;
    }
  }
  // The slot writes its parameter text into a buffer of EffectDescribeTextSize characters.
  std::string Describe() {
    char text[EffectDescribeTextSize];
    slot.DescribeParams(text);
    return text;
  }
};

using Sparse = std::map<int, int32_t>;  // sample index (2 * frame + channel) -> value

// Every sample not listed is 0.
void ExpectSparse(const std::vector<int32_t>& block, const Sparse& expected) {
  // ASSERT stops at the first mismatch. The message recovers the frame and channel from the
  // interleaved index.
  for (size_t i = 0; i < block.size(); ++i) {
    auto it = expected.find(static_cast<int>(i));
    ASSERT_EQ(block[i], it == expected.end() ? 0 : it->second)
        << "frame " << i / 2 << (i % 2 ? " right" : " left");
  }
}

struct Bound {
  const char* name;
  int32_t min, max, def;
};

// Checks the count, names and bounds of each parameter, and that a freshly bound slot holds each
// default.
void ExpectParams(Effect& fx, const std::vector<Bound>& bounds) {
  ASSERT_EQ(fx.slot.ParamCount(), static_cast<int32_t>(bounds.size()));
  for (int32_t i = 0; i < static_cast<int32_t>(bounds.size()); ++i) {
    EXPECT_STREQ(fx.plugin.GetParamName(i), bounds[i].name) << i;
    EXPECT_EQ(fx.plugin.GetParamBound(i, EffectBoundMin), bounds[i].min) << i;
    EXPECT_EQ(fx.plugin.GetParamBound(i, EffectBoundMax), bounds[i].max) << i;
    EXPECT_EQ(fx.plugin.GetParamBound(i, EffectBoundDefault), bounds[i].def) << i;
    EXPECT_EQ(fx.slot.GetParam(i), bounds[i].def) << "default of " << i;
  }
}

// ---- surround delay ----

TEST(SurroundDelay, RecordParametersAndTexts) {
  Effect fx("surround.efctplug");
  ASSERT_TRUE(fx.Ok());
  EXPECT_FALSE(fx.plugin.IsExport());
  EXPECT_STREQ(fx.plugin.displayName, "SURROUND");
  EXPECT_STREQ(fx.plugin.info.author, "dorvesta");
  EXPECT_STREQ(fx.plugin.info.description, "feed back sample");
  ExpectParams(fx, {{"BUFLEN", 0, 22050, 2205},
                    {"L-DEPTH", -256, 255, -128},
                    {"R-DEPTH", -256, 255, -128},
                    {"FEEDBACK", 0, 1, 0}});
  // One past the last parameter has no name, and a bound kind of 3 reads as 0.
  EXPECT_EQ(fx.plugin.GetParamName(4), nullptr);
  EXPECT_EQ(fx.plugin.GetParamBound(0, 3), 0);
  // Values print as right-aligned hexadecimal: 2205 is 89D, and -128 is FFFFFF80. The last
  // parameter prints as OFF or ON.
  EXPECT_EQ(fx.Describe(), "BUFLEN:     89D L-DEPTH:FFFFFF80 R-DEPTH:FFFFFF80 FEEDBACK:OFF");
  fx.slot.SetParam(3, 1);
  EXPECT_EQ(fx.Describe(), "BUFLEN:     89D L-DEPTH:FFFFFF80 R-DEPTH:FFFFFF80 FEEDBACK:ON");
}

TEST(SurroundDelay, Clamping) {
  Effect fx("surround.efctplug");
  ASSERT_TRUE(fx.Ok());
  struct Case {
    int32_t index, value, answer, index0, expected;
  };
  // Cases run in order on one slot. A valid index answers 1 and clamps the value into its bounds.
  // Index 4 or -1 answers 0 and changes nothing, so parameter 3 still reads the 0 set just before,
  // and parameter 0 still reads 0.
  for (const Case& c : {Case{0, 30000, 1, 0, 22050}, Case{0, -5, 1, 0, 0}, Case{1, -1000, 1, 1, -256},
                        Case{2, 1000, 1, 2, 255}, Case{3, 7, 1, 3, 1}, Case{3, -1, 1, 3, 0},
                        Case{4, 9, 0, 3, 0}, Case{-1, 9, 0, 0, 0}}) {
    EXPECT_EQ(fx.slot.SetParam(c.index, c.value), c.answer) << c.index << " " << c.value;
    EXPECT_EQ(fx.slot.GetParam(c.index0), c.expected) << c.index << " " << c.value;
  }
}

// Default BUFLEN 2205 and depth -128: the left impulse reappears on the right at frame 2205 as
// -(65536 >> 8) * 128 = -32768. Chunks 1000 + 1205 put that frame at the start of the third call.
TEST(SurroundDelay, ImpulseWithoutFeedbackEchoesOnceInverted) {
  Effect fx("surround.efctplug");
  ASSERT_TRUE(fx.Ok());
  std::vector<int32_t> block(2 * 7000);
  block[0] = 1 << 16;
  fx.Run(block, {1000, 1205, 333});  // the position carries across calls
  ExpectSparse(block, {{0, 1 << 16}, {2 * 2205 + 1, -32768}});
}

// With feedback the echo keeps crossing sides every 2205 frames and halves each pass. 9000 frames
// reach the fourth echo at frame 8820.
TEST(SurroundDelay, ImpulseWithFeedbackComesBackOnTheLeft) {
  Effect fx("surround.efctplug");
  ASSERT_TRUE(fx.Ok());
  fx.slot.SetParam(3, 1);
  std::vector<int32_t> block(2 * 9000);
  block[0] = 1 << 16;
  fx.Run(block, {4096});
  // -(65536 >> 8) * 128, then (-32768 >> 8) * -128, then (16384 >> 8) * -128.
  ExpectSparse(
      block,
      {{0, 1 << 16}, {2 * 2205 + 1, -32768}, {2 * 4410, 16384}, {2 * 6615 + 1, -8192}, {2 * 8820, 4096}});
}

// BUFLEN 0 still delays by one frame: the right impulse at frame 0 gives -32768 on the left at
// frame 1.
TEST(SurroundDelay, EmptyLineIsOneFrame) {
  Effect fx("surround.efctplug");
  ASSERT_TRUE(fx.Ok());
  fx.slot.SetParam(0, 0);
  std::vector<int32_t> block(2 * 4);
  block[1] = 1 << 16;  // right impulse comes back on the left one frame later
  fx.Run(block);
  ExpectSparse(block, {{1, 1 << 16}, {2, -32768}});
}

// After 100 silent frames the position is 100. Lowering BUFLEN to 50 below it makes the echo
// appear 50 frames after an impulse at frame 0 of the next block.
TEST(SurroundDelay, ShorterLineRestartsAtPositionZero) {
  Effect fx("surround.efctplug");
  ASSERT_TRUE(fx.Ok());
  std::vector<int32_t> silence(2 * 100);
  fx.Run(silence);  // position 100
  fx.slot.SetParam(0, 50);
  std::vector<int32_t> block(2 * 120);
  block[0] = 1 << 16;
  fx.Run(block);
  ExpectSparse(block, {{0, 1 << 16}, {2 * 50 + 1, -32768}});
}

// With both depths at 255, the shortest line and feedback on, a constant ±2^30 input grows until
// the outputs pin at INT32_MAX or INT32_MIN instead of wrapping. The loop checks that each channel
// never turns back (i - 2 is the same channel one frame earlier).
TEST(SurroundDelay, FeedbackSaturates) {
  for (int32_t sign : {1, -1}) {
    Effect fx("surround.efctplug");
    ASSERT_TRUE(fx.Ok());
    fx.slot.SetParam(0, 0);
    fx.slot.SetParam(1, 255);
    fx.slot.SetParam(2, 255);
    fx.slot.SetParam(3, 1);
    std::vector<int32_t> block(2 * 400, sign * (1 << 30));
    fx.Run(block, {17});
    EXPECT_EQ(block[2 * 399], sign > 0 ? INT32_MAX : INT32_MIN);
    EXPECT_EQ(block[2 * 399 + 1], sign > 0 ? INT32_MAX : INT32_MIN);
    for (int i = 2; i < 800; ++i)
      ASSERT_GE(sign * static_cast<int64_t>(block[i]), sign * static_cast<int64_t>(block[i - 2]));
  }
}

// ---- comb reverb ----

TEST(CombReverb, RecordParametersAndTexts) {
  // Export protocol. The third parameter has an empty name and zero bounds. 5512 prints as 1588
  // and 127 as 7F.
  Effect fx("combreverb.efctplug");
  ASSERT_TRUE(fx.Ok());
  EXPECT_TRUE(fx.plugin.IsExport());
  EXPECT_STREQ(fx.plugin.displayName, "REVERB MODOKI");
  EXPECT_STREQ(fx.plugin.info.author, "dorvesta");
  EXPECT_STREQ(fx.plugin.info.description, "feed back sample");
  ExpectParams(fx, {{"BUF", 8, 22050, 5512}, {"DEPTH", -256, 255, 127}, {"", 0, 0, 0}});
  EXPECT_EQ(fx.Describe(), "BUF:    1588 DEPTH:      7F ");
}

// The echo train every BUF frames: e(k+1) = (e(k) >> 8) * DEPTH.
TEST(CombReverb, EchoTrain) {
  struct Case {
    int32_t buf, depth;
  };
  // Depth -256 gives -65536, then (-256) * -256 = 65536: full size with alternating sign. Depth
  // 255 at BUF 8 decays slowly: 65536, 65280, 65025.
  for (const Case& c : {Case{5512, 127}, Case{5512, -128}, Case{8, 255}, Case{1000, -256}}) {
    Effect fx("combreverb.efctplug");
    ASSERT_TRUE(fx.Ok());
    fx.slot.SetParam(0, c.buf);
    fx.slot.SetParam(1, c.depth);
    const int echoes = 5;
    // Five echoes plus 3 frames, so every k up to 5 fits in the block. Only the left channel gets
    // the impulse, so the right stays 0.
    std::vector<int32_t> block(2 * (echoes * c.buf + 3));
    block[0] = 65536;
    fx.Run(block, {777, 31});
    Sparse expected;
    int32_t e = 65536;
    // Echoes that reach 0 are left out of the map, because ExpectSparse already expects 0 there.
    for (int k = 0; k < echoes + 1 && k * c.buf < static_cast<int>(block.size() / 2); ++k) {
      if (e) expected[2 * k * c.buf] = e;
      e = (e >> 8) * c.depth;
    }
    ExpectSparse(block, expected);
    if (c.buf == 5512 && c.depth == 127) {
      EXPECT_EQ(expected[2 * 5512], 32512);
      EXPECT_EQ(expected[2 * 11024], 16129);  // (32512 >> 8) * 127: 32512 is exactly 127 * 256
    }
    if (c.depth < 0) {
      EXPECT_LT(expected[2 * c.buf], 0);  // signs alternate
    }
  }
}

// Left 65536 at frame 0 gives -32768 at frame 100 and 16384 at frame 200. Right 2^20 at frame 30
// gives -(2^20 >> 8) * 128 = -2^19 at frame 130, then 2^18.
TEST(CombReverb, ChannelsKeepTheirOwnLines) {
  Effect fx("combreverb.efctplug");
  ASSERT_TRUE(fx.Ok());
  fx.slot.SetParam(0, 100);
  fx.slot.SetParam(1, -128);
  std::vector<int32_t> block(2 * 260);
  block[0] = 65536;             // left at 0
  block[2 * 30 + 1] = 1 << 20;  // right at 30
  fx.Run(block);
  ExpectSparse(block,
               {{0, 65536}, {200, -32768}, {400, 16384}, {61, 1 << 20}, {261, -(1 << 19)}, {461, 1 << 18}});
}

// A model of the comb, one channel, written from its description.
struct CombModel {
  // The position persists across calls. The line holds 22050 entries, the largest BUF.
  int32_t position = 0;
  std::vector<int32_t> line = std::vector<int32_t>(22050);
  void Run(int32_t* samples, int frames, int32_t buf, int32_t depth) {
    int32_t p = position;
    for (int i = 0; i < frames; ++i) {
      // Only one buf is subtracted per frame. If BUF drops far below the position, p falls by buf
      // - 1 each frame until it is under buf, always staying inside the line.
      if (p >= buf) p -= buf;
      EXPECT_LT(p, 22050);
      // Feedback comb: the stored value shifted by 8 and scaled by depth, plus the input, goes
      // both to the output and back into the line. Samples are strided by 2 so one model serves
      // one channel.
      const int32_t y = (line[p] >> 8) * depth + samples[2 * i];
      line[p] = y;
      samples[2 * i] = y;
      ++p;
    }
    position = p;
  }
};

// Left and right each keep their own model state. The whole block must match the models exactly
// after every parameter change.
TEST(CombReverb, ParameterChangesMidStreamFollowTheModel) {
  Effect fx("combreverb.efctplug");
  ASSERT_TRUE(fx.Ok());
  CombModel left, right;
  std::mt19937 random(99);
  std::uniform_int_distribution<int32_t> input(-(1 << 20), 1 << 20);
  // First run long with a long line, then lower BUF below the position.
  std::vector<std::pair<int32_t, int32_t>> settings = {{22050, 200}, {8, 100}, {3000, -255}, {8, 255}};
  // Round 0 runs 10000 frames at BUF 22050, so the position is far above the BUF 8 that follows.
  // Later settings draw BUF from [8, 22050] and depth from [-255, 255].
  for (int round = 0; round < 40; ++round) {
    if (round >= 4) {
      settings.push_back(
          {8 + static_cast<int32_t>(random() % 22043), static_cast<int32_t>(random() % 511) - 255});
    }
    const auto [buf, depth] = settings[round];
    fx.slot.SetParam(0, buf);
    fx.slot.SetParam(1, depth);
    const int frames = round == 0 ? 10000 : 1 + static_cast<int>(random() % 3000);
    std::vector<int32_t> block(2 * frames);
    for (int32_t& s : block) s = input(random);
    std::vector<int32_t> expected = block;
    left.Run(expected.data(), frames, buf, depth);
    right.Run(expected.data() + 1, frames, buf, depth);
    fx.slot.Process(block.data(), frames);
    ASSERT_EQ(block, expected) << "round " << round;
  }
}

// Left is +2^30 and right is -2^30 at the strongest feedback, so the last frame must pin at the
// two limits.
TEST(CombReverb, FeedbackSaturates) {
  Effect fx("combreverb.efctplug");
  ASSERT_TRUE(fx.Ok());
  fx.slot.SetParam(0, 8);
  fx.slot.SetParam(1, 255);
  std::vector<int32_t> block(2 * 40000);
  for (size_t i = 0; i < block.size(); ++i) block[i] = i % 2 ? -(1 << 30) : (1 << 30);
  fx.Run(block, {4000});
  EXPECT_EQ(block[block.size() - 2], INT32_MAX);
  EXPECT_EQ(block[block.size() - 1], INT32_MIN);
  fx.slot.SetParam(1, -256);
  // No values are checked here; the run only has to complete with the line already saturated.
  fx.Run(block, {4000});  // stays defined with the factor of -1
}

// ---- lo-fi ----

TEST(LoFi, RecordParametersAndTexts) {
  // SPLT defaults to 22050, shown as 5622. Out-of-range settings clamp to 1 and 44100.
  Effect fx("lofi.efctplug");
  ASSERT_TRUE(fx.Ok());
  EXPECT_TRUE(fx.plugin.IsExport());
  EXPECT_STREQ(fx.plugin.displayName, "LO-FI");
  EXPECT_STREQ(fx.plugin.info.author, "VEK");
  EXPECT_STREQ(fx.plugin.info.description, "LO-FI");
  ExpectParams(fx, {{"SPLT", 1, 44100, 22050}, {"", 0, 0, 0}, {"", 0, 0, 0}});
  EXPECT_EQ(fx.Describe(), "SPLT:    5622 ");
  fx.slot.SetParam(0, 0);
  EXPECT_EQ(fx.slot.GetParam(0), 1);
  fx.slot.SetParam(0, 50000);
  EXPECT_EQ(fx.slot.GetParam(0), 44100);
}

// Every frame gets distinct nonzero values, the right being -3 times the left, so a held output
// identifies the frame it came from.
std::vector<int32_t> Ramp(int frames, int32_t base) {
  std::vector<int32_t> block(2 * frames);
  for (int i = 0; i < frames; ++i) {
    block[2 * i] = base + i + 1;
    block[2 * i + 1] = -(base + i + 1) * 3;
  }
  return block;
}

TEST(LoFi, HoldLengths) {
  struct Case {
    int32_t rate;
    int hold;  // frames per held value
  };
  // The expected holds equal 44100 / rate rounded up: for example 30000 gives 1.47, so 2, and 8000
  // gives 5.5, so 6.
  for (const Case& c : {Case{44100, 1}, Case{22050, 2}, Case{30000, 2}, Case{14700, 3}, Case{11025, 4},
                        Case{8000, 6}, Case{1, 44100}}) {
    Effect fx("lofi.efctplug");
    ASSERT_TRUE(fx.Ok());
    fx.slot.SetParam(0, c.rate);
    for (int call = 0; call < 2; ++call) {
      // The second call is longer than 44100 frames, so rate 1 changes value once at frame 44100.
      // Its base of 100000 separates it from the first call's values.
      const int frames = call == 0 ? 50 : 45000;
      const std::vector<int32_t> input = Ramp(frames, call * 100000);
      std::vector<int32_t> block = input;
      fx.slot.Process(block.data(), frames);  // in place
      for (int i = 0; i < frames; ++i) {
        // Every call samples afresh from its first frame.
        const int from = (i / c.hold) * c.hold;
        ASSERT_EQ(block[2 * i], input[2 * from]) << c.rate << " frame " << i;
        ASSERT_EQ(block[2 * i + 1], input[2 * from + 1]) << c.rate << " frame " << i;
      }
    }
  }
}

// ---- all three: random parameters mid-stream ----

class RandomUse : public ::testing::TestWithParam<const char*> {};

// Indices run from -3 to count + 2, so out-of-range indices are included. Two rounds in three set
// a full-range value, and the third sets one within ±29999. After each setting every parameter
// must lie within its bounds. Random full-range samples of 1 to 4096 frames are then processed.
TEST_P(RandomUse, ParametersStayInBounds) {
  Effect fx(GetParam());
  ASSERT_TRUE(fx.Ok());
  const int32_t count = fx.slot.ParamCount();
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  std::vector<int32_t> block(2 * 4096);
  for (int round = 0; round < 300; ++round) {
    const int32_t index = static_cast<int32_t>(random() % (count + 6)) - 3;
    fx.slot.SetParam(index, round % 3 ? any(random) : any(random) % 30000);
    for (int32_t i = 0; i < count; ++i) {
      ASSERT_GE(fx.slot.GetParam(i), fx.plugin.GetParamBound(i, EffectBoundMin));
      ASSERT_LE(fx.slot.GetParam(i), fx.plugin.GetParamBound(i, EffectBoundMax));
    }
    for (int32_t& s : block) s = any(random);
    fx.slot.Process(block.data(), 1 + static_cast<int32_t>(random() % 4096));
  }
}

// Runs the random-use case once for each of the three effect libraries.
INSTANTIATE_TEST_SUITE_P(Effects, RandomUse,
                         ::testing::Values("surround.efctplug", "combreverb.efctplug", "lofi.efctplug"));

}  // namespace
