// The S3M reader on tiny modules written by the test: effect conversion
// table, retrigger, default pans, the song loop, samples and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LoaderInfo.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "engine/song/Track.h"
#include "loading/s3m/S3mReader.h"
#include "support/LittleEndian.h"
#include "support/ReaderLoad.h"
#include "support/TrackerEvents.h"
#include "tests/loading/S3mFixture.h"

namespace {

using tolvtest::EventsAt;
using Texts = std::vector<std::string>;

using s3mtest::Cmd;
using s3mtest::Entry;
using s3mtest::S3mSample;
using s3mtest::S3mWriter;

std::unique_ptr<CSong> Load(const S3mWriter& w, int expect = 0) {
  return tolvtest::LoadBytes(ReadS3mMemory, w.Build(), expect);
}

// Events of channel 0 at the first tick of row 1 (row 0 stays empty so that
// the track's opening events do not mix in).
struct Case {
  const char* what;
  std::vector<Entry> cells;
  Texts row1;      // channel 0's events at tick 6 (row 1, speed 6)
  int64_t at = 6;  // tick to compare
};

TEST(S3mReader, EffectTable) {
  const int C5 = 0x40;  // octave 4, note C: note 48
  const std::vector<Case> cases = {
      {"X40 centres", {{1, 0, -1, 0, -1, Cmd('X'), 0x40}}, {"Pan 0"}},
      {"X00 left", {{1, 0, -1, 0, -1, Cmd('X'), 0x00}}, {"Pan -64"}},
      {"X80 right", {{1, 0, -1, 0, -1, Cmd('X'), 0x80}}, {"Pan 64"}},
      // DFy slides down by 4y once, DxF up by 4x once (as Scream Tracker).
      {"DF3 fine down", {{1, 0, -1, 0, -1, Cmd('D'), 0xF3}}, {"SlideVolume -12"}},
      {"D3F fine up", {{1, 0, -1, 0, -1, Cmd('D'), 0x3F}}, {"SlideVolume 12"}},
      {"D33 nothing", {{1, 0, -1, 0, -1, Cmd('D'), 0x33}}, {}},
      {"D30 each tick", {{1, 0, -1, 0, -1, Cmd('D'), 0x30}}, {"SlideVolume 12"}, 11},
      {"E05 each tick", {{1, 0, -1, 0, -1, Cmd('E'), 0x05}}, {"SlidePitchW -20"}, 11},
      {"EE5 extra fine", {{1, 0, -1, 0, -1, Cmd('E'), 0xE5}}, {"SlidePitchW -5"}},
      {"EF5 fine", {{1, 0, -1, 0, -1, Cmd('E'), 0xF5}}, {"SlidePitchW -20"}},
      {"FF2 fine up", {{1, 0, -1, 0, -1, Cmd('F'), 0xF2}}, {"SlidePitchW 8"}},
      {"volume 64", {{1, 0, -1, 0, 64}}, {"SetVolume 255"}},
      {"note and instrument", {{1, 0, C5, 1}}, {"Instrument 0", "Note 48"}},
      {"G slides", {{1, 0, C5 + 2, 0, -1, Cmd('G'), 0x10}}, {"First SlideNote 50"}},
      {"O offset", {{1, 0, C5, 0, -1, Cmd('O'), 0x02}}, {"Note 48", "Sel 48 SampleOffset 512"}},
      {"cut keeps D out", {{1, 0, 254, 0, -1, Cmd('D'), 0x30}}, {"NoteCut"}},
      {"channel 20 writes into the last", {{1, 20, -1, 0, -1, Cmd('X'), 0x40}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    S3mWriter w;
    w.samples.push_back({std::vector<uint8_t>(100, 0x80)});
    w.patterns[0] = c.cells;
    auto song = Load(w);
    auto events = tolvtest::ListTrack(*song, 1);
    EXPECT_EQ(EventsAt(events, c.at), c.row1) << tolvtest::Describe(events);
  }
}

TEST(S3mReader, RowLongSlidesFillTheRowAndEntriesBeyondTheChannelsGoToTheLast) {
  S3mWriter w;
  w.patterns[0] = {{1, 0, -1, 0, -1, Cmd('E'), 0x05}, {1, 20, -1, 0, -1, Cmd('X'), 0x40}};
  auto song = Load(w);
  auto ch0 = tolvtest::ListTrack(*song, 1);
  for (int tick = 6; tick < 12; ++tick) EXPECT_EQ(EventsAt(ch0, tick), Texts{"SlidePitchW -20"});
  EXPECT_EQ(EventsAt(ch0, 12), Texts{});
  // Four channels used (settings 0, 9, 2, 11): channel 20 lands in channel 3.
  EXPECT_EQ(EventsAt(tolvtest::ListTrack(*song, 4), 6), Texts{"Pan 0"});
}

TEST(S3mReader, SpeedFromAWithZeroKeepingIt) {
  S3mWriter w;
  w.patterns[0] = {
      {0, 0, -1, 0, -1, Cmd('A'), 3}, {1, 0, -1, 0, -1, Cmd('A'), 0}, {2, 0, -1, 0, -1, Cmd('X'), 0x40}};
  auto song = Load(w);
  // Rows of 3 ticks from row 0 on: row 2 starts at tick 6.
  EXPECT_EQ(EventsAt(tolvtest::ListTrack(*song, 1), 6), Texts{"Pan 0"});
  EXPECT_EQ(song->songLength, 64 * 3);
}

TEST(S3mReader, RetriggerRepeatsTheNoteWithItsVolumeChange) {
  // Q12: volume code 1 (-1, written doubled) every 2 ticks at speed 6.
  S3mWriter w;
  w.patterns[0] = {{1, 0, 0x40, 0, -1, Cmd('Q'), 0x12}};
  auto song = Load(w);
  auto ch0 = tolvtest::ListTrack(*song, 1);
  EXPECT_EQ(EventsAt(ch0, 6), (Texts{"Note 48"})) << tolvtest::Describe(ch0);
  EXPECT_EQ(EventsAt(ch0, 8), (Texts{"SlideVolume -2", "Note 48"}));
  EXPECT_EQ(EventsAt(ch0, 10), (Texts{"SlideVolume -2", "Note 48"}));
  EXPECT_EQ(EventsAt(ch0, 12), Texts{});
  EXPECT_EQ(song->songLength, 64 * 6);
}

TEST(S3mReader, DefaultPans) {
  S3mWriter w;
  // Settings: 0 left, 8 right, 3 left, 12 right, 20 unused, 5 left.
  const uint8_t settings[6] = {0, 8, 3, 12, 20, 5};
  std::memcpy(w.settings, settings, 6);
  auto song = Load(w);
  const int expectNoTable[6] = {-128, 127, -128, 127, -128, -128};
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(EventsAt(tolvtest::ListTrack(*song, k + 1), 0).at(0), "Pan " + std::to_string(expectNoTable[k]))
        << k;

  // With the table: bit 0x20 gives 8v below 7, 64 for 7 and 8, 8v + 8 above;
  // without the bit the settings byte decides; unused channels are centred.
  w.panTable = true;
  const uint8_t pans[6] = {0x23, 0x27, 0x2C, 0x03, 0x2F, 0x20};
  std::memcpy(w.pans, pans, 6);
  song = Load(w);
  const int expectTable[6] = {24 * 2 - 128, 0, 104 * 2 - 128, 127, 0, -128};
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(EventsAt(tolvtest::ListTrack(*song, k + 1), 0).at(0), "Pan " + std::to_string(expectTable[k]))
        << k;
  EXPECT_EQ(song->channelCount, 6);
}

TEST(S3mReader, SongLoop) {
  // B00 in the last order loops to the first; without B the song loops
  // from its start as well.
  for (bool jump : {false, true}) {
    SCOPED_TRACE(jump ? "B00" : "no jump");
    S3mWriter w;
    w.orders = {0, 1, 255, 255};
    w.patterns = {{{0, 0, -1, 0, -1, Cmd('X'), 0x40}}, {}};
    if (jump) w.patterns[1] = {{10, 0, -1, 0, -1, Cmd('B'), 0}};
    auto song = Load(w);
    auto ch0 = tolvtest::ListTrack(*song, 1);
    // The loop start follows the channel's opening pan, before order 0.
    EXPECT_EQ(EventsAt(ch0, 0), (Texts{"Pan -128", "LoopStart", "Pan 0"})) << tolvtest::Describe(ch0);
    EXPECT_EQ(song->songLength, (jump ? 64 + 11 : 128) * 6);
    EXPECT_EQ(ch0.back().text, "End");
    EXPECT_EQ(ch0[ch0.size() - 2].text, "LoopEnd");
  }
}

TEST(S3mReader, LoopToALaterOrderAndSkippedOrders) {
  // Order 1 is a skip (254); order 3 jumps back to order 2.
  S3mWriter w;
  w.orders = {0, 254, 1, 2};
  w.patterns = {{}, {{0, 0, -1, 0, -1, Cmd('X'), 0x40}}, {{0, 0, -1, 0, -1, Cmd('B'), 2}}};
  auto song = Load(w);
  auto ch0 = tolvtest::ListTrack(*song, 1);
  EXPECT_EQ(EventsAt(ch0, 64 * 6), (Texts{"LoopStart", "Pan 0"})) << tolvtest::Describe(ch0);
  EXPECT_EQ(song->songLength, (64 + 64 + 1) * 6);
}

TEST(S3mReader, TempoSlidesAreNoTempos) {
  // T01 slides the tempo down by 1 per tick after the first: 125 - 5.
  S3mWriter w;
  w.patterns[0] = {{1, 0, -1, 0, -1, Cmd('T'), 0x01},
                   {2, 0, -1, 0, -1, Cmd('T'), 0x13},
                   {3, 0, -1, 0, -1, Cmd('T'), 0x90}};
  auto song = Load(w);
  auto cond = tolvtest::ListTrack(*song, 0);
  EXPECT_EQ(EventsAt(cond, 6), (Texts{"Tempo 120", "EnvelopeTempo 120"})) << tolvtest::Describe(cond);
  EXPECT_EQ(EventsAt(cond, 12), (Texts{"Tempo 135", "EnvelopeTempo 135"}));
  EXPECT_EQ(EventsAt(cond, 18), (Texts{"Tempo 144", "EnvelopeTempo 144"}));
  EXPECT_EQ(EventsAt(cond, 0), (Texts{"Tempo 125", "TempoBase 2600", "LoopStart"}));
}

TEST(S3mReader, HeaderSpeedZeroIsOne) {
  S3mWriter w;
  w.speed = 0;
  auto song = Load(w);
  EXPECT_EQ(song->songLength, 64);
}

TEST(S3mReader, Samples) {
  S3mWriter w;
  S3mSample looped;
  looped.data.assign(100, 0x90);
  looped.loopBegin = 10;
  looped.loopEnd = 90;
  looped.flags = 1;
  looped.volume = 64;
  S3mSample wide;
  wide.data.assign(200, 0);
  wide.flags = 4 | 1;
  wide.loopBegin = 10;
  wide.loopEnd = 100;
  wide.volume = 10;
  S3mSample badLoop = looped;
  badLoop.loopEnd = 500;  // beyond the sample: plays once
  S3mSample tooLong = looped;
  tooLong.lengthFromData = false;
  tooLong.length = 0x7FFFFFF0;  // far more than the file holds
  w.samples = {looped, wide, badLoop, tooLong};
  auto song = Load(w);
  CSample* s0 = song->GetSample(0);
  EXPECT_EQ(s0->length, 100);
  EXPECT_EQ(s0->loopMode, LoopForward);
  EXPECT_EQ(s0->loopStart, 10);
  EXPECT_EQ(s0->loopEnd, 90);
  EXPECT_EQ(s0->channelVolume, 255);
  EXPECT_EQ(s0->pitchMode, PitchS3m);
  EXPECT_EQ(s0->baseNote, 37);
  EXPECT_EQ(s0->rate, 8363);
  EXPECT_EQ(s0->data[0], 0x90);  // unsigned data stays unsigned
  CSample* s1 = song->GetSample(1);
  EXPECT_EQ(s1->bytesPerSample, 2);
  EXPECT_EQ(s1->length, 100);
  EXPECT_EQ(s1->loopStart, 10);
  EXPECT_EQ(s1->loopEnd, 100);
  EXPECT_EQ(s1->channelVolume, 40);
  EXPECT_EQ(song->GetSample(2)->loopMode, LoopNone);
  // The length is cut to the bytes the file holds after the data offset.
  EXPECT_GT(song->GetSample(3)->length, 0);
  EXPECT_LT(song->GetSample(3)->length, 100000);
  CInstrument* ins = song->GetInstrument(1, 0, 0);
  EXPECT_EQ(ins->GetSampleForKey(60), s1);
  EXPECT_STREQ(ins->name, "sample");
}

TEST(S3mReader, Refusals) {
  S3mWriter good;
  std::vector<uint8_t> f = good.Build();
  auto song = std::make_unique<CSong>();
  struct Bad {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Bad> bad;
  bad.push_back({"short header", std::vector<uint8_t>(f.begin(), f.begin() + 95)});
  bad.push_back({"magic", f});
  bad.back().bytes[44] = 'X';
  bad.push_back({"order count beyond the file", f});
  bad.back().bytes[32] = 0xFF;
  bad.back().bytes[33] = 0xFF;
  bad.push_back({"only 255 orders", f});
  bad.back().bytes[96] = 255;
  bad.push_back({"no used channel", f});
  std::memset(&bad.back().bytes[64], 16, 32);
  bad.push_back({"pattern parapointer beyond the file", f});
  bad.back().bytes[96 + 1] = 0xFF;
  bad.back().bytes[96 + 2] = 0xFF;
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    EXPECT_EQ(ReadS3mMemory(song.get(), b.bytes.data(), b.bytes.size(), LoadFlagAll), 1);
  }
  EXPECT_EQ(ReadS3mMemory(song.get(), f.data(), f.size(), LoadFlagAll), 0);
  EXPECT_EQ(ReadS3mFile(song.get(), "/nonexistent/file.s3m", LoadFlagAll), 1);
}

}  // namespace
