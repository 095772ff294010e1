// Every S3M of the song corpus loads, validates and renders its first pass
// for as long as the reference player says (scaled by the S3M tempo base);
// a mutation sweep over the same files is clean.
#include <gtest/gtest.h>

#include <cstdio>

#include "base/FileBytes.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "loading/s3m/S3mReader.h"
#include "support/TestPaths.h"
#include "tests/loading/TrackerCorpus.h"

namespace {

struct CorpusSong {
  const char* file;
  double seconds;  // first-pass duration reported by `openmpt123 --info`
  int channels;
};

const CorpusSong kSongs[] = {
    {"dark.s3m", 84.919, 0},
    {"electro.s3m", 56.533, 0},
    {"loser.s3m", 25.600, 0},
};

// S3M songs run on the tempo base 2600 where MOD, XM and IT use 2500, so the
// first pass lasts 4.4 % longer than the reference's.
constexpr double kTempoBaseRatio = tolvtest::TickRatio(2600);

class S3mCorpus : public ::testing::TestWithParam<CorpusSong> {};

TEST_P(S3mCorpus, LoadsValidatesAndRendersItsFirstPass) {
  auto song = std::make_unique<CSong>();
  tolvtest::CheckFirstPass(ReadS3mFile, tolvtest::CorpusDir() + "/s3m/" + GetParam().file,
                           GetParam().seconds * kTempoBaseRatio, *song);
}

INSTANTIATE_TEST_SUITE_P(Songs, S3mCorpus, ::testing::ValuesIn(kSongs), tolvtest::FileParamName());

// dark.s3m holds 16-bit samples whose lengths and loops count frames.
TEST(S3mCorpusSamples, SixteenBitLengthsCountFrames) {
  auto song = std::make_unique<CSong>();
  const std::string path = tolvtest::CorpusDir() + "/s3m/dark.s3m";
  ASSERT_EQ(ReadS3mFile(song.get(), path.c_str(), LoadFlagAll), 0);
  int64_t frames = 0;
  int looped = 0, wide = 0;
  for (int i = 0; i < song->sampleCount; ++i) {
    const CSample* s = song->GetSample(i);
    if (!s || !s->ready) continue;
    frames += s->length;
    wide += s->bytesPerSample == 2;
    looped += s->loopMode != LoopNone;
  }
  EXPECT_EQ(wide, 5);
  EXPECT_EQ(frames, 641 + 1401 + 3771 + 3886 + 3646);
  EXPECT_EQ(looped, 3);
}

class S3mMutation : public ::testing::TestWithParam<CorpusSong> {};

TEST_P(S3mMutation, LoadsOrRefusesEveryCase) {
  std::vector<uint8_t> original;
  const std::string path = tolvtest::CorpusDir() + "/s3m/" + GetParam().file;
  ASSERT_TRUE(ReadWholeFile(path.c_str(), original));
  const size_t orders = original[32] | original[33] << 8;
  const size_t tables =
      96 + orders + 2 * (original[34] | original[35] << 8) + 2 * (original[36] | original[37] << 8);
  int loaded = 0, refused = 0;
  tolvtest::MutationSweep(
      ReadS3mMemory, original,
      {0, 1, 44, 95, 96, 97, tables - 1, tables, tables + 32, original.size() / 2, original.size() - 1},
      {{30, 96}, {96, tables + 32}}, 3, &loaded, &refused);
  EXPECT_GT(loaded, 50);
  EXPECT_GT(refused, 5);
}

INSTANTIATE_TEST_SUITE_P(Corpus, S3mMutation, ::testing::ValuesIn(kSongs), tolvtest::FileParamName());

}  // namespace
