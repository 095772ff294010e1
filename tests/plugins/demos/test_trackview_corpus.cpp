// Every corpus song loaded as the player loads it and rendered block by
// block, with the status viewer drawing all three pages after each block
// and its controls pressed now and then: under the sanitizers nothing the
// viewer reads or writes may go out of bounds, and nothing lands outside
// the frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TrackViewBench.h"
#include "support/CorpusSongs.h"

namespace {

constexpr int32_t BlockFrames = 4096;
constexpr int32_t MaxBlocks = 44100 * 600 / BlockFrames;  // a song that never ends: 10 minutes

class TrackViewCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(TrackViewCorpus, RendersWithEveryPageDrawnEachBlock) {
  trackviewtest::CorpusBench b(GetParam());
  ASSERT_TRUE(b.loaded) << GetParam();
  CSong* song = b.song;
  auto key = [&](int32_t k) { b.Key(k); };
  b.h.Frame();
  b.FillGuards();
  std::vector<int32_t> mix(size_t(BlockFrames) * 2);
  int32_t block = 0, marked = 0;
  for (; block < MaxBlocks && song->playState == 1; ++block) {
    std::fill(mix.begin(), mix.end(), 0);
    song->Render(mix.data(), BlockFrames);
    for (int32_t page : {'1', '2', '3'}) {
      key(page);
      b.h.Frame();
      if (page == '1')
        for (int32_t i = 0; i < song->voiceCount; ++i) marked += song->Voices()[i].state == 2;
    }
    // Scroll, mute, solo and transpose on the way.
    if (block % 7 == 1) key(VK_NUMPAD3);
    if (block % 11 == 2) key(VK_NUMPAD5);
    if (block % 13 == 3) key(VK_NUMPAD2);
    if (block % 17 == 4) key(VK_NUMPAD9);
    if (block % 19 == 5) key(VK_NUMPAD4);
  }
  EXPECT_EQ(b.DamagedGuards(), 0u);
  EXPECT_GT(block, 20);
  EXPECT_GT(marked, 0);  // the page saw the song's notes
}

INSTANTIATE_TEST_SUITE_P(Corpus, TrackViewCorpus, ::testing::ValuesIn(tolvtest::CorpusSongs()),
                         [](const auto& info) { return tolvtest::SongTestName(info.param); });

}  // namespace
