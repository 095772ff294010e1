// MOD songs written by the test and rendered: a sine sample's measured
// pitch is the ProTracker period's, within a cent, in the top octave too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/song/Song.h"
#include "loading/mod/ModReader.h"
#include "support/ReaderLoad.h"
#include "support/SignalMeasure.h"
#include "tests/loading/ModFixture.h"

namespace {

constexpr int kCycle = 32;  // frames of one sine cycle in the sample

struct PitchCase {
  const char* what;
  int cellPeriod, finetune;
  int period;  // the ProTracker period the note plays at
};

TEST(ModPlayback, NotesPlayTheirProTrackerPeriodWithinACent) {
  const PitchCase cases[] = {
      {"E-3", 170, 0, 170},
      {"G#-3", 135, 0, 135},
      {"D-3", 190, 0, 190},
      {"B-3 at finetune -3", 113, -3, 116},
      {"C-1 at finetune 7", 856, 7, 814},
  };
  for (const PitchCase& c : cases) {
    SCOPED_TRACE(c.what);
    modtest::TinyMod m;
    modtest::SampleSpec& s = m.samples[0];
    s.words = 4 * kCycle;  // eight cycles, looped
    s.loopWords = s.words;
    s.fine = c.finetune;
    for (int i = 0; i < 2 * s.words; ++i)
      m.sampleBytes[0].push_back(int8_t(std::lround(100 * std::sin(2 * M_PI * i / kCycle))));
    m.Set(0, 0, 0, modtest::Cell{c.cellPeriod, 1, 0, 0});
    auto song = tolvtest::LoadBytes(ModReaderMemory, m.Bytes());
    const std::vector<int32_t> mix = tolvtest::RenderMix(*song, 2 * CSong::OutputRate);
    const double measured = tolvtest::Frequency(mix, 4410, 80000);
    const double expected = 3546895.0 / c.period / kCycle;  // the PAL Amiga's rate for the period
    EXPECT_NEAR(tolvtest::Cents(measured, expected), 0, 1.0) << measured << " Hz against " << expected;
  }
}

}  // namespace
