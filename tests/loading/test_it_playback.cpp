// IT songs written by the test and rendered, measured by level: volume
// bytes before a channel's first note, notes ended by the new-note action
// "fade", the fadeout's length, sustain loops of two nodes left at key off,
// and envelopes that sound the same however the render is cut into blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/mix/MixerKernel.h"
#include "engine/sequencer/Channel.h"
#include "engine/song/Song.h"
#include "loading/it/ItReader.h"
#include "support/ReaderLoad.h"
#include "support/SignalMeasure.h"
#include "tests/loading/FadeCheck.h"
#include "tests/loading/ItFixture.h"

namespace {

using ittest::Cell;
using ittest::Fx;
using ittest::ItInstrumentSpec;
using ittest::ItSampleSpec;
using ittest::ItWriter;
using tolvtest::Decibels;
using tolvtest::Rms;

constexpr int kTick = 885;  // frames at tempo 125
constexpr int kRow = 6 * kTick;
constexpr int kKeyOff = 255;

// A looping 16-bit square wave at a steady level.
ItSampleSpec Square() {
  ItSampleSpec s;
  const int frames = 256;
  for (int i = 0; i < frames; ++i) {
    const int16_t v = (i / 16) % 2 ? 8000 : -8000;
    s.data.push_back(uint8_t(v));
    s.data.push_back(uint8_t(uint16_t(v) >> 8));
  }
  s.flags = 1 | 2 | 16;  // data, 16-bit, loop
  s.loopBegin = 0;
  s.loopEnd = frames;
  return s;
}

ItWriter Song(std::vector<Cell> cells, int rows = 64) {
  ItWriter w;
  w.channels = 1;
  w.rows = {rows};
  w.patterns = {std::move(cells)};
  w.samples = {Square()};
  return w;
}

std::unique_ptr<CSong> Load(const ItWriter& w) { return tolvtest::LoadBytes(ReadItMemory, w.Build()); }

// The level of each row of the first `rows` rows.
std::vector<double> RowLevels(CSong& song, int rows) {
  const std::vector<int32_t> mix = tolvtest::RenderMix(song, rows * kRow);
  std::vector<double> levels;
  for (int r = 0; r < rows; ++r) levels.push_back(Rms(mix, size_t(r) * kRow, kRow));
  return levels;
}

TEST(ItPlayback, VolumeByteBeforeTheFirstNoteLeavesLaterNotesAudible) {
  const std::vector<Cell> notes = {{2, 0, 60, 1, 48}, {6, 0, 60, 1, 56}};
  std::vector<Cell> early = notes;
  early.push_back({0, 0, -1, 0, 0, Fx('T'), 125});  // volume 0 beside a tempo, no note yet
  for (bool instruments : {false, true}) {
    SCOPED_TRACE(instruments ? "instrument mode" : "sample mode");
    auto make = [&](const std::vector<Cell>& cells) {
      ItWriter w = Song(cells, 16);
      w.instrumentMode = instruments;
      if (instruments) {
        ItInstrumentSpec ins;
        ins.MapAll(1);
        w.instruments = {ins};
      }
      return Load(w);
    };
    auto plain = make(notes), tried = make(early);
    const std::vector<double> want = RowLevels(*plain, 10), got = RowLevels(*tried, 10);
    ASSERT_GT(want[3], 0);
    for (int r = 2; r < 10; ++r) EXPECT_NEAR(got[r], want[r], want[r] * 0.01) << "row " << r;
    // Each note at its own volume byte.
    EXPECT_NEAR(got[7] / got[3], 56.0 / 48.0, 0.03);
  }
}

// A note every row on changing keys, with new-note action "fade" and a
// looping volume envelope.
ItWriter FadingNotes(int fadeout) {
  std::vector<Cell> cells;
  for (int r = 0; r < 32; ++r) cells.push_back({r, 0, 48 + (r * 5) % 24, 1});
  ItWriter w = Song(cells, 32);
  w.instrumentMode = true;
  ItInstrumentSpec ins;
  ins.MapAll(1);
  ins.nna = 3;
  ins.fadeout = fadeout;
  ins.volume.flags = 1 | 2;
  ins.volume.nodes = {{64, 0}, {40, 10}, {64, 20}};
  ins.volume.loopBegin = 0;
  ins.volume.loopEnd = 2;
  w.instruments = {ins};
  return w;
}

TEST(ItPlayback, NotesEndedByTheFadeActionFadeOutWhileTheirEnvelopeLoops) {
  auto song = Load(FadingNotes(256));
  const std::vector<double> levels = RowLevels(*song, 32);
  // Each old note fades within four ticks: one note sounds, the level stays.
  EXPECT_LE(song->GetChannel(0)->voiceCount, 2);
  EXPECT_LT(std::abs(Decibels(levels[30], levels[2])), 1.5);

  auto slow = Load(FadingNotes(16));  // 64 ticks, about 11 rows
  const std::vector<double> slowLevels = RowLevels(*slow, 32);
  EXPECT_GT(slowLevels[30], levels[30] * 1.1);  // the fadeout is heard
  EXPECT_LT(slow->GetChannel(0)->voiceCount, 16);

  auto none = Load(FadingNotes(0));
  RowLevels(*none, 32);
  EXPECT_EQ(none->GetChannel(0)->voiceCount, 16);  // without fadeout they pile up, as in IT
}

// A looping 16-bit sine of 59 frames a cycle at 44100 Hz: each tick of 885
// frames holds 15 whole cycles, so its level is the same in every tick.
ItSampleSpec Sine() {
  ItSampleSpec s;
  const int frames = 4 * 59;
  for (int i = 0; i < frames; ++i) {
    const int16_t v = int16_t(std::lround(12000 * std::sin(2 * M_PI * i / 59)));
    s.data.push_back(uint8_t(v));
    s.data.push_back(uint8_t(uint16_t(v) >> 8));
  }
  s.flags = 1 | 2 | 16;
  s.loopEnd = frames;
  s.c5 = 44100;
  return s;
}

struct FadeCase {
  const char* what;
  int cmwt, fadeout;  // as stored in the instrument record
  double share;       // of the full level lost each tick
  enum { KeyOff, NewNoteFade, EnvelopeEnd } start;
  int firstLower;  // the first tick below the held level, -1: found
};

TEST(ItPlayback, TheFadeoutTakesItsShareOfTheLevelEachTickInAStraightLine) {
  const FadeCase cases[] = {
      {"key off, fadeout 32", 0x214, 32, 32 / 1024.0, FadeCase::KeyOff, 7},
      {"key off, fadeout 80", 0x214, 80, 80 / 1024.0, FadeCase::KeyOff, 7},
      {"new-note action fade, fadeout 32", 0x214, 32, 32 / 1024.0, FadeCase::NewNoteFade, 7},
      {"new-note action fade, fadeout 80", 0x214, 80, 80 / 1024.0, FadeCase::NewNoteFade, 7},
      {"envelope end, fadeout 32", 0x214, 32, 32 / 1024.0, FadeCase::EnvelopeEnd, -1},
      // The older record counts its fadeout against 512.
      {"old record, key off, fadeout 16", 0x100, 16, 16 / 512.0, FadeCase::KeyOff, 7},
  };
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Cell> cells = {{0, 0, 60, 1}};
    if (c.start == FadeCase::KeyOff) cells.push_back({1, 0, kKeyOff});
    if (c.start == FadeCase::NewNoteFade) cells.push_back({1, 0, 72, 1, 0});  // the new note is silent
    ItWriter w = Song(cells, 32);
    w.cmwt = c.cmwt;
    w.samples = {Sine()};
    w.instrumentMode = true;
    ItInstrumentSpec ins;
    ins.MapAll(1);
    ins.nna = c.start == FadeCase::NewNoteFade ? 3 : 0;
    ins.fadeout = c.fadeout;
    if (c.start == FadeCase::EnvelopeEnd) {
      ins.volume.flags = 1;
      ins.volume.nodes = {{64, 0}, {64, 6}};
    }
    w.instruments = {ins};
    auto song = Load(w);
    const int ticks = 6 + int(1 / c.share) + 12;
    const std::vector<double> levels =
        tolvtest::TickLevels(tolvtest::RenderMix(*song, ticks * kTick), kTick, ticks);
    tolvtest::ExpectLinearFade(levels, 5, c.share, c.firstLower);
  }
}

// A note with a two-node sustain loop (ticks 4 to 8) and a tail that falls
// to 0 at tick 32; === at row 4.
ItWriter SustainLoopNote(bool loopAfter, int fadeout) {
  ItWriter w = Song({{0, 0, 60, 1}, {4, 0, kKeyOff}}, 32);
  w.instrumentMode = true;
  ItInstrumentSpec ins;
  ins.MapAll(1);
  ins.fadeout = fadeout;
  ins.volume.flags = 1 | 4 | (loopAfter ? 2 : 0);
  ins.volume.nodes = {{64, 0}, {64, 4}, {48, 8}, {32, 16}, {16, 24}, {0, 32}};
  ins.volume.sustainBegin = 1;
  ins.volume.sustainEnd = 2;
  ins.volume.loopBegin = 3;  // ticks 16 to 24, after key off
  ins.volume.loopEnd = 4;
  w.instruments = {ins};
  return w;
}

TEST(ItPlayback, KeyOffLeavesATwoNodeSustainLoopAndTheTailEndsTheNote) {
  auto song = Load(SustainLoopNote(false, 0));
  const std::vector<double> levels = RowLevels(*song, 12);
  const double held = levels[1];
  ASSERT_GT(held, 0);
  for (int r = 1; r < 4; ++r) EXPECT_GT(levels[r], held * 0.7) << "held in the loop, row " << r;
  // After the key off the level falls as the tail says, to silence.
  for (int r = 5; r < 8; ++r) EXPECT_LT(levels[r + 1], levels[r]) << "row " << r;
  EXPECT_LT(levels[6], held * 0.6);
  EXPECT_EQ(levels[10], 0);
  EXPECT_EQ(song->GetChannel(0)->voiceCount, 0);
}

TEST(ItPlayback, AnOrdinaryLoopRunsAfterKeyOff) {
  auto song = Load(SustainLoopNote(true, 0));
  const std::vector<double> levels = RowLevels(*song, 24);
  const double held = levels[1];
  // Past the key off the loop between 32 and 16 runs on, never silent.
  for (int r = 9; r < 24; ++r) {
    EXPECT_GT(levels[r], held * 0.2) << "row " << r;
    EXPECT_LT(levels[r], held * 0.55) << "row " << r;
  }
  EXPECT_EQ(song->GetChannel(0)->voiceCount, 1);
  // With a fadeout the looping note fades from the key off on.
  auto fading = Load(SustainLoopNote(true, 16));
  const std::vector<double> faded = RowLevels(*fading, 24);
  EXPECT_EQ(faded[20], 0);
  EXPECT_EQ(fading->GetChannel(0)->voiceCount, 0);
}

// Notes with volume and pan envelopes that start at 0 (and left), released
// by === and by the fade action, on two channels.
ItWriter EnvelopeSong() {
  std::vector<Cell> cells;
  for (int r = 0; r < 32; r += 3) {
    cells.push_back({r, 0, 50 + r % 12, 1});
    if (r % 6 == 3) cells.push_back({r + 2, 0, kKeyOff});
    cells.push_back({r + 1, 1, 62 - r % 7, 1, 40});
  }
  ItWriter w = Song(cells, 32);
  w.channels = 2;
  w.instrumentMode = true;
  ItInstrumentSpec ins;
  ins.MapAll(1);
  ins.nna = 3;
  ins.fadeout = 40;
  ins.volume.flags = 1 | 4;
  ins.volume.nodes = {{0, 0}, {64, 3}, {30, 9}, {50, 12}, {0, 20}};
  ins.volume.sustainBegin = 2;
  ins.volume.sustainEnd = 3;
  ins.pan.flags = 1 | 2;
  ins.pan.nodes = {{-32, 0}, {32, 5}, {0, 9}};
  ins.pan.loopBegin = 0;
  ins.pan.loopEnd = 2;
  w.instruments = {ins};
  return w;
}

TEST(ItPlayback, EnvelopesSoundTheSameWhateverTheBlockSize) {
  const int frames = 32 * kRow;
  std::vector<std::vector<int16_t>> renders;
  for (int block : {64, 441, 885, 11040}) {
    auto song = Load(EnvelopeSong());
    const std::vector<int32_t> mix = tolvtest::RenderMix(*song, frames, block);
    std::vector<int16_t> pcm(mix.size());
    ClipMixTo16(pcm.data(), mix.data(), int(mix.size()));
    renders.push_back(std::move(pcm));
  }
  for (size_t i = 1; i < renders.size(); ++i) EXPECT_TRUE(renders[i] == renders[0]) << "block size " << i;
  // The first note's envelope starts at 0: its first tick is silent.
  for (int f = 0; f < kTick; ++f) ASSERT_EQ(renders[0][2 * f], 0) << "frame " << f;
  EXPECT_GT(tolvtest::Rms(tolvtest::RenderMix(*Load(EnvelopeSong()), 4 * kTick), kTick, 3 * kTick), 0);
}

}  // namespace
