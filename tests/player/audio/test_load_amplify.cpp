// The amplification a song gets after its load when its loader set none.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/song/Song.h"
#include "player/audio/LoadAmplify.h"

// The factor is 0.3 per voice up to 7 voices, 1.2 for 8 to 15 voices and 1.4 from 16, divided by
// mixingAmp: 16 voices at 0.5 give 1.4 / 0.5 = 2.8. Zero or negative voices give 0, and a
// mixingAmp that is zero, negative, NaN or infinite is treated as 1.
TEST(LoadAmplify, FactorByVoiceCount) {
  struct Case {
    int voices;
    double mixingAmp, factor;
  } cases[] = {{1, 1.0, 0.3},
               {2, 1.0, 0.6},
               {4, 1.0, 1.2},
               {7, 1.0, 2.1},
               {8, 1.0, 1.2},
               {15, 1.0, 1.2},
               {16, 1.0, 1.4},
               {64, 1.0, 1.4},
               {2, 2.0, 0.3},
               {16, 0.5, 2.8},
               {0, 1.0, 0.0},
               {-3, 1.0, 0.0},
               {4, 0.0, 1.2},
               {4, -1.0, 1.2},
               {4, std::numeric_limits<double>::quiet_NaN(), 1.2},
               {4, std::numeric_limits<double>::infinity(), 1.2}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(LoadAmplifyFactor(c.voices, c.mixingAmp), c.factor)
        << c.voices << " voices, mixingamp " << c.mixingAmp;
}

TEST(LoadAmplify, OnlyWhenTheLoaderSetNone) {
  auto song = std::make_unique<CSong>();
  song->Create(1, 1, 7, 1, 2, 0);
  // Returns 1 and sets amplify to 0.3 * 7 = 2.1 when nothing set it before.
  EXPECT_EQ(ApplyLoadAmplify(song.get(), 1.0), 1);
  EXPECT_EQ(song->amplifySet, 1);
  EXPECT_DOUBLE_EQ(song->amplify, 0.3 * 7 / 1.0);

  song->SetAmplify(0.25);  // as a loader would
  // An amplify set by SetAmplify is left alone and the call returns 0.
  EXPECT_EQ(ApplyLoadAmplify(song.get(), 1.0), 0);
  EXPECT_DOUBLE_EQ(song->amplify, 0.25);

  // A song without voices keeps what it had.
  auto empty = std::make_unique<CSong>();
  empty->Create(1, 1, 0, 1, 2, 0);
  EXPECT_EQ(ApplyLoadAmplify(empty.get(), 1.0), 0);
  EXPECT_EQ(empty->amplifySet, 0);
  // A null song returns 0.
  EXPECT_EQ(ApplyLoadAmplify(nullptr, 1.0), 0);
}
