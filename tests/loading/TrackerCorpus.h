#pragma once
// Shared steps of the MOD, S3M, XM and IT corpus and mutation tests: load a file
// through a reader entry, validate its tracks, render its first pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "LoaderInfo.h"
#include "engine/mix/MixerKernel.h"
#include "engine/song/Song.h"
#include "player/audio/LoadAmplify.h"
#include "support/ReaderLoad.h"
#include "support/StreamValidator.h"

namespace tolvtest {

using FileReader = int32_t (*)(CSong*, const char*, int32_t);

struct FirstPass {
  double seconds = 0;
  int64_t loud = 0;  // output values beyond +-1000
  int64_t frames = 0;
  int playState = 0;
};

// Renders until the first pass ends (playState leaves 1) or `limit` seconds;
// the frames counted end where the pass ends.
inline FirstPass RenderFirstPass(CSong& song, double limit) {
  SelectMixerKernel(&PlainMixerKernel);
  ApplyLoadAmplify(&song, 1.0);
  song.playState = 1;
  const int block = 1024;
  std::vector<int32_t> mix(block * 2);
  std::vector<int16_t> pcm(block * 2);
  FirstPass r;
  const int64_t cap = int64_t(limit * CSong::OutputRate);
  while (song.playState == 1 && r.frames < cap) {
    song.Render(mix.data(), block);
    const int n = song.playState == 1 ? block : song.passFrames;  // the pass ends where the song does
    ClipMixTo16(pcm.data(), mix.data(), n * 2);
    for (int i = 0; i < n * 2; ++i) r.loud += pcm[size_t(i)] > 1000 || pcm[size_t(i)] < -1000;
    r.frames += n;
  }
  r.seconds = double(r.frames) / CSong::OutputRate;
  r.playState = song.playState;
  return r;
}

// A mutation sweep: truncations at the given edges and at random, random
// byte changes (`hot` lists the ranges most of them hit). Every case loads
// or is refused; what loads validates and renders a few blocks.
inline void MutationSweep(MemoryReader reader, const std::vector<uint8_t>& original,
                          const std::vector<size_t>& edges, const std::vector<std::pair<size_t, size_t>>& hot,
                          uint32_t seed, int* loaded, int* refused) {
  SelectMixerKernel(&InterpolationMixerKernel);
  auto song = std::make_unique<CSong>();
  std::mt19937 rng(seed);
  auto attempt = [&](const std::vector<uint8_t>& bytes, size_t size, const std::string& what) {
    if (reader(song.get(), bytes.data(), size, LoadFlagAll) != 0) {
      ++*refused;
      return;
    }
    ++*loaded;
    ASSERT_TRUE(ValidateSongTracks(*song)) << what;
    song->SetAmplify(0.6);
    song->playState = 1;
    std::vector<int32_t> block(4096 * 2);
    for (int i = 0; i < 4 && song->playState == 1; ++i) song->Render(block.data(), 4096);
  };
  std::vector<size_t> cuts = edges;
  for (int i = 0; i < 30; ++i) cuts.push_back(rng() % original.size());
  for (size_t cut : cuts) {
    attempt(original, std::min(cut, original.size()), "cut " + std::to_string(cut));
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (int i = 0; i < 200; ++i) {
    std::vector<uint8_t> m = original;
    const int changes = 1 + int(rng() % 8);
    std::string what = "case " + std::to_string(i) + ":";
    for (int k = 0; k < changes; ++k) {
      size_t at = rng() % m.size();
      if (!hot.empty() && rng() % 4 != 0) {
        const auto& range = hot[rng() % hot.size()];
        if (range.second > range.first) at = range.first + rng() % (range.second - range.first);
      }
      at = std::min(at, m.size() - 1);
      const uint8_t v = (rng() % 3 == 0) ? uint8_t(0xFF) : uint8_t(rng());
      m[at] = v;
      what += " " + std::to_string(at) + "=" + std::to_string(v);
    }
    attempt(m, m.size(), what);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

inline std::string TestName(const char* file) {
  std::string n = file;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

// Names a parameterised case after its `file` field.
struct FileParamName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return TestName(info.param.file);
  }
};

// How much longer a tick is here than in the reference player, for a
// format's tempo base: trunc(256 x base x 44100 / tempo / 255000) frames
// against 2.5 x 44100 / tempo (885 against 882 at 125 beats per minute for
// the base 2500). The reference's first-pass durations are scaled by it.
constexpr double TickRatio(int tempoBase) { return 256.0 * tempoBase * 44100 / 255000 / (2.5 * 44100); }

// Loads `path` into `song` through `reader`, validates its tracks and renders
// its first pass: it lasts `expected` seconds (within `tolerance`, a
// fraction), is not nearly silent, and ends at the loop end, where the song
// loops on (playState 2).
inline void CheckFirstPass(FileReader reader, const std::string& path, double expected, CSong& song,
                           double tolerance = 0.01) {
  ASSERT_EQ(reader(&song, path.c_str(), LoadFlagAll), 0) << path;
  ASSERT_TRUE(ValidateSongTracks(song));
  const FirstPass pass = RenderFirstPass(song, expected * 1.5);
  std::printf("%s: first pass %.3f s, expected %.3f s\n", path.c_str(), pass.seconds, expected);
  EXPECT_NEAR(pass.seconds, expected, expected * tolerance) << path;
  EXPECT_GT(pass.loud, pass.frames / 100) << "the song is nearly silent";
  EXPECT_EQ(pass.playState, 2);
}

}  // namespace tolvtest
