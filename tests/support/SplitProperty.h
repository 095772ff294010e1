#pragma once
// The split property over fresh loads of one song: the song rendered in one
// call really plays, and equals itself rendered in blocks of each given size
// and in random pieces.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/song/Song.h"
#include "support/SignalMeasure.h"

namespace tolvtest {

// `load` gives the song anew for each render; at least 1 / soundingShare of
// the whole render's samples are not zero.
inline void ExpectEverySplitEqualsTheWhole(const std::function<std::unique_ptr<CSong>()>& load, int frames,
                                           std::initializer_list<int> blocks, size_t soundingShare) {
  std::vector<int32_t> whole;
  {
    auto song = load();
    ASSERT_FALSE(::testing::Test::HasFailure());
    whole = RenderMix(*song, frames, frames);
  }
  size_t sounding = 0;
  for (int32_t s : whole) sounding += s != 0;
  ASSERT_GT(sounding, whole.size() / soundingShare);  // the song really plays
  for (int block : blocks) {
    auto song = load();
    EXPECT_TRUE(RenderMix(*song, frames, block) == whole) << "blocks of " << block;
  }
  for (unsigned seed : {1u, 2u}) {
    auto song = load();
    EXPECT_TRUE(RenderRandomSplit(*song, frames, seed, seed == 1 ? 5000 : 300) == whole)
        << "random pieces, seed " << seed;
  }
}

}  // namespace tolvtest
