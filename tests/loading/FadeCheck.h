#pragma once
// Checks a tracker note's fade-out from its level per tick: a straight line
// from the held level to silence, a fixed share of the held level a tick.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/SignalMeasure.h"

namespace tolvtest {

// The level of each of `ticks` ticks of `tickFrames` frames from frame 0.
inline std::vector<double> TickLevels(const std::vector<int32_t>& mix, int tickFrames, int ticks) {
  std::vector<double> levels;
  for (int t = 0; t < ticks; ++t) levels.push_back(Rms(mix, size_t(t) * tickFrames, tickFrames));
  return levels;
}

// The note holds its level in tick `heldTick` and fades after it, losing
// `share` of that level each tick; its first lower tick, when known, is
// `firstLower`. Returns the ticks from the fade's start (the end of the last
// tick at the held level) to the first silent tick, or -1 without a fade.
inline int ExpectLinearFade(const std::vector<double>& levels, int heldTick, double share,
                            int firstLower = -1) {
  const double held = levels[heldTick];
  EXPECT_GT(held, 0);
  int lower = -1;
  for (int t = heldTick + 1; t < int(levels.size()) && lower < 0; ++t)
    if (levels[t] < held * (1 - share / 2)) lower = t;
  if (lower < 0) {
    ADD_FAILURE() << "the note does not fade";
    return -1;
  }
  if (firstLower >= 0) {
    EXPECT_EQ(lower, firstLower) << "first tick of the fade";
  }
  int silent = -1;
  for (int t = lower; t < int(levels.size()) && silent < 0; ++t)
    if (levels[t] == 0) silent = t;
  const int length = silent < 0 ? -1 : silent - (lower - 1);
  const int want = int(std::ceil(1 / share - 1e-9));
  EXPECT_EQ(length, want) << "ticks from the fade's start to silence";
  for (int j = 0; j < want + 2 && lower + j < int(levels.size()); ++j) {
    const double expected = std::max(0.0, 1 - (j + 1) * share);
    EXPECT_NEAR(levels[lower + j] / held, expected, 0.01) << "tick " << j << " of the fade";
  }
  return length;
}

}  // namespace tolvtest
