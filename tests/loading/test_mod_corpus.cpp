// Every MOD of the song corpus loads, its tracks pass the stream validator,
// and its first pass renders for as long as the reference player says.
#include <gtest/gtest.h>

#include <memory>

#include "engine/song/Song.h"
#include "loading/mod/ModReader.h"
#include "support/TestPaths.h"
#include "tests/loading/TrackerCorpus.h"

namespace {

struct CorpusSong {
  const char* file;
  double seconds;  // first-pass duration reported by `openmpt123 --info`
  int channels;
};

// None of these songs jumps backwards before its last order, so the
// conversion's first pass is the whole song as the reference plays it, with
// the tick about 0.4 % longer (TrackerCorpus.h). What remains is the cut to
// whole frames per tick and to whole render blocks.
constexpr double kTolerance = 0.002;

const CorpusSong kSongs[] = {
    {"AnarchyMenu1.mod", 147.839, 4},
    {"The_Last_V8.mod", 138.239, 4},
    {"android-commando_hiscore.mod", 61.439, 4},
    {"kollaps-tron.mod", 260.860, 4},
};

class ModCorpus : public ::testing::TestWithParam<CorpusSong> {};

TEST_P(ModCorpus, LoadsValidatesAndRendersItsFirstPass) {
  const CorpusSong& c = GetParam();
  auto song = std::make_unique<CSong>();
  tolvtest::CheckFirstPass(ModReader, tolvtest::CorpusDir() + "/mod/" + c.file,
                           c.seconds * tolvtest::TickRatio(2500), *song, kTolerance);
  EXPECT_EQ(song->channelCount, c.channels);
  EXPECT_EQ(song->amplifySet, 1);
}

INSTANTIATE_TEST_SUITE_P(Songs, ModCorpus, ::testing::ValuesIn(kSongs), tolvtest::FileParamName());

}  // namespace
