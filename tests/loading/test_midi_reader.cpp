// Standard MIDI Files written by the tests (the reader's cases and hostile
// files), and the corpus songs rendered with freepats.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>

#include "LoaderInfo.h"
#include "MidiFixtures.h"
#include "ModFixture.h"
#include "TrackerCorpus.h"
#include "base/FileBytes.h"
#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "loading/midi/GusPatch.h"
#include "loading/midi/MidReader.h"
#include "support/SignalMeasure.h"
#include "support/StreamValidator.h"

using namespace miditest;
using Ev = std::pair<uint32_t, std::vector<uint8_t>>;

namespace {

// Loads without a configuration file unless cfgDir is given.
int Load(CSong& song, const Smf& smf, const char* cfgDir = "") {
  const std::vector<uint8_t> bytes = smf.Bytes();
  return LoadMidMemory(&song, bytes.data(), bytes.size(), LoadFlagAll, cfgDir);
}

// The registry's length fix-up (the reader sets no length), then the check.
::testing::AssertionResult Validate(CSong& song) {
  if (song.songLength <= 0 && song.GetTrack(0)) song.songLength = song.GetTrack(0)->length;
  return tolvtest::ValidateSongTracks(song);
}

std::string TrackText(CSong& song, int track) {
  CTrack* t = song.GetTrack(track);
  if (!t || !t->data) return "<none>";
  return modtest::Describe(t->data, size_t(t->dataBytes));
}

TEST(MidReader, FormatZeroWritesOnlyTheChannelsItUses) {
  Smf smf;
  smf.tracks.push_back(Smf::Track({{0, {0x90, 60, 100}}, {10, {0x80, 60, 0}}}));
  CSong song;
  ASSERT_EQ(Load(song, smf), 0);
  EXPECT_EQ(song.trackCount, 17);
  EXPECT_EQ(TrackText(song, 1), "ins0 n60v100 w10 sel60:keyoff w1 end end");
  for (int t = 2; t <= 16; ++t)
    EXPECT_EQ(TrackText(song, t), t == 10 ? "ins0 ins128 w11 end end" : "ins0 w11 end end") << t;
  EXPECT_EQ(TrackText(song, 0), "ins0 tempo96 ebase1000 etempo16 base500 w11 end end");
  EXPECT_TRUE(Validate(song));
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(song.GetChannel(c)->number, c);
    EXPECT_EQ(song.GetChannel(c)->stream, song.GetTrack(c + 1)->data);
  }
  EXPECT_EQ(song.Conductor().stream, song.GetTrack(0)->data);
}

TEST(MidReader, EventsKeepTheirTicksAndOrder) {
  Smf smf;
  smf.format = 1;
  smf.tracks.push_back(Smf::Track({{0, {0x90, 60, 1}},
                                   {1, {0x90, 61, 2}},
                                   {19, {0x90, 62, 3}},
                                   {0, {63, 4}},
                                   {0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20}}}));
  smf.tracks.push_back(Smf::Track({{5, {0x90, 70, 5}}}));
  smf.tracks.push_back(Smf::Track({{5, {0x90, 71, 6}}, {0, {0xC0, 7}}}));
  CSong song;
  ASSERT_EQ(Load(song, smf), 0);
  EXPECT_EQ(TrackText(song, 1), "ins0 n60v1 w1 n61v2 w4 n70v5 n71v6 ins7 w15 n62v3 n63v4 w1 end end");
  // Set Tempo 500000 at tick 20, and the conductor as long as the channels.
  EXPECT_EQ(TrackText(song, 0), "ins0 tempo96 ebase1000 etempo16 base500 w20 base500 w1 end end");
  EXPECT_TRUE(Validate(song));
}

TEST(MidReader, ChannelEventTable) {
  struct Case {
    const char* what;
    std::vector<uint8_t> event;
    int track;
    const char* text;
  };
  const Case cases[] = {
      {"volume 100 -> 200", {0xB0, 7, 100}, 1, "ins0 vol200 w1 end end"},
      {"expression", {0xB0, 11, 64}, 1, "ins0 op162 w1 end end"},
      {"pan writes nothing", {0xB0, 10, 3}, 1, "ins0 w1 end end"},
      {"bank select writes nothing", {0xB0, 0, 3}, 1, "ins0 w1 end end"},
      {"program", {0xC3, 25}, 4, "ins0 ins25 w1 end end"},
      {"drum program is 128", {0xC9, 25}, 10, "ins0 ins128 ins128 w1 end end"},
      {"drum note off", {0x89, 36, 0}, 10, "ins0 ins128 w1 end end"},
      {"drum note on velocity 0", {0x99, 36, 0}, 10, "ins0 ins128 w1 end end"},
      {"drum note", {0x99, 36, 90}, 10, "ins0 ins128 n36v90 w1 end end"},
      {"velocity 0 is a key off", {0x90, 60, 0}, 1, "ins0 sel60:keyoff w1 end end"},
      {"pressure and pitch bend", {0xA0, 1, 2}, 1, "ins0 w1 end end"},
      {"data byte of 0x80 dropped", {0x90, 0x80, 5}, 1, "ins0 w1 end end"},
  };
  for (const Case& c : cases) {
    Smf smf;
    smf.tracks.push_back(Smf::Track({{0, c.event}}));
    CSong song;
    ASSERT_EQ(Load(song, smf), 0) << c.what;
    EXPECT_EQ(TrackText(song, c.track), c.text) << c.what;
  }
}

// Portamento control: the next note slides the voice of the key it names
// while that key sounds (from its note on to its note off); otherwise the
// note starts as any other.
TEST(MidReader, PortamentoControlSlidesASoundingKeyOrStartsTheNote) {
  struct Case {
    const char* what;
    std::vector<Ev> events;
    const char* text;
  };
  const std::vector<uint8_t> on50 = {0x90, 50, 100}, to50 = {0xB0, 84, 50}, on60 = {0x90, 60, 100};
  const Case cases[] = {
      {"a sounding key",
       {{0, on50}, {0, to50}, {0, on60}, {0, {0x90, 62, 100}}},
       "ins0 n50v100 sel50:slide60 n62v100 w1 end end"},
      {"a key never played", {{0, to50}, {0, on60}, {0, {0x90, 62, 100}}}, "ins0 n60v100 n62v100 w1 end end"},
      {"a key after its note off",
       {{0, on50}, {0, {0x80, 50, 0}}, {0, to50}, {0, on60}},
       "ins0 n50v100 sel50:keyoff n60v100 w1 end end"},
      {"a key after its velocity 0",
       {{0, on50}, {0, {0x90, 50, 0}}, {0, to50}, {0, on60}},
       "ins0 n50v100 sel50:keyoff n60v100 w1 end end"},
      {"a key whose voice slid away",
       {{0, on50}, {0, to50}, {0, on60}, {0, to50}, {0, {0x90, 64, 100}}},
       "ins0 n50v100 sel50:slide60 n64v100 w1 end end"},
      {"the slid key",
       {{0, on50}, {0, to50}, {0, on60}, {0, {0xB0, 84, 60}}, {0, {0x90, 64, 100}}},
       "ins0 n50v100 sel50:slide60 sel60:slide64 w1 end end"},
  };
  for (const Case& c : cases) {
    Smf smf;
    smf.tracks.push_back(Smf::Track(c.events));
    CSong song;
    ASSERT_EQ(Load(song, smf), 0) << c.what;
    EXPECT_EQ(TrackText(song, 1), c.text) << c.what;
  }
}

// The note after a portamento control sounds: from the key's voice where
// the key sounds, as a note of its own where it does not.
TEST(MidReader, NotesUnderPortamentoControlSound) {
  const std::string dir = ScratchDir();
  GusWave w;
  w.modes = 4;  // a loop that holds the note
  w.loopEnd = int32_t(w.data.size());
  for (size_t i = 0; i < w.data.size(); ++i) w.data[i] = uint8_t(i % 16 < 8 ? 0x60 : 0xA0);
  WriteFile(dir + "/held.pat", GusPatch({w}));
  WriteText(dir + "/timidity.cfg", "dir " + dir + "\nbank 0\n0 held\n");
  struct Case {
    const char* what;
    std::vector<Ev> events;
    int note;  // what the channel's one voice plays
  };
  const Case cases[] = {
      {"a key never played", {{0, {0xB0, 84, 50}}, {0, {0x90, 60, 100}}}, 60},
      {"a sounding key", {{0, {0x90, 50, 100}}, {0, {0xB0, 84, 50}}, {0, {0x90, 60, 100}}}, 60},
  };
  for (const Case& c : cases) {
    std::vector<Ev> events = c.events;
    events.push_back({4000, {0x80, 60, 0}});
    Smf smf;
    smf.tracks.push_back(Smf::Track(events));
    CSong song;
    ASSERT_EQ(Load(song, smf, dir.c_str()), 0) << c.what;
    const std::vector<int32_t> mix = tolvtest::RenderMix(song, 8192);
    EXPECT_GT(tolvtest::Rms(mix, 4096, 4096), 0) << c.what;
    CChannel* channel = song.GetChannel(0);
    ASSERT_EQ(channel->voiceCount, 1) << c.what;
    EXPECT_EQ(channel->voiceList[0]->note, c.note) << c.what;
  }
}

// The first pass reads the tracks only for their fastest tempo, which sets
// how many MIDI ticks make a song tick; it steps over channel events by
// their sizes. Channel pressure (0xDn) has one data byte, alone and under
// running status: a pass that took two would lose its place and miss the
// Set Tempo 250000 behind it (the tick groups of 18 at division 960 would
// be 9, the bases and waits twice as long), and the second pass reads
// every event after it in its place.
TEST(MidReader, ChannelPressureIsOneDataByteInBothPasses) {
  const std::vector<uint8_t> tempo = {0xFF, 0x51, 3, 0x03, 0xD0, 0x90};
  struct Case {
    const char* what;
    std::vector<Ev> events;
    const char* channel;
  };
  const Case cases[] = {
      {"pressure, then the tempo",
       {{0, {0xD0, 0x40}}, {10, tempo}, {960, {0x90, 60, 100}}},
       "ins0 w53 n60v100 w1 end end"},
      {"pressure under running status",
       {{0, {0xD0, 0x40}}, {0, {0x30}}, {0, {0x31}}, {0, {0x32}}, {10, tempo}, {960, {0x90, 60, 100}}},
       "ins0 w53 n60v100 w1 end end"},
      {"among note, program and pitch bend",
       {{0, {0x90, 60, 100}},
        {0, {0xD0, 0x40}},
        {0, {0x30}},
        {0, {0xC0, 5}},
        {0, {0xE0, 0x00, 0x40}},
        {0, {0xD0, 0x20}},
        {0, {0x90, 62, 80}},
        {0, {64, 81}},
        {10, tempo},
        {0, {0xD0, 0x10}},
        {0, {0x11}},
        {960, {0x80, 60, 0}}},
       "ins0 n60v100 ins5 n62v80 n64v81 w53 sel60:keyoff w1 end end"},
  };
  for (const Case& c : cases) {
    Smf smf;
    smf.division = 960;
    smf.tracks.push_back(Smf::Track(c.events));
    CSong song;
    ASSERT_EQ(Load(song, smf), 0) << c.what;
    EXPECT_EQ(TrackText(song, 0), "ins0 tempo960 ebase1000 etempo16 base9000 base4500 w54 end end") << c.what;
    EXPECT_EQ(TrackText(song, 1), c.channel) << c.what;
    EXPECT_TRUE(Validate(song)) << c.what;
  }
}

TEST(MidReader, RefusedFiles) {
  Smf good;
  good.tracks.push_back(Smf::Track({{0, {0x90, 60, 100}}}));
  std::vector<uint8_t> bytes = good.Bytes();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"short head", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 15)});
  auto magic = bytes;
  magic[0] = 'X';
  cases.push_back({"magic", magic});
  Smf f2 = good;
  f2.format = 2;
  cases.push_back({"format 2", f2.Bytes()});
  auto id = bytes;
  id[14] = 'X';
  cases.push_back({"chunk not MTrk", id});
  cases.push_back({"short track data", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)});
  Smf more = good;
  more.trackCountOverride = 2;
  cases.push_back({"missing track", more.Bytes()});
  Smf many = good;
  many.trackCountOverride = 65;
  cases.push_back({"more than 64 tracks", many.Bytes()});
  Smf d0 = good;
  d0.division = 0;
  cases.push_back({"division 0", d0.Bytes()});
  auto header = bytes;
  header[4] = 0x7F;
  cases.push_back({"header length beyond the file", header});
  auto huge = bytes;
  huge[18] = 0xFF;
  cases.push_back({"chunk length beyond the file", huge});
  for (const Case& c : cases) {
    CSong song;
    EXPECT_EQ(LoadMidMemory(&song, c.bytes.data(), c.bytes.size(), LoadFlagAll, ""), 1) << c.what;
    EXPECT_EQ(song.trackCount, 0) << c.what << ": the song is not touched";
  }
  CSong song;
  EXPECT_EQ(LoadMid(&song, "/nonexistent/x.mid", LoadFlagAll), 1);
}

TEST(MidReader, HostileTracksFinishQuickly) {
  std::vector<std::vector<uint8_t>> hostile = {
      {0x00, 0x40, 0x00},                                      // data before any status byte
      {0x00, 0x90, 60},                                        // event cut by the chunk end
      {0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F, 1},                 // sysex longer than the chunk
      {0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1},                    // Set Tempo of length 2
      {0x00, 0xFF, 0x51, 0x03, 0, 0, 0, 0x10, 0x90, 60, 100},  // tempo 0
      {0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F},              // meta longer than the chunk
      {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100},                 // first delta 0x0FFFFFFF
      {0x00, 0x90, 60, 100, 0x81},                             // delta cut by the chunk end
      {0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90, 60, 100},           // events after End of Track are not read
  };
  for (size_t i = 0; i < hostile.size(); ++i) {
    Smf smf;
    smf.tracks.push_back(hostile[i]);
    CSong song;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Load(song, smf), 0) << i;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1)) << i;
    EXPECT_TRUE(Validate(song)) << i;
  }
  // 64 tracks each waiting 0x0FFFFFFF ticks several times load at once.
  Smf smf;
  for (int t = 0; t < 64; ++t) {
    std::vector<Ev> ev;
    for (int k = 0; k < 5; ++k) ev.push_back({0x0FFFFFFF, {uint8_t(0x90 | (t & 15)), 60, 1}});
    smf.tracks.push_back(Smf::Track(ev));
  }
  CSong song;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(Load(song, smf), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  EXPECT_TRUE(Validate(song));
}

TEST(MidReader, TempoClock) {
  // SMPTE division: frames per second x ticks per frame make a second;
  // 44 frames a tick are grouped by 5 into song ticks of 220 frames.
  Smf smf;
  smf.division = 0xE728;  // -25 fps, 40 ticks per frame: 1000 ticks a second
  smf.tracks.push_back(Smf::Track({{0, {0xFF, 0x51, 3, 0x01, 0, 0}}, {1000, {0x90, 1, 1}}}));
  CSong song;
  ASSERT_EQ(Load(song, smf), 0);
  EXPECT_EQ(TrackText(song, 0), "ins0 tempo1000 ebase1000 etempo16 base5000 w201 end end");
  // A tempo far too fast for the tick groups MIDI ticks into song ticks.
  Smf fast;
  fast.division = 960;
  fast.tracks.push_back(Smf::Track({{0, {0xFF, 0x51, 3, 0x00, 0x10, 0x00}}, {960, {0x90, 1, 1}}}));
  ASSERT_EQ(Load(song, fast), 0);
  EXPECT_TRUE(Validate(song));
  EXPECT_GT(CSong::TickLength(255, 4096, 960), 0);
}

TEST(MidReader, MissingConfigurationAnswersMinusTwoAndKeepsTheWorkingDirectory) {
  const std::string dir = ScratchDir();
  Smf smf;
  smf.tracks.push_back(Smf::Track({{0, {0x90, 60, 100}}}));
  WriteFile(dir + "/a.mid", smf.Bytes());
  char before[4096], after[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  CSong song;
  std::snprintf(song.workingDirectory, sizeof song.workingDirectory, "%s", dir.c_str());
  EXPECT_EQ(LoadMid(&song, (dir + "/a.mid").c_str(), LoadFlagAll), -2);
  EXPECT_EQ(song.trackCount, 17);  // created and filled all the same
  WriteText(dir + "/timidity.cfg", "root /\n");
  EXPECT_EQ(LoadMid(&song, (dir + "/a.mid").c_str(), LoadFlagAll), 0);
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
}

// The patches are read for the keys the song plays: a key whose wave no
// played key needs has no sound but keeps its step (a transposed note looks
// it up), and a channel's keys count for a program that it changes to,
// whose key map its sounding voices then look their notes up in. A patch of
// one wave is read when any key is played, the lowest and the highest too.
TEST(MidReader, OnlyTheWavesOfPlayedKeysAreRead) {
  const std::string dir = ScratchDir();
  GusWave low, high, drum;
  low.high = 130752 * 2 - 1;  // keys below 60 (f is twice the key's frequency)
  low.data.assign(64, 0x11);
  high.low = 130752 * 2;
  high.data.assign(64, 0x22);
  drum.data.assign(64, 0x33);
  WriteFile(dir + "/split.pat", GusPatch({low, high}));
  WriteFile(dir + "/drum.pat", GusPatch({drum}));
  GusWave one;
  one.data.assign(64, 0x44);
  WriteFile(dir + "/one.pat", GusPatch({one}));
  WriteText(dir + "/timidity.cfg",
            "dir " + dir + "\nbank 0\n0 split\n1 split\n2 one\ndrumset 0\n36 drum\n38 drum\n");
  struct Case {
    const char* what;
    std::vector<Ev> events;  // channel 0 and the drum channel
    int program, key;
    int data;  // the first byte of the key's sample (stored unsigned); 0: no sound
  };
  const Case cases[] = {
      {"a played key", {{0, {0x90, 40, 100}}}, 0, 40, 0x11 ^ 0x80},
      {"a key of the other wave", {{0, {0x90, 40, 100}}}, 0, 80, 0},
      {"a program that plays nothing", {{0, {0xC0, 1}}, {0, {0x90, 40, 100}}}, 0, 40, 0},
      {"taken over by a program change", {{0, {0x90, 80, 100}}, {0, {0xC0, 1}}}, 1, 80, 0x22 ^ 0x80},
      {"a key played before the change only", {{0, {0x90, 80, 100}}, {0, {0xC0, 1}}}, 1, 40, 0},
      {"a played drum note", {{0, {0x99, 36, 100}}}, 128, 36, 0x33 ^ 0x80},
      {"a drum note not played", {{0, {0x99, 36, 100}}}, 128, 38, 0},
      {"one wave, the highest key played", {{0, {0xC0, 2}}, {0, {0x90, 127, 100}}}, 2, 127, 0x44 ^ 0x80},
      {"one wave, the lowest key played", {{0, {0xC0, 2}}, {0, {0x90, 0, 100}}}, 2, 0, 0x44 ^ 0x80},
      {"one wave, another key", {{0, {0xC0, 2}}, {0, {0x90, 127, 100}}}, 2, 60, 0x44 ^ 0x80},
      {"one wave, no key played", {{0, {0xC0, 2}}}, 2, 127, 0},
  };
  for (const Case& c : cases) {
    Smf smf;
    smf.tracks.push_back(Smf::Track(c.events));
    CSong song;
    ASSERT_EQ(Load(song, smf, dir.c_str()), 0) << c.what;
    CInstrument* ins = song.FindInstrument(c.program, 0, 0);
    ASSERT_NE(ins, nullptr) << c.what;
    const CSample* sample = ins->GetSampleForKey(c.key);
    if (c.data == 0) {
      EXPECT_EQ(sample, nullptr) << c.what;
    } else {
      ASSERT_NE(sample, nullptr) << c.what;
      ASSERT_NE(sample->data, nullptr) << c.what;
      EXPECT_EQ(sample->data[0], c.data) << c.what;
    }
    // Every key keeps the step that a whole load gives it.
    CSong whole;
    whole.Create(8, 8, 4, 1, 2, 0);
    CInstrument* full = whole.GetInstrument(0, 0, 0);
    std::vector<uint8_t> patch;
    const char* file = c.program == 128 ? "/drum.pat" : c.program == 2 ? "/one.pat" : "/split.pat";
    ASSERT_TRUE(ReadWholeFile((dir + file).c_str(), patch));
    GusPatchOptions options;
    if (c.program == 128) options.drumNote = c.key;
    ASSERT_EQ(ReadGusPatch(full, patch.data(), patch.size(), &whole, 100, options), 0);
    EXPECT_EQ(ins->keys[c.key].key, full->keys[c.key].key) << c.what;
    EXPECT_EQ(ins->keys[c.key].kind & KeyFixedStep, full->keys[c.key].kind & KeyFixedStep) << c.what;
  }
}

// ---- corpus with freepats ----

struct CorpusSong {
  const char* file;
  double seconds;
};  // last event under the tempo map
const CorpusSong kCorpus[] = {
    {"coconut_run2.mid", 68.0}, {"train_filled_with_cash.mid", 69.889}, {"ultimate_run.mid", 73.6}};

bool HaveFreepats() { return std::filesystem::exists("/etc/timidity/freepats.cfg"); }
std::string RunConfigDir() { return tolvtest::SourceDir() + "/dist/run"; }

std::unique_ptr<CSong> LoadCorpus(const char* file) {
  auto song = std::make_unique<CSong>();
  std::vector<uint8_t> bytes;
  const std::string path = tolvtest::CorpusDir() + "/mid/" + file;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  int c;
  while ((c = fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
  fclose(f);
  if (LoadMidMemory(song.get(), bytes.data(), bytes.size(), LoadFlagAll, RunConfigDir().c_str()) != 0)
    return nullptr;
  return song;
}

TEST(MidCorpus, FirstPassLastsAsLongAsTheFile) {
  if (!HaveFreepats()) GTEST_SKIP() << "freepats is not installed";
  for (const CorpusSong& c : kCorpus) {
    auto song = LoadCorpus(c.file);
    ASSERT_NE(song, nullptr) << c.file;
    EXPECT_TRUE(Validate(*song)) << c.file;
    const tolvtest::FirstPass pass = tolvtest::RenderFirstPass(*song, c.seconds * 1.2);
    EXPECT_NE(pass.playState, 1) << c.file << ": the song ends";
    EXPECT_NEAR(pass.seconds, c.seconds, c.seconds * 0.01) << c.file;
    EXPECT_GT(pass.loud, pass.frames / 10) << c.file;
  }
}

TEST(MidCorpus, DrumsAreAudible) {
  if (!HaveFreepats()) GTEST_SKIP() << "freepats is not installed";
  for (const CorpusSong& c : kCorpus) {
    auto song = LoadCorpus(c.file);
    ASSERT_NE(song, nullptr) << c.file;
    for (int k = 0; k < 16; ++k)
      if (k != MidDrumChannel) song->GetChannel(k)->flags |= CChannel::FlagMuted;
    const tolvtest::FirstPass pass = tolvtest::RenderFirstPass(*song, 20);
    EXPECT_GT(pass.loud, pass.frames / 50) << c.file << ": energy on the drum channel";
  }
}

TEST(MidCorpus, HeldNotesSustain) {
  if (!HaveFreepats()) GTEST_SKIP() << "freepats is not installed";
  // A 3-second note, then silence: the end of the note is about as loud as
  // its start, and the release (up to two seconds for strings) ends.
  for (int program : {0, 19, 48}) {
    Smf smf;
    smf.division = 100;  // 120 bpm: 200 ticks a second
    smf.tracks.push_back(Smf::Track(
        {{0, {0xC0, uint8_t(program)}}, {0, {0x90, 60, 100}}, {600, {0x80, 60, 0}}, {600, {0x90, 1, 0}}}));
    CSong song;
    std::vector<uint8_t> bytes = smf.Bytes();
    ASSERT_EQ(LoadMidMemory(&song, bytes.data(), bytes.size(), LoadFlagAll, RunConfigDir().c_str()), 0);
    ApplyLoadAmplify(&song, 1.0);
    song.playState = 1;
    std::vector<int32_t> mix(4410 * 2);
    std::vector<double> energy;
    for (int block = 0; block < 70 && song.playState == 1; ++block) {
      song.Render(mix.data(), 4410);
      double e = 0;
      for (int32_t v : mix) e += double(v) * v;
      energy.push_back(e);
    }
    ASSERT_GE(energy.size(), 58u);
    if (getenv("MIDI_DUMP"))
      for (double e : energy) printf("%d %.3g\n", program, e);
    double first = 0, last = 0, after = 0;
    for (int b = 2; b < 10; ++b) first += energy[size_t(b)];
    for (int b = 22; b < 30; ++b) last += energy[size_t(b)];
    for (int b = 52; b < 58; ++b) after += energy[size_t(b)];
    EXPECT_GT(first, 0) << program;
    if (program != 0)
      EXPECT_GT(last, first * 0.25) << program << ": held notes sustain";
    else
      EXPECT_GT(last, 0) << "piano still sounds";
    EXPECT_LT(after, last * 0.01) << program << ": released";
  }
}

TEST(MidCorpus, KeysSoundAtTheirPitch) {
  if (!HaveFreepats()) GTEST_SKIP() << "freepats is not installed";
  // A4 (440 Hz) on one-wave and many-wave patches, held.
  for (int program : {80, 19, 73}) {
    Smf smf;
    smf.division = 100;
    smf.tracks.push_back(
        Smf::Track({{0, {0xC0, uint8_t(program)}}, {0, {0x90, 69, 100}}, {400, {0x80, 69, 0}}}));
    CSong song;
    std::vector<uint8_t> bytes = smf.Bytes();
    ASSERT_EQ(LoadMidMemory(&song, bytes.data(), bytes.size(), LoadFlagAll, RunConfigDir().c_str()), 0);
    ApplyLoadAmplify(&song, 1.0);
    song.playState = 1;
    std::vector<int32_t> mix(44100 * 2);
    song.Render(mix.data(), 22050);  // past the attack
    song.Render(mix.data(), 44100);
    // The period is the lag of the strongest autocorrelation (an octave
    // error doubles or halves it).
    int best = 0;
    double bestValue = 0;
    for (int lag = 60; lag <= 160; ++lag) {
      double v = 0;
      for (int i = 0; i < 8192; ++i) v += double(mix[size_t(2 * i)]) * mix[size_t(2 * (i + lag))];
      if (v > bestValue) bestValue = v, best = lag;
    }
    double e0 = 0;
    for (int i = 0; i < 8192; ++i) e0 += double(mix[size_t(2 * i)]) * mix[size_t(2 * i)];
    EXPECT_NEAR(44100.0 / best, 440.0, 440.0 * 0.02) << "program " << program;
    EXPECT_GT(bestValue, 0.5 * e0) << "program " << program << ": periodic";
  }
}

}  // namespace

#include "engine/sequencer/Instrument.h"
#include "loading/LoaderList.h"

namespace {

TEST(MidRegistry, LoadmidLoadsThroughTheRegistryWithTheSongsConfiguration) {
  const std::string dir = ScratchDir();
  GusWave w;
  WriteFile(dir + "/pat/p.pat", GusPatch({w}));
  WriteText(dir + "/timidity.cfg", "dir pat\n0 p\n");
  Smf smf;
  smf.tracks.push_back(Smf::Track({{0, {0x90, 60, 100}}, {96, {0x80, 60, 0}}}));
  WriteFile(dir + "/song.MID", smf.Bytes());
  CLoaderList list;
  list.AddExtension("mid", "loadmid");
  CSong song;
  std::snprintf(song.workingDirectory, sizeof song.workingDirectory, "%s", dir.c_str());
  ASSERT_EQ(list.OpenSong(&song, (dir + "/song.MID").c_str(), 0, LoadFlagAll), 0);
  EXPECT_EQ(song.songLength, 97);
  CInstrument* piano = song.FindInstrument(0, 0, 0);
  ASSERT_NE(piano, nullptr);
  EXPECT_NE(piano->GetSampleForKey(60), nullptr);
  // Without its configuration the load counts as failed.
  std::filesystem::remove(dir + "/timidity.cfg");
  CSong other;
  std::snprintf(other.workingDirectory, sizeof other.workingDirectory, "%s", dir.c_str());
  EXPECT_EQ(list.OpenSong(&other, (dir + "/song.MID").c_str(), 0, LoadFlagAll), 1);
}

}  // namespace
