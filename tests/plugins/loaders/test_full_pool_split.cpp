// Songs of the MML, MIDI and BMS readers that play more notes than their
// voice pools hold render the same frames whole and in blocks of every
// size: which note gets a voice, and which voice it takes, follows the
// song's own timeline, not where the blocks end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "LoaderFixtures.h"
#include "LoaderInfo.h"
#include "engine/song/Song.h"
#include "loading/LoaderList.h"
#include "loading/midi/MidReader.h"
#include "plugins/loaders/beatsheet/BmsReader.h"
#include "plugins/loaders/macrotune/MmlCompiler.h"
#include "support/SplitProperty.h"
#include "tests/loading/MidiFixtures.h"

namespace {

using loadertest::TempDir;

// A one-shot tone that fades out over its frames.
std::vector<int16_t> FadingTone(double hz, int frames) {
  std::vector<int16_t> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    s[size_t(i)] =
        int16_t(std::lround(20000 * std::sin(2 * M_PI * hz * i / 44100.0) * (1.0 - double(i) / frames)));
  return s;
}

// Three tracks share two voices: a note often comes while the tones of the
// other tracks still sound, or just after one of them ended.
std::unique_ptr<CSong> MmlSong(const TempDir& dir, const SongServices& services) {
  dir.Write("tone.wav", tolvtest::MonoWaveFile(FadingTone(441.0, 9000)));
  const std::string path =
      dir.Write("pool.hvm",
                ".maxchannel 3\r\n.maxvoice 2\r\n.initialize\r\n\r\n.load_wave 0 tone.wav\r\n"
                "t132\r\nA @0 v15 l4 c r c c8 r8 c r c c16 c16\r\n"
                "B @0 l8 o5 cdefgab>c <c16d16e16f16 g.a16 b4\r\n"
                "C @0 l16 o4 r c r d e8 r8 f g a8 r8 b r > c r < c d e f g\r\n");
  auto song = std::make_unique<CSong>(services);
  song->waveMix = 1;
  EXPECT_EQ(macrotune::CompileMmlFile(song.get(), path.c_str()), 0);
  EXPECT_EQ(song->voiceCount, 2);
  return song;
}

// Ten channels play eight-note chords, each channel two ticks after the one
// before: more notes sound at once than the 64 voices, and the notes let go
// last still fade out (a looping patch with a slow release) when the next
// chords start.
std::unique_ptr<CSong> MidiSong(const TempDir& dir, const SongServices& services) {
  miditest::GusWave wave;
  wave.modes = 1 | 4 | 32 | 64;  // 16-bit, loop, sustain, envelope
  wave.data.clear();
  for (const int16_t v : FadingTone(882.0, 400)) miditest::Le(wave.data, uint16_t(v), 2);
  wave.loopEnd = int32_t(wave.data.size());
  const uint8_t rates[6] = {63, 63, 63, 1, 1, 1};  // a slow release
  std::copy(rates, rates + 6, wave.rates);
  miditest::WriteFile(dir.File("tone.pat"), miditest::GusPatch({wave}));
  miditest::WriteText(dir.File("timidity.cfg"), "dir " + dir.path + "\n0 tone\n");

  // (tick, event) pairs, sorted by tick, then written as deltas.
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> timed, events;
  for (int round = 0; round < 12; ++round)
    for (int ch = 0; ch < 10; ++ch) {
      const uint32_t on = uint32_t(round * 24 + ch * 2);
      for (int k = 0; k < 8; ++k) {
        const uint8_t key = uint8_t(48 + (round + ch) % 12 + 3 * k);
        timed.push_back({on, {uint8_t(0x90 | ch), key, 100}});
        timed.push_back({on + 12, {uint8_t(0x80 | ch), key, 0}});
      }
    }
  std::stable_sort(timed.begin(), timed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  uint32_t last = 0;
  for (auto& [tick, bytes] : timed) {
    events.push_back({tick - last, bytes});
    last = tick;
  }
  miditest::Smf smf;
  smf.tracks.push_back(miditest::Smf::Track(events));
  const std::vector<uint8_t> bytes = smf.Bytes();
  auto song = std::make_unique<CSong>(services);
  song->waveMix = 1;
  EXPECT_EQ(LoadMidMemory(song.get(), bytes.data(), bytes.size(), LoadFlagAll, dir.path.c_str()), 0);
  EXPECT_EQ(song->voiceCount, 64);
  return song;
}

// Twelve lanes of 16 objects a measure over 32 voices; the objects cycle
// through 64 keys (one-shot tones of 12 files).
std::unique_ptr<CSong> BmsSong(const TempDir& dir, const SongServices& services) {
  std::string chart = "#TITLE Dense\r\n#BPM 150\r\n";
  for (int k = 0; k < 12; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "k%02d.wav", k);
    dir.Write(name, tolvtest::MonoWaveFile(FadingTone(200.0 + 70 * k, 14000 + 1500 * k)));
  }
  char line[64];
  for (int v = 1; v <= 64; ++v) {
    std::snprintf(line, sizeof line, "#WAV%02X k%02d.wav\r\n", v, v % 12);
    chart += line;
  }
  const char* lanes[12] = {"11", "12", "13", "14", "15", "16", "21", "22", "23", "24", "25", "26"};
  for (int m = 0; m < 3; ++m)
    for (int l = 0; l < 12; ++l) {
      std::snprintf(line, sizeof line, "#%03d%s:", m, lanes[l]);
      chart += line;
      for (int j = 0; j < 16; ++j) {
        std::snprintf(line, sizeof line, "%02X", 1 + (l * 16 + j + m * 7) % 64);
        chart += line;
      }
      chart += "\r\n";
    }
  const std::string path = dir.Write("dense.bms", chart);
  auto song = std::make_unique<CSong>(services);
  song->waveMix = 0;
  EXPECT_EQ(beatsheet::CompileBmsFile(song.get(), path.c_str()), 0);
  EXPECT_EQ(song->voiceCount, 32);
  return song;
}

struct PoolCase {
  const char* format;
  std::function<std::unique_ptr<CSong>(const TempDir&, const SongServices&)> load;
  int frames;
};

void PrintTo(const PoolCase& c, std::ostream* os) { *os << c.format; }

class FullPoolSplit : public ::testing::TestWithParam<PoolCase> {};

TEST_P(FullPoolSplit, RenderWholeEqualsEverySplit) {
  TempDir dir(std::string("full_pool_") + GetParam().format);
  const CLoaderList registry;  // its services read the MML song's wave
  const int frames = GetParam().frames;
  auto load = [&] {
    std::unique_ptr<CSong> song = GetParam().load(dir, registry.Services());
    EXPECT_EQ(song->Rewind(0), 1);
    return song;
  };
  tolvtest::ExpectEverySplitEqualsTheWhole(load, frames, {11040, 997, 64, 1}, 2);
}

INSTANTIATE_TEST_SUITE_P(Formats, FullPoolSplit,
                         ::testing::Values(PoolCase{"mml", MmlSong, 3 * CSong::OutputRate},
                                           PoolCase{"midi", MidiSong, 2 * CSong::OutputRate},
                                           PoolCase{"bms", BmsSong, 3 * CSong::OutputRate}),
                         [](const auto& info) { return std::string(info.param.format); });

}  // namespace
