// Every XM of the song corpus loads, validates and renders its first pass
// for as long as the reference player says; a mutation sweep over the same
// files is clean.
#include <gtest/gtest.h>

#include <cstdio>

#include "base/FileBytes.h"
#include "engine/song/Song.h"
#include "loading/xm/XmReader.h"
#include "support/TestPaths.h"
#include "tests/loading/TrackerCorpus.h"

namespace {

struct CorpusSong {
  const char* file;
  double seconds;  // first-pass duration reported by `openmpt123 --info`
};

const CorpusSong kSongs[] = {
    {"heroes01.xm", 165.438},
    {"intro.xm", 22.478},
};

// The tick is about 0.4 % longer than the reference's (TrackerCorpus.h).
constexpr double kTickRatio = tolvtest::TickRatio(2500);

class XmCorpus : public ::testing::TestWithParam<CorpusSong> {};

TEST_P(XmCorpus, LoadsValidatesAndRendersItsFirstPass) {
  auto song = std::make_unique<CSong>();
  tolvtest::CheckFirstPass(ReadXmFile, tolvtest::CorpusDir() + "/xm/" + GetParam().file,
                           GetParam().seconds * kTickRatio, *song);
}

INSTANTIATE_TEST_SUITE_P(Songs, XmCorpus, ::testing::ValuesIn(kSongs), tolvtest::FileParamName());

class XmMutation : public ::testing::TestWithParam<CorpusSong> {};

TEST_P(XmMutation, LoadsOrRefusesEveryCase) {
  std::vector<uint8_t> original;
  const std::string path = tolvtest::CorpusDir() + "/xm/" + GetParam().file;
  ASSERT_TRUE(ReadWholeFile(path.c_str(), original));
  const size_t patterns = 60 + (original[60] | original[61] << 8);
  int loaded = 0, refused = 0;
  tolvtest::MutationSweep(
      ReadXmMemory, original,
      {0, 1, 17, 59, 60, 335, 336, patterns + 9, original.size() / 2, original.size() - 1},
      {{58, 336}, {patterns, patterns + 2000}}, 4, &loaded, &refused);
  EXPECT_GT(loaded, 50);
  EXPECT_GT(refused, 3);
}

INSTANTIATE_TEST_SUITE_P(Corpus, XmMutation, ::testing::ValuesIn(kSongs), tolvtest::FileParamName());

}  // namespace
