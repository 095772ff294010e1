// Tempo and speed changes of every reader keep a song's timing whatever
// block size it is rendered in: a MOD's notes start at the frames its tick
// lengths give, and songs of every format with tempo and speed changes
// render the same frames whole and split (with global volume changes too,
// which the conductor also carries).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "LoaderInfo.h"
#include "engine/song/Song.h"
#include "loading/it/ItReader.h"
#include "loading/midi/MidReader.h"
#include "loading/mod/ModReader.h"
#include "loading/s3m/S3mReader.h"
#include "loading/xm/XmReader.h"
#include "support/ReaderLoad.h"
#include "support/SignalMeasure.h"
#include "support/SplitProperty.h"
#include "tests/loading/ItFixture.h"
#include "tests/loading/MidiFixtures.h"
#include "tests/loading/ModFixture.h"
#include "tests/loading/S3mFixture.h"
#include "tests/loading/XmFixture.h"

namespace {

// The frames where a sound starts after at least `gap` silent frames.
std::vector<int> Onsets(const std::vector<int32_t>& mix, int gap = 2000) {
  std::vector<int> onsets;
  int silent = gap;
  for (size_t i = 0; i < mix.size() / 2; ++i) {
    if (mix[2 * i] == 0 && mix[2 * i + 1] == 0) {
      ++silent;
      continue;
    }
    if (silent >= gap) onsets.push_back(int(i));
    silent = 0;
  }
  return onsets;
}

// ---- a MOD's onsets across tempo changes ----

constexpr int kRowTicks = 6;  // MOD's starting speed
constexpr int kNoteRows = 4;

// One click of a sample on channel 0 every kNoteRows rows; Fxx on the notes
// at rows 0, 4 and 8 sets the tempos 97, 194 and 97.
std::unique_ptr<CSong> ClickMod() {
  modtest::TinyMod m;
  m.samples[0] = {32, 0, 64, 0, 0, "click"};
  for (int row = 0; row <= 3 * kNoteRows; row += kNoteRows) {
    const int tempo = row == kNoteRows ? 194 : 97;
    m.Set(0, row, 0, modtest::Cell{428, 1, row < 3 * kNoteRows ? 0xF : 0, row < 3 * kNoteRows ? tempo : 0});
  }
  std::vector<uint8_t> bytes = m.Bytes();
  // A click: the sample's 64 bytes at one level, then silence.
  for (size_t i = m.PatternEnd(); i < bytes.size(); ++i) bytes[i] = 100;
  return tolvtest::LoadBytes(ModReaderMemory, bytes);
}

TEST(ModTempoChanges, NotesStartWhereTheTickLengthsPutThemForEveryBlockSize) {
  constexpr int kFrames = 90000;
  std::vector<int32_t> first;
  for (int block : {64, 1024, 11040}) {
    SCOPED_TRACE("block " + std::to_string(block));
    auto song = ClickMod();
    const std::vector<int32_t> mix = tolvtest::RenderMix(*song, kFrames, block);
    // The tick length as the engine computes it, at the speed and tempo base
    // the song runs with.
    auto rows = [&](int tempo) {
      return kNoteRows * kRowTicks * CSong::TickLength(song->speed, song->tempoBase, tempo);
    };
    const int ideal[] = {rows(97), rows(194), rows(97)};
    const std::vector<int> onsets = Onsets(mix);
    ASSERT_EQ(onsets.size(), 4u);
    for (int k = 0; k < 3; ++k) {
      const int interval = onsets[k + 1] - onsets[k];
      EXPECT_LE(std::abs(interval - ideal[k]), 1)
          << "note " << k + 1 << ": " << interval - ideal[k] << " frames off " << ideal[k];
    }
    if (first.empty())
      first = mix;
    else
      EXPECT_TRUE(mix == first) << "the render differs from the one in blocks of 64";
  }
}

// ---- every format: whole and split renders ----

// A looping 8-bit sine of 64 frames a cycle, as signed bytes.
std::vector<int8_t> Sine(int frames) {
  std::vector<int8_t> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) s[size_t(i)] = int8_t(std::lround(90 * std::sin(2 * M_PI * i / 64)));
  return s;
}

// Rows of the songs below: notes on two channels whose waits straddle the
// changes, tempo changes and speed changes at rows of their own.
constexpr int kTempoRows[] = {3, 9, 16, 22};
constexpr int kTempos[] = {190, 70, 150, 250};
constexpr int kSpeedRows[] = {6, 13, 19};
constexpr int kSpeeds[] = {3, 9, 2};

template <typename F>
void ForEachChange(F&& f) {
  for (int i = 0; i < 4; ++i) f(kTempoRows[i], true, kTempos[i]);
  for (int i = 0; i < 3; ++i) f(kSpeedRows[i], false, kSpeeds[i]);
}

// Global volume, another of the conductor's events, on rows of its own (a
// fraction of the format's full scale, in 64ths).
constexpr int kGlobalVolumeRows[] = {5, 11, 20};
constexpr int kGlobalVolumes[] = {20, 64, 40};

template <typename F>
void ForEachGlobalVolume(F&& f) {
  for (int i = 0; i < 3; ++i) f(kGlobalVolumeRows[i], kGlobalVolumes[i]);
}

std::unique_ptr<CSong> ModSong() {
  modtest::TinyMod m;
  m.samples[0] = {1024, 0, 64, 0, 1024, "sine"};
  for (int row = 0; row < 28; ++row) {
    if (row % 3 == 0) m.Set(0, row, 0, modtest::Cell{ModPeriodTable[24 + row % 12], 1, 0, 0});
    if (row % 5 == 1) m.Set(0, row, 1, modtest::Cell{ModPeriodTable[30 + row % 7], 1, 0, 0});
  }
  ForEachChange([&](int row, bool, int value) { m.Set(0, row, 2, modtest::Cell{0, 0, 0xF, value}); });
  std::vector<uint8_t> bytes = m.Bytes();
  const std::vector<int8_t> sine = Sine(2048);
  for (size_t i = 0; i < sine.size(); ++i) bytes[m.PatternEnd() + i] = uint8_t(sine[i]);
  return tolvtest::LoadBytes(ModReaderMemory, bytes);
}

std::unique_ptr<CSong> S3mSong() {
  s3mtest::S3mWriter w;
  s3mtest::S3mSample s;
  for (int8_t v : Sine(2048)) s.data.push_back(uint8_t(v + 128));  // stored unsigned
  s.loopBegin = 0;
  s.loopEnd = 2048;
  s.flags = 1;
  w.samples = {s};
  auto& cells = w.patterns[0];
  for (int row = 0; row < 28; ++row) {
    if (row % 3 == 0) cells.push_back({row, 0, 0x40 + row % 12, 1});
    if (row % 5 == 1) cells.push_back({row, 1, 0x50 + row % 7, 1});
  }
  ForEachChange([&](int row, bool tempo, int value) {
    cells.push_back({row, 2, -1, 0, -1, s3mtest::Cmd(tempo ? 'T' : 'A'), value});
  });
  ForEachGlobalVolume([&](int row, int v) { cells.push_back({row, 2, -1, 0, -1, s3mtest::Cmd('V'), v}); });
  return tolvtest::LoadBytes(ReadS3mMemory, w.Build());
}

std::unique_ptr<CSong> XmSong() {
  xmtest::XmWriter w;
  w.channels = 3;
  xmtest::XmSampleSpec s;
  int last = 0;
  for (int8_t v : Sine(2048)) {
    s.deltas.push_back(uint8_t(v - last));
    last = v;
  }
  s.loopLength = 2048;
  s.type = 1;
  xmtest::XmInstrumentSpec ins;
  ins.samples = {s};
  // A volume envelope, whose ticks follow the tempo.
  ins.volumePoints = {{0, 64}, {6, 16}, {14, 64}, {30, 8}};
  ins.volumeType = 1;
  w.instruments = {ins};
  auto& cells = w.patterns[0];
  for (int row = 0; row < 28; ++row) {
    if (row % 3 == 0) cells.push_back({row, 0, 49 + row % 12, 1});
    if (row % 5 == 1) cells.push_back({row, 1, 55 + row % 7, 1});
  }
  ForEachChange([&](int row, bool, int value) { cells.push_back({row, 2, 0, 0, 0, 0xF, value}); });
  ForEachGlobalVolume([&](int row, int v) { cells.push_back({row, 2, 0, 0, 0, 0x10, v}); });
  return tolvtest::LoadBytes(ReadXmMemory, w.Build());
}

std::unique_ptr<CSong> ItSong() {
  ittest::ItWriter w;
  ittest::ItSampleSpec s;
  for (int8_t v : Sine(2048)) s.data.push_back(uint8_t(v));
  s.flags = 1 | 0x10;  // a sample with a loop
  s.loopEnd = 2048;
  w.samples = {s};
  auto& cells = w.patterns[0];
  for (int row = 0; row < 28; ++row) {
    if (row % 3 == 0) cells.push_back({row, 0, 60 + row % 12, 1});
    if (row % 5 == 1) cells.push_back({row, 1, 66 + row % 7, 1});
  }
  ForEachChange([&](int row, bool tempo, int value) {
    cells.push_back({row, 2, -1, 0, -1, ittest::Fx(tempo ? 'T' : 'A'), value});
  });
  ForEachGlobalVolume([&](int row, int v) { cells.push_back({row, 2, -1, 0, -1, ittest::Fx('V'), 2 * v}); });
  return tolvtest::LoadBytes(ReadItMemory, w.Build());
}

// Notes on two channels and Set Tempo meta events between and on them, with
// a looping square patch of the test's own.
std::unique_ptr<CSong> MidiSong() {
  const std::string dir = miditest::ScratchDir();
  miditest::GusWave wave;
  wave.modes = 1 | 4;  // 16-bit, loop
  wave.data.clear();
  for (int i = 0; i < 400; ++i) miditest::Le(wave.data, uint32_t(uint16_t((i / 20) % 2 ? 7000 : -7000)), 2);
  wave.loopEnd = int32_t(wave.data.size());
  miditest::WriteFile(dir + "/tone.pat", miditest::GusPatch({wave}));
  miditest::WriteText(dir + "/timidity.cfg", "dir " + dir + "\n0 tone\n");

  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events;
  auto tempo = [](uint32_t microseconds) {
    return std::vector<uint8_t>{
        0xFF, 0x51, 3, uint8_t(microseconds >> 16), uint8_t(microseconds >> 8), uint8_t(microseconds)};
  };
  const uint32_t tempos[] = {300000, 900000, 450000, 250000};
  for (int step = 0; step < 24; ++step) {
    const uint8_t key = uint8_t(60 + step % 7);
    events.push_back({step ? 29u : 0u, {0x90, key, 100}});
    events.push_back({0, {0x91, uint8_t(key + 4), 90}});
    if (step % 6 == 3) events.push_back({0, tempo(tempos[(step / 6) % 4])});
    events.push_back({41, {0x80, key, 0}});
    if (step % 6 == 1) events.push_back({0, tempo(tempos[(step / 6 + 2) % 4])});
    events.push_back({26, {0x81, uint8_t(key + 4), 0}});
  }
  miditest::Smf smf;
  smf.tracks.push_back(miditest::Smf::Track(events));
  const std::vector<uint8_t> bytes = smf.Bytes();
  auto song = std::make_unique<CSong>();
  EXPECT_EQ(LoadMidMemory(song.get(), bytes.data(), bytes.size(), LoadFlagAll, dir.c_str()), 0);
  return song;
}

struct FormatCase {
  const char* format;
  std::function<std::unique_ptr<CSong>()> load;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.format; }

class TempoChangesSplit : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TempoChangesSplit, RenderWholeEqualsEverySplit) {
  constexpr int kFrames = 3 * CSong::OutputRate;
  tolvtest::ExpectEverySplitEqualsTheWhole(GetParam().load, kFrames, {64, 997, 1024, 11040}, 4);
}

INSTANTIATE_TEST_SUITE_P(Formats, TempoChangesSplit,
                         ::testing::Values(FormatCase{"mod", ModSong}, FormatCase{"s3m", S3mSong},
                                           FormatCase{"xm", XmSong}, FormatCase{"it", ItSong},
                                           FormatCase{"midi", MidiSong}),
                         [](const auto& info) { return std::string(info.param.format); });

}  // namespace
