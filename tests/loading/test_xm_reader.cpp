// The XM reader on tiny modules written by the test: the volume column
// and effect table, key offs, the song loop, instruments with envelopes and
// key maps, delta-coded samples and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LoaderInfo.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "loading/xm/XmReader.h"
#include "support/ReaderLoad.h"
#include "support/TrackerEvents.h"
#include "tests/loading/XmFixture.h"

namespace {

using tolvtest::EventsAt;
using Texts = std::vector<std::string>;

using xmtest::Cell;
using xmtest::XmInstrumentSpec;
using xmtest::XmSampleSpec;
using xmtest::XmWriter;

// Builds the module bytes and hands them to tolvtest::LoadBytes together with `expect`, which
// defaults to 0. In the Refusals test, ReadXmMemory returns 0 for an accepted module and 1 for a
// refused one.
std::unique_ptr<CSong> Load(const XmWriter& w, int expect = 0) {
  return tolvtest::LoadBytes(ReadXmMemory, w.Build(), expect);
}

// Effect numbers of the letters.
constexpr int G = 16, H = 17, K = 20, P = 25;

// Returns the first segment of the given kind, or nullptr when there is none. When segmentCount is
// 0, the loop never reads `segments`, so a null array is fine.
const EnvelopeSegment* FindSegment(const CEnvelope& e, int kind) {
  for (int i = 0; i < e.segmentCount; ++i)
    if (e.segments[i].kind == kind) return &e.segments[i];
  return nullptr;
}

// `at` defaults to tick 6, the start of row 1 at the default six ticks a row. `track` 1 is channel
// 0 and track 0 is the conductor, so global volume and tempo cases set it to 0.
struct Case {
  const char* what;
  std::vector<Cell> cells;
  Texts events;  // channel 0 (or the conductor) at `at`
  int64_t at = 6;
  int track = 1;
};

TEST(XmReader, VolumeColumnAndEffectTable) {
  // Row 0 of every case plays note 60 (49 + 11) so that "last note" exists.
  const Cell n60{0, 0, 49};
  // Volumes scale by four and 64 caps at 255: volume-column 0x20 (16) gives 64, C30 (48) gives
  // 192, and G20 (32) gives 128. Note bytes are 11 below the engine's notes, so 50 slides to 61.
  // 8xx pans to xx minus 128, so 880 gives Pan 0. In 904, the offset 4 counts 256-frame steps,
  // giving 1024. Per-tick slides are looked up at a later tick of row 1, and EC2 and ED3 act at
  // ticks 6 + 2 and 6 + 3.
  const std::vector<Case> cases = {
      {"vol 0x50", {n60, {1, 0, 0, 0, 0x50}}, {"SetVolume 255"}},
      {"vol 0x30", {n60, {1, 0, 0, 0, 0x30}}, {"SetVolume 128"}},
      {"C30 with vol 0x20", {n60, {1, 0, 0, 0, 0x20, 0xC, 0x30}}, {"SetVolume 64"}},
      {"C30", {n60, {1, 0, 0, 0, 0, 0xC, 0x30}}, {"SetVolume 192"}},
      {"vol 0x62 each tick", {n60, {1, 0, 0, 0, 0x62}}, {"SlideVolume -8"}, 11},
      {"vol 0x72 each tick", {n60, {1, 0, 0, 0, 0x72}}, {"SlideVolume 8"}, 9},
      {"vol 0x83 once", {n60, {1, 0, 0, 0, 0x83}}, {"SlideVolume -12"}},
      {"vol 0x93 once", {n60, {1, 0, 0, 0, 0x93}}, {"SlideVolume 12"}},
      {"vol 0x80 repeats", {n60, {1, 0, 0, 0, 0x83}, {2, 0, 0, 0, 0x80}}, {"SlideVolume -12"}, 12},
      {"vol 0xA5 vibrato", {n60, {1, 0, 0, 0, 0xA5}}, {}},
      {"vol 0xC8", {n60, {1, 0, 0, 0, 0xC8}}, {"Pan 8"}},
      {"vol 0xD3", {n60, {1, 0, 0, 0, 0xD3}}, {"SlidePan -3"}},
      {"vol 0xE3", {n60, {1, 0, 0, 0, 0xE3}}, {"SlidePan 3"}},
      {"vol 0xF0 slides", {n60, {1, 0, 50, 0, 0xF0}}, {"Sel 60 SlideNote 61"}},
      {"880", {n60, {1, 0, 0, 0, 0, 8, 0x80}}, {"Pan 0"}},
      {"800", {n60, {1, 0, 0, 0, 0, 8, 0x00}}, {"Pan -128"}},
      {"K00", {n60, {1, 0, 0, 0, 0, K, 0}}, {"Sel 60 KeyOff"}},
      {"note 97", {n60, {1, 0, 97}}, {"Sel 60 KeyOff"}},
      {"instrument", {{1, 0, 0, 1}}, {"Instrument 0"}},
      {"3xx", {n60, {1, 0, 51, 0, 0, 3, 0x10}}, {"Sel 60 SlideNote 62"}},
      {"904", {n60, {1, 0, 49, 0, 0, 9, 0x04}}, {"Note 60", "Sel 60 SampleOffset 1024"}},
      {"104", {n60, {1, 0, 0, 0, 0, 1, 0x04}}, {"Sel 60 SlidePitchB 4"}},
      {"204", {n60, {1, 0, 0, 0, 0, 2, 0x04}}, {"Sel 60 SlidePitchB -4"}},
      {"A20 each tick", {n60, {1, 0, 0, 0, 0, 0xA, 0x20}}, {"SlideVolume 8"}, 10},
      {"A02 each tick", {n60, {1, 0, 0, 0, 0, 0xA, 0x02}}, {"SlideVolume -8"}, 10},
      {"P30 each tick", {n60, {1, 0, 0, 0, 0, P, 0x30}}, {"SlidePan 3"}, 11},
      {"EC2 cuts at 2", {n60, {1, 0, 0, 0, 0, 0xE, 0xC2}}, {"NoteCut"}, 8},
      {"ED3 delays", {n60, {1, 0, 49, 0, 0, 0xE, 0xD3}}, {"Note 60"}, 9},
      {"G20 global volume", {{1, 0, 0, 0, 0, G, 0x20}}, {"SetVolume 128"}, 6, 0},
      {"H10 global slide", {{1, 0, 0, 0, 0, H, 0x10}}, {"SlideVolume 4"}, 11, 0},
      {"F21 tempo", {{1, 0, 0, 0, 0, 0xF, 0x21}}, {"Tempo 33", "EnvelopeTempo 33"}, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XmWriter w;
    // Only pattern 0's cells change. Rows, orders, speed and instruments keep the writer's
    // defaults.
    w.patterns[0] = c.cells;
    auto song = Load(w);
    auto events = tolvtest::ListTrack(*song, c.track);
    // On failure, the whole track is described so the stream the reader wrote can be seen.
    EXPECT_EQ(EventsAt(events, c.at), c.events) << tolvtest::Describe(events);
  }
}

TEST(XmReader, SpeedsAndPatternBreak) {
  XmWriter w;
  // F1F: 31 ticks per row; F20: 32. D16 ends pattern 0 after row 2 and
  // starts the next order at row 16.
  w.orders = {0, 1};
  w.rows = {64, 32};
  w.patterns = {{{0, 0, 0, 0, 0, 0xF, 0x1F}, {1, 0, 0, 0, 0, 0xF, 0x20}, {2, 1, 0, 0, 0, 0xD, 0x16}},
                {{16, 0, 0, 0, 0, 8, 0x80}}};
  auto song = Load(w);
  auto ch0 = tolvtest::ListTrack(*song, 1);
  // Rows 0, 1, 2 take 31 + 32 + 32 ticks; row 16 of pattern 1 starts next.
  EXPECT_EQ(EventsAt(ch0, 95), Texts{"Pan 0"}) << tolvtest::Describe(ch0);
  // Pattern 1 has 32 rows, so 16 rows remain from row 16, still at 32 ticks each: 95 + 512 = 607.
  EXPECT_EQ(song->songLength, 31 + 32 + 32 + 16 * 32);
}

TEST(XmReader, RestartPosition) {
  for (int restart : {0, 1, 2}) {
    SCOPED_TRACE(restart);
    XmWriter w;
    // Two orders of the default 64-row pattern. Restart 2 equals the order count, so no loop is
    // written.
    w.orders = {0, 0};
    w.restart = restart;
    auto song = Load(w);
    auto ch0 = tolvtest::ListTrack(*song, 1);
    int starts = 0, ends = 0;
    for (const auto& e : ch0) {
      starts += e.text == "LoopStart";
      ends += e.text == "LoopEnd";
    }
    // A restart at or beyond the song length plays it once.
    EXPECT_EQ(starts, restart < 2 ? 1 : 0);
    EXPECT_EQ(ends, restart < 2 ? 1 : 0);
    if (restart == 1) {
      // Restart 1 puts the loop start after the first order's 64 rows of 6 ticks, at tick 384.
      EXPECT_EQ(EventsAt(ch0, 64 * 6), Texts{"LoopStart"});
    }
  }
}

TEST(XmReader, OrdersBeyondTheStoredPatternsPlayEmptyPatterns) {
  XmWriter w;
  // Pattern 5 is never stored, yet order 1 still lasts a full 64 rows: 2 × 64 × 6 = 768 ticks.
  w.orders = {0, 5};
  auto song = Load(w);
  EXPECT_EQ(song->songLength, 128 * 6);
}

TEST(XmReader, HeaderSpeedZeroIsOne) {
  XmWriter w;
  w.speed = 0;
  // A speed of 0 plays as 1, so the 64 rows last 64 ticks.
  EXPECT_EQ(Load(w)->songLength, 64);
}

TEST(XmReader, Refusals) {
  std::vector<uint8_t> f = XmWriter{}.Build();
  auto song = std::make_unique<CSong>();
  // Overwrites bytes of a copy of the valid module in place without growing it, so `at` plus the
  // patch length must lie inside f.
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> m = f;
    std::copy(bytes.begin(), bytes.end(), m.begin() + at);
    return m;
  };
  struct Bad {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The channel count must lie between 1 and 64, and a pattern's row count between 1 and 256. The
  // little-endian bytes {1, 1} give 257.
  const std::vector<Bad> bad = {
      {"short header", std::vector<uint8_t>(f.begin(), f.begin() + 300)},
      {"magic", with(0, {'X'})},
      {"version", with(58, {0x03, 0x01})},
      {"no channels", with(68, {0, 0})},
      {"65 channels", with(68, {65, 0})},
      {"pattern of 0 rows", with(336 + 5, {0, 0})},
      {"pattern of 257 rows", with(336 + 5, {1, 1})},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    EXPECT_EQ(ReadXmMemory(song.get(), b.bytes.data(), b.bytes.size(), LoadFlagAll), 1);
  }
  // The same song object loads the untouched module, so each refusal above comes from its single
  // changed field.
  EXPECT_EQ(ReadXmMemory(song.get(), f.data(), f.size(), LoadFlagAll), 0);
}

TEST(XmReader, InstrumentsEnvelopesAndKeyMaps) {
  XmWriter w;
  XmInstrumentSpec a;
  a.samples.resize(2);
  a.samples[0].deltas = {10, 1, 1, 0xFE};  // 10, 11, 12, 10
  a.samples[0].volume = 62;
  a.samples[0].relativeNote = 12;
  a.samples[0].fineTune = -16;
  a.samples[0].pan = 128;
  // 16-bit deltas are little-endian words: 0x1000 = 4096, + 0x0100 = 4352, + (-1) = 4351.
  a.samples[1].deltas = {0x00, 0x10, 0x00, 0x01, 0xFF, 0xFF};  // 16-bit: 4096, 4352, 4351
  a.samples[1].type = 0x10 | 1;
  a.samples[1].loopStart = 2;
  a.samples[1].loopLength = 4;
  a.samples[1].volume = 63;
  a.samples[1].pan = 0;
  for (int k = 0; k < 96; ++k) a.map[k] = k < 48 ? 0 : 1;
  a.map[90] = 7;  // names a sample the instrument lacks
  a.volumePoints = {{0, 64}, {10, 32}, {20, 0}};
  a.volumeType = 1 | 2 | 4;
  a.volumeSustain = 1;
  a.volumeLoopStart = 0;
  a.volumeLoopEnd = 2;
  a.panPoints = {{0, 0}, {5, 32}};
  a.panType = 1;
  a.fadeout = 300;
  XmInstrumentSpec empty;  // no samples: silent
  XmInstrumentSpec b;
  b.samples.resize(1);
  b.samples[0].deltas = {0x80, 0x00};
  b.volumePoints = {{0, 64}, {1, 64}, {2, 64}};
  b.volumeCount = 30;  // more than 12 points: cut to 12
  b.volumeType = 1 | 2;
  b.volumeSustain = 40;  // names no point: no sustain
  w.instruments = {a, empty, b};
  auto song = Load(w);

  CSample* s0 = song->GetSample(0);
  EXPECT_EQ(s0->length, 4);
  EXPECT_EQ(s0->data[0], 0x80 + 10);  // signed 10, stored unsigned
  EXPECT_EQ(s0->data[3], 0x80 + 10);
  // The sample volume 62 is scaled by four, giving 248.
  EXPECT_EQ(s0->channelVolume, 248);
  EXPECT_EQ(s0->baseNote, 36);
  // A sample pan byte of 128 means no default pan, while 0 becomes -128 in sample 1.
  EXPECT_EQ(s0->defaultPan, SampleNoPan);
  EXPECT_EQ(s0->pitchMode, PitchLinear);
  // 300 × 65536 / 32768 = 600.
  EXPECT_EQ(s0->releaseRate, 600);  // fadeout/32768 of 0x10000 a tick
  EXPECT_EQ(s0->VolumeEnvelope().enabled, 1);
  EXPECT_EQ(s0->VolumeEnvelope().points[1].position, 10);
  // Envelope values are scaled by four: 32 becomes 128.
  EXPECT_EQ(s0->VolumeEnvelope().points[1].value, 128);
  const EnvelopeSegment* sustain = FindSegment(s0->VolumeEnvelope(), EnvSegSustain);
  const EnvelopeSegment* loop = FindSegment(s0->VolumeEnvelope(), EnvSegLoop);
  ASSERT_TRUE(sustain && loop);
  EXPECT_EQ(sustain->start, 10);
  // An XM envelope loop runs forward.
  EXPECT_EQ(loop->start, 0);
  // Loop and sustain point indices become tick positions: point 1 sits at 10 and point 2 at 20.
  EXPECT_EQ(loop->end, 20);
  // Pan envelope values become (value − 32) × 4, so 0 maps to -128 and 32 to 0.
  EXPECT_EQ(s0->PanEnvelope().points[0].value, -128);
  EXPECT_EQ(s0->PanEnvelope().points[1].value, 0);

  CSample* s1 = song->GetSample(1);
  EXPECT_EQ(s1->bytesPerSample, 2);
  EXPECT_EQ(s1->length, 3);
  const int16_t* words = reinterpret_cast<const int16_t*>(s1->data);
  EXPECT_EQ(words[0], 4096);
  EXPECT_EQ(words[1], 4352);
  EXPECT_EQ(words[2], 4351);
  // The loop start and length are stored in bytes and become frames of two bytes: 2/2 = 1, and (2
  // + 4)/2 = 3.
  EXPECT_EQ(s1->loopStart, 1);
  EXPECT_EQ(s1->loopEnd, 3);
  EXPECT_EQ(s1->loopMode, LoopForward);
  EXPECT_EQ(s1->channelVolume, 255);
  EXPECT_EQ(s1->defaultPan, -128);

  CInstrument* ia = song->GetInstrument(0, 0, 0);
  // Keys sit 12 above the map index: key 22 reads map[10], key 72 reads map[60], and key 102 reads
  // map[90], which names the absent sample 7.
  EXPECT_EQ(ia->GetSampleForKey(12 + 10), s0);
  EXPECT_EQ(ia->GetSampleForKey(12 + 60), s1);
  EXPECT_EQ(ia->GetSampleForKey(12 + 90), nullptr);
  // The instrument without samples plays nothing; the next one's sample
  // keeps its own index.
  EXPECT_EQ(song->GetInstrument(1, 0, 0)->GetSampleForKey(60), nullptr);
  CSample* s2 = song->GetSample(2);
  EXPECT_EQ(song->GetInstrument(2, 0, 0)->GetSampleForKey(60), s2);
  // The declared count of 30 is cut to 12 points, and the unused points still count.
  EXPECT_EQ(s2->VolumeEnvelope().pointCount, 12);
  // Sustain 40 names no point, so no sustain segment is built.
  EXPECT_EQ(s2->VolumeEnvelope().segments == nullptr || s2->VolumeEnvelope().segmentCount == 0, true);
}

TEST(XmReader, PeriodTableAndLoopChecks) {
  XmWriter w;
  // With flags 0 the module uses the period table, so the sample's pitch mode is the fine period
  // one.
  w.flags = 0;
  XmInstrumentSpec a;
  a.samples.resize(1);
  a.samples[0].deltas.assign(16, 1);
  a.samples[0].type = 2;  // ping-pong
  a.samples[0].loopStart = 4;
  // 4 + 100 passes the 16 frames of this 8-bit sample, so the loop check fails and the sample has
  // no loop.
  a.samples[0].loopLength = 100;  // beyond the sample: plays once
  w.instruments = {a};
  auto song = Load(w);
  CSample* s = song->GetSample(0);
  EXPECT_EQ(s->pitchMode, PitchFinePeriod);
  EXPECT_EQ(s->loopMode, LoopNone);
  // 4 + 8 = 12 fits within 16, so the ping-pong loop is kept. The same writer is rebuilt with the
  // changed spec.
  a.samples[0].loopLength = 8;
  w.instruments = {a};
  song = Load(w);
  EXPECT_EQ(song->GetSample(0)->loopMode, LoopPingPong);
}

}  // namespace
