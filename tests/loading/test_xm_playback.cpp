// XM songs written by the test and rendered: a sine sample's measured pitch
// follows its finetune (finetune/128 of a semitone) in both frequency
// tables, and both tables play a note at the same pitch; a keyed-off note
// fades by fadeout/32768 of its level a tick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/song/Song.h"
#include "loading/xm/XmReader.h"
#include "support/ReaderLoad.h"
#include "support/SignalMeasure.h"
#include "tests/loading/FadeCheck.h"
#include "tests/loading/XmFixture.h"

namespace {

using xmtest::XmInstrumentSpec;
using xmtest::XmSampleSpec;
using xmtest::XmWriter;

constexpr int kPeriod = 32;  // frames of one sine cycle in the sample

// A looping 8-bit sine, delta-coded as XM stores it.
XmSampleSpec Sine(int finetune) {
  XmSampleSpec s;
  int last = 0;
  const int frames = 8 * kPeriod;
  for (int i = 0; i < frames; ++i) {
    const int v = int(std::lround(100 * std::sin(2 * M_PI * i / kPeriod)));
    s.deltas.push_back(uint8_t(v - last));
    last = v;
  }
  s.loopStart = 0;
  s.loopLength = frames;
  s.type = 1;
  s.fineTune = finetune;
  return s;
}

// C-4 (note byte 49, which plays the sample at 8363 Hz) held on one channel.
std::unique_ptr<CSong> Note(bool linear, int finetune) {
  XmWriter w;
  w.channels = 1;
  w.flags = linear ? 1 : 0;
  w.patterns = {{{0, 0, 49, 1}}};
  XmInstrumentSpec ins;
  ins.samples = {Sine(finetune)};
  w.instruments = {ins};
  return tolvtest::LoadBytes(ReadXmMemory, w.Build());
}

TEST(XmPlayback, FinetuneMovesThePitchInBothTables) {
  for (bool linear : {true, false}) {
    for (int finetune : {-128, -64, 0, 63, 127}) {
      SCOPED_TRACE(std::string(linear ? "linear" : "Amiga") + " finetune " + std::to_string(finetune));
      auto song = Note(linear, finetune);
      const std::vector<int32_t> mix = tolvtest::RenderMix(*song, 2 * CSong::OutputRate);
      const double measured = tolvtest::Frequency(mix, 4410, 80000);
      const double expected = 8363.0 / kPeriod * std::exp2(finetune / 128.0 / 12.0);
      EXPECT_NEAR(tolvtest::Cents(measured, expected), 0, 3.0) << measured << " Hz against " << expected;
    }
  }
}

TEST(XmPlayback, AKeyedOffNoteLosesFadeoutOver32768OfItsLevelEachTick) {
  constexpr int kTick = 885;  // frames at tempo 125
  for (int fadeout : {1024, 1500}) {
    SCOPED_TRACE("fadeout " + std::to_string(fadeout));
    XmWriter w;
    w.channels = 1;
    w.patterns = {{{0, 0, 49, 1}, {1, 0, 97}}};  // a note, key off at the next row
    XmInstrumentSpec ins;
    XmSampleSpec level;  // a steady level, the same in every tick
    level.deltas.assign(64, 0);
    level.deltas[0] = 100;
    level.loopLength = 64;
    level.type = 1;
    ins.samples = {level};
    ins.volumePoints = {{0, 64}, {2, 64}};
    ins.volumeType = 1 | 2;  // on, held at point 1 until the key off
    ins.volumeSustain = 1;
    ins.fadeout = fadeout;
    w.instruments = {ins};
    auto song = tolvtest::LoadBytes(ReadXmMemory, w.Build());
    const double share = fadeout / 32768.0;
    const int ticks = 6 + int(1 / share) + 12;
    const std::vector<double> levels =
        tolvtest::TickLevels(tolvtest::RenderMix(*song, ticks * kTick), kTick, ticks);
    tolvtest::ExpectLinearFade(levels, 5, share);
  }
}

// A key off silences a note whose instrument has no volume envelope at
// once, whatever its fadeout, and the channel stays silent until a volume
// or an instrument sets its volume again; with the envelope on the note
// goes on (held past the envelope's end while the fadeout is 0).
TEST(XmPlayback, AKeyOffSilencesANoteWithoutVolumeEnvelope) {
  constexpr int kTick = 885;  // frames at tempo 125, 6 ticks a row
  struct Case {
    const char* what;
    bool envelope;
    int fadeout;
    std::vector<xmtest::Cell> cells;  // a note, key off at row 1, then row 3
    bool soundsAfterKeyOff, soundsAtRow3;
  };
  const Case cases[] = {
      {"no envelope", false, 0, {{0, 0, 49, 1}, {1, 0, 97}}, false, false},
      {"fadeout", false, 4000, {{0, 0, 49, 1}, {1, 0, 97}}, false, false},
      {"effect K", false, 0, {{0, 0, 49, 1}, {1, 0, 0, 0, 0, 20, 0}}, false, false},
      {"then a note", false, 0, {{0, 0, 49, 1}, {1, 0, 97}, {3, 0, 49}}, false, false},
      {"then an instrument", false, 0, {{0, 0, 49, 1}, {1, 0, 97}, {3, 0, 49, 1}}, false, true},
      {"then a volume", false, 0, {{0, 0, 49, 1}, {1, 0, 97}, {3, 0, 0, 0, 0x50}}, false, true},
      {"envelope", true, 0, {{0, 0, 49, 1}, {1, 0, 97}}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XmWriter w;
    w.channels = 1;
    w.patterns = {c.cells};
    XmInstrumentSpec ins;
    XmSampleSpec level;  // a steady looping level
    level.deltas.assign(64, 0);
    level.deltas[0] = 100;
    level.loopLength = 64;
    level.type = 1;
    ins.samples = {level};
    if (c.envelope) {
      ins.volumePoints = {{0, 64}, {2, 64}};
      ins.volumeType = 1 | 2;  // on, held at point 1 until the key off
      ins.volumeSustain = 1;
    }
    ins.fadeout = c.fadeout;
    w.instruments = {ins};
    auto song = tolvtest::LoadBytes(ReadXmMemory, w.Build());
    ASSERT_NE(song, nullptr);
    const int ticks = 4 * 6;
    const std::vector<double> levels =
        tolvtest::TickLevels(tolvtest::RenderMix(*song, ticks * kTick), kTick, ticks);
    EXPECT_GT(levels[5], 0) << "the note sounds";
    for (int t = 6; t < 18; ++t) EXPECT_EQ(levels[t] > 0, c.soundsAfterKeyOff) << "tick " << t;
    EXPECT_EQ(levels[19] > 0, c.soundsAtRow3) << "row 3";
  }
}

}  // namespace
