// Every MOD of the song corpus loads, its tracks pass the stream validator,
// and its first pass renders for as long as the reference player says.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CSong.h"
#include "LoaderInfo.h"
#include "engine/MixerKernel.h"
#include "loading/mod/ModReader.h"
#include "player/LoadAmplify.h"
#include "support/StreamValidator.h"
#include "support/TestPaths.h"

namespace {

struct CorpusSong {
  const char* file;
  double seconds;  // first-pass duration reported by `openmpt123 --info`
  int channels;
};

// None of these songs jumps backwards before its last order, so the
// conversion's first pass is the whole song as the reference plays it.
// The tick is trunc(256 x 2500 x 44100 / tempo / 255000) frames, 885 at
// 125 beats per minute where the reference uses 882: about 0.35 % longer.
const CorpusSong kSongs[] = {
    {"AnarchyMenu1.mod", 147.839, 4},
    {"The_Last_V8.mod", 138.239, 4},
    {"android-commando_hiscore.mod", 61.439, 4},
    {"kollaps-tron.mod", 260.860, 4},
};

class ModCorpus : public ::testing::TestWithParam<CorpusSong> {};

TEST_P(ModCorpus, LoadsValidatesAndRendersItsFirstPass) {
  const CorpusSong& c = GetParam();
  std::string path = tolvtest::CorpusDir() + "/mod/" + c.file;
  auto song = std::make_unique<CSong>();
  ASSERT_EQ(ModReader(song.get(), path.c_str(), LoadFlagAll), 0) << path;
  EXPECT_EQ(song->channelCount, c.channels);
  ASSERT_TRUE(tolvtest::ValidateSongTracks(*song));

  SelectMixerKernel(&PlainMixerKernel);
  ApplyLoadAmplify(song.get(), 1.0);
  EXPECT_EQ(song->amplifySet, 1);
  song->playState = 1;
  const int block = 1024;
  std::vector<int32_t> mix(block * 2);
  std::vector<int16_t> pcm(block * 2);
  int64_t frames = 0, loud = 0;
  const int64_t limit = int64_t(c.seconds * 1.5 * CSong::OutputRate);
  while (song->playState == 1 && frames < limit) {
    song->Render(mix.data(), block);
    ClipMixTo16(pcm.data(), mix.data(), block * 2);
    for (int16_t v : pcm) loud += v > 1000 || v < -1000;
    frames += block;
  }
  double seconds = double(frames) / CSong::OutputRate;
  EXPECT_NEAR(seconds, c.seconds, c.seconds * 0.01) << c.file;
  EXPECT_GT(loud, frames / 100) << "the song is nearly silent";
  // The first pass ends at the conductor's loop end: the song loops on.
  EXPECT_EQ(song->playState, 2);
}

INSTANTIATE_TEST_SUITE_P(Songs, ModCorpus, ::testing::ValuesIn(kSongs),
                         [](const ::testing::TestParamInfo<CorpusSong>& info) {
                           std::string n = info.param.file;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
