// tolv-render --effect with each shipped library: a MOD made here plays one
// short click, and the rendered file shows the effect's echoes (or holds)
// at the frames the effect computes, compared with the dry rendering.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TestPaths.h"

namespace {

// One folder per process: ctest runs the cases side by side.
const std::string kWork = tolvtest::TestDir() + "/effects-render-" + std::to_string(getpid());

// A 4-channel MOD with one 32-byte sample holding a single loud value; the
// only note sounds at row 0 on channel 0, at speed 1 so the pass is short.
void WriteClickMod(const std::string& path) {
  std::vector<uint8_t> mod(20 + 31 * 30 + 2 + 128 + 4, 0);
  std::memcpy(mod.data(), "click", 5);
  uint8_t* s = &mod[20];
  std::memcpy(s, "click", 5);
  s[22] = 0;
  s[23] = 16;  // 16 words
  s[24] = 0;   // finetune
  s[25] = 64;  // volume
  s[28] = 0;
  s[29] = 1;  // no loop
  for (int i = 1; i < 31; ++i) mod[20 + i * 30 + 29] = 1;
  size_t at = 20 + 31 * 30;
  mod[at] = 1;  // song length
  mod[at + 1] = 127;
  std::memcpy(&mod[at + 2 + 128], "M.K.", 4);
  std::vector<uint8_t> pattern(64 * 4 * 4, 0);
  const int period = 428;
  pattern[0] = (1 & 0xF0) | (period >> 8);
  pattern[1] = period & 0xFF;
  pattern[2] = (1 & 0x0F) << 4 | 0xF;  // speed 1
  pattern[3] = 1;
  mod.insert(mod.end(), pattern.begin(), pattern.end());
  std::vector<uint8_t> sample(32, 0);
  sample[4] = 127;
  mod.insert(mod.end(), sample.begin(), sample.end());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(mod.data()), mod.size());
}

// Runs the render tool in dir; the exit status.
int Render(const std::string& dir, const std::string& effect, const std::string& song,
           const std::string& out) {
  std::string cmd = "cd '" + dir + "' && '" + tolvtest::BinDir() + "/tolv-render' --seconds 2 --ini '" +
                    tolvtest::SourceDir() + "/dist/run/tolv.ini' ";
  if (!effect.empty()) cmd += "--effect " + effect + " ";
  cmd += "'" + song + "' '" + out + "' > /dev/null 2>&1";
  std::remove(out.c_str());  // the tool keeps an existing output file
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The samples of a 16-bit stereo WAVE file.
std::vector<int16_t> ReadWave(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size;
    std::memcpy(&size, &bytes[at + 4], 4);
    if (std::memcmp(&bytes[at], "data", 4) == 0) {
      size = std::min<uint32_t>(size, static_cast<uint32_t>(bytes.size() - at - 8));
      std::vector<int16_t> samples(size / 2);
      std::memcpy(samples.data(), &bytes[at + 8], samples.size() * 2);
      return samples;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

class RenderEffects : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mkdir(kWork.c_str(), 0755);
    WriteClickMod(song);
    ASSERT_EQ(Render(tolvtest::BinDir(), "", song, kWork + "/dry.wav"), 0);
    dry = ReadWave(kWork + "/dry.wav");
  }
  static void TearDownTestSuite() {
    for (const char* name : {"click.mod", "dry.wav", "surround.wav", "comb.wav", "lofi.wav", "refused.wav"})
      std::remove((kWork + "/" + name).c_str());
    rmdir(kWork.c_str());
  }
  std::vector<int16_t> Wet(const std::string& dir, const std::string& effect, const std::string& name) {
    const std::string out = kWork + "/" + name + ".wav";
    EXPECT_EQ(Render(dir, effect, song, out), 0);
    std::vector<int16_t> wet = ReadWave(out);
    EXPECT_EQ(wet.size(), dry.size());
    return wet;
  }
  // The first frame of the click.
  static int ClickFrame() {
    for (size_t i = 0; i < dry.size(); ++i)
      if (dry[i] != 0) return static_cast<int>(i / 2);
    return -1;
  }
  static inline std::string song = kWork + "/click.mod";
  static inline std::vector<int16_t> dry;
};

TEST_F(RenderEffects, TheClickIsThere) {
  const int click = ClickFrame();
  ASSERT_GE(click, 0);
  ASSERT_LT(click, 2000);
  int peak = 0;
  for (int16_t v : dry) peak = std::max(peak, std::abs(int(v)));
  EXPECT_GT(peak, 500);
}

TEST_F(RenderEffects, SurroundDelayEchoesOnTheOtherSideInverted) {
  const std::vector<int16_t> wet = Wet(tolvtest::BinDir() + "/effects-msg", "echofold.efctplug", "surround");
  ASSERT_EQ(wet.size(), dry.size());
  const size_t frames = wet.size() / 2;
  const int delay = 2205;
  int echoes = 0;
  for (size_t t = 0; t < frames; ++t) {
    for (int ch = 0; ch < 2; ++ch) {
      // wet = dry + (other side 2205 frames earlier) * -128 / 256
      const int other = t >= size_t(delay) ? dry[2 * (t - delay) + (1 - ch)] : 0;
      const int expected = dry[2 * t + ch] - other / 2;
      ASSERT_NEAR(wet[2 * t + ch], expected, 2) << "frame " << t << " channel " << ch;
      if (std::abs(other) > 100) ++echoes;
    }
  }
  EXPECT_GT(echoes, 0);
  // No echo of the echo without feedback.
  const int click = ClickFrame();
  for (int t = click + 2 * delay - 2; t < click + 2 * delay + 40 && size_t(t) < frames; ++t)
    ASSERT_NEAR(wet[2 * t], dry[2 * t], 2);
}

TEST_F(RenderEffects, CombReverbEchoTrain) {
  const std::vector<int16_t> wet = Wet(tolvtest::BinDir() + "/effects-export", "echofold.efctplug", "comb");
  ASSERT_EQ(wet.size(), dry.size());
  const size_t frames = wet.size() / 2;
  const int buf = 5512;
  int echoes = 0;
  for (size_t t = 0; t < frames; ++t) {
    for (int ch = 0; ch < 2; ++ch) {
      const int previous = t >= size_t(buf) ? wet[2 * (t - buf) + ch] : 0;
      // The error of each echo's rounding adds up along the train.
      const int tolerance = 2 + static_cast<int>(t / buf) * 2;
      ASSERT_NEAR(wet[2 * t + ch], dry[2 * t + ch] + previous * 127 / 256, tolerance)
          << "frame " << t << " channel " << ch;
      if (std::abs(previous) > 100) ++echoes;
    }
  }
  EXPECT_GT(echoes, 0);
  const int click = ClickFrame();
  ASSERT_GT(frames, size_t(click + 2 * buf));
  // A second echo, at half the level of the first.
  int first = 0, second = 0;
  for (int d = 0; d < 40; ++d) {
    first = std::max(first, std::abs(int(wet[2 * (click + buf + d)])));
    second = std::max(second, std::abs(int(wet[2 * (click + 2 * buf + d)])));
  }
  EXPECT_GT(first, 200);
  EXPECT_NEAR(second, first * 127 / 256, 3);
}

TEST_F(RenderEffects, LoFiHoldsPairsOfFrames) {
  const std::vector<int16_t> wet = Wet(tolvtest::BinDir(), "lofi.efctplug", "lofi");
  ASSERT_EQ(wet.size(), dry.size());
  // At 22050 Hz each held value lasts 2 frames from the start of each block
  // (the tool's blocks have an even length).
  bool changed = false;
  for (size_t t = 0; t < wet.size() / 2; ++t) {
    const size_t from = t & ~size_t(1);
    ASSERT_EQ(wet[2 * t], dry[2 * from]) << t;
    ASSERT_EQ(wet[2 * t + 1], dry[2 * from + 1]) << t;
    changed |= wet[2 * t] != dry[2 * t];
  }
  EXPECT_TRUE(changed);
}

TEST_F(RenderEffects, NamesWithAPathAreNotLoaded) {
  // The effect was asked for: the tool refuses to render without it.
  const std::string out = kWork + "/refused.wav";
  EXPECT_EQ(Render(tolvtest::BinDir(), "effects-msg/echofold.efctplug", song, out), 1);
  EXPECT_FALSE(std::ifstream(out).good());
}

}  // namespace
