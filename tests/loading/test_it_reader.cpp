// The IT reader on tiny modules written by the test: the volume column and
// effect table, speed and tempo from the next row, row delays, new-note
// actions, both instrument records, shared samples, compressed samples and
// refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LoaderInfo.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "loading/it/ItReader.h"
#include "support/ReaderLoad.h"
#include "support/TrackerEvents.h"
#include "tests/loading/ItFixture.h"

namespace {

using tolvtest::EventsAt;
using Texts = std::vector<std::string>;

using ittest::Cell;
using ittest::Fx;
using ittest::ItEnvelopeSpec;
using ittest::ItInstrumentSpec;
using ittest::ItSampleSpec;
using ittest::ItWriter;

// Builds the writer's bytes and loads them through ReadItMemory by way of LoadBytes, passing
// `expect` on; most tests leave it at 0.
std::unique_ptr<CSong> Load(const ItWriter& w, int expect = 0) {
  return tolvtest::LoadBytes(ReadItMemory, w.Build(), expect);
}

// One row of the effect table: `cells` replace pattern 0, and `events` must be exactly what track
// `track` holds at tick `at`. The default tick 6 is row 1 at speed 6. Track 1 is channel 0's
// track; the global effects V, W and T are read from track 0.
struct Case {
  const char* what;
  std::vector<Cell> cells;
  Texts events;
  int64_t at = 6;
  int track = 1;
};

TEST(ItReader, VolumeColumnAndEffectTable) {
  // Note 60 on row 0 of channel 0, so that "Sel 60" in the expected events names it.
  const Cell c5{0, 0, 60};
  // Ticks other than 6 pick a later tick of a row. "vol 65 repeats" checks tick 12, row 2. D30 and
  // D03 check tick 11, the last tick of row 1. SC2 checks tick 8 (6 + 2) and SD3 tick 9 (6 + 3).
  // The T cases check tick 12 because tempo acts on the next row. 0x96 is 150; T01 and T12 move
  // 125 by 1 and 2 on each of the 5 later ticks, giving 120 and 135.
  const std::vector<Case> cases = {
      {"vol 64", {c5, {1, 0, -1, 0, 64}}, {"Sel 60 SetVolume 255"}},
      {"vol 0", {c5, {1, 0, -1, 0, 0}}, {"Sel 60 SetVolume 0"}},
      {"vol 67", {c5, {1, 0, -1, 0, 67}}, {"Sel 60 SlideVolume 8"}},
      {"vol 65 repeats", {c5, {1, 0, -1, 0, 67}, {2, 0, -1, 0, 65}}, {"Sel 60 SlideVolume 8"}, 12},
      {"vol 77", {c5, {1, 0, -1, 0, 77}}, {"Sel 60 SlideVolume -8"}},
      {"vol 87", {c5, {1, 0, -1, 0, 87}}, {"Sel 60 SlideVolume 48"}},
      {"vol 97", {c5, {1, 0, -1, 0, 97}}, {"Sel 60 SlideVolume -48"}},
      {"vol 107", {c5, {1, 0, -1, 0, 107}}, {"SlidePitchW -12"}},
      {"vol 117", {c5, {1, 0, -1, 0, 117}}, {"SlidePitchW 12"}},
      {"vol 128", {c5, {1, 0, -1, 0, 128}}, {"Sel 60 Pan -128"}},
      {"vol 160", {c5, {1, 0, -1, 0, 160}}, {"Sel 60 Pan 0"}},
      {"vol 192", {c5, {1, 0, -1, 0, 192}}, {"Sel 60 Pan 127"}},
      {"vol 195 portamento", {c5, {1, 0, 62, 0, 195}}, {"First SlideNote 62"}},
      {"vol 205 vibrato", {c5, {1, 0, -1, 0, 205}}, {}},
      {"D30 each tick", {c5, {1, 0, -1, 0, -1, Fx('D'), 0x30}}, {"Sel 60 SlideVolume 12"}, 11},
      {"D03 each tick", {c5, {1, 0, -1, 0, -1, Fx('D'), 0x03}}, {"Sel 60 SlideVolume -12"}, 11},
      {"D3F fine up", {c5, {1, 0, -1, 0, -1, Fx('D'), 0x3F}}, {"Sel 60 SlideVolume 12"}},
      {"DF3 fine down", {c5, {1, 0, -1, 0, -1, Fx('D'), 0xF3}}, {"Sel 60 SlideVolume -12"}},
      {"D33 nothing", {c5, {1, 0, -1, 0, -1, Fx('D'), 0x33}}, {}},
      {"E10", {c5, {1, 0, -1, 0, -1, Fx('E'), 0x10}}, {"SlidePitchW -16"}},
      {"EE2", {c5, {1, 0, -1, 0, -1, Fx('E'), 0xE2}}, {"SlidePitchW -8"}},
      {"FF2", {c5, {1, 0, -1, 0, -1, Fx('F'), 0xF2}}, {"SlidePitchW 32"}},
      {"G", {c5, {1, 0, 64, 0, -1, Fx('G'), 0x10}}, {"First SlideNote 64"}},
      {"M20", {c5, {1, 0, -1, 0, -1, Fx('M'), 0x20}}, {"SetVolume 128"}},
      {"N20", {c5, {1, 0, -1, 0, -1, Fx('N'), 0x20}}, {"SlideVolume 12"}},
      {"N02", {c5, {1, 0, -1, 0, -1, Fx('N'), 0x02}}, {"SlideVolume -12"}},
      {"O02", {c5, {1, 0, -1, 0, -1, Fx('O'), 0x02}}, {"Sel 60 SampleOffset 512"}},
      {"P20", {c5, {1, 0, -1, 0, -1, Fx('P'), 0x20}}, {"Sel 60 SlidePan -48"}},
      {"P02", {c5, {1, 0, -1, 0, -1, Fx('P'), 0x02}}, {"Sel 60 SlidePan 48"}},
      {"S70 cuts every voice", {c5, {1, 0, -1, 0, -1, Fx('S'), 0x70}}, {"NoteCut"}},
      {"S71 keys every voice off", {c5, {1, 0, -1, 0, -1, Fx('S'), 0x71}}, {"KeyOff"}},
      {"S70 before the cell's note",
       {c5, {1, 0, 62, 0, -1, Fx('S'), 0x70}},
       {"NoteCut", "NoteCut", "Note 62"}},
      {"S8F", {c5, {1, 0, -1, 0, -1, Fx('S'), 0x8F}}, {"Sel 60 Pan 127"}},
      {"SC2", {c5, {1, 0, -1, 0, -1, Fx('S'), 0xC2}}, {"NoteCut"}, 8},
      {"SD3", {c5, {1, 0, 62, 0, -1, Fx('S'), 0xD3}}, {"NoteCut", "Note 62"}, 9},
      {"X80", {c5, {1, 0, -1, 0, -1, Fx('X'), 0x80}}, {"Sel 60 Pan 0"}},
      {"note off", {c5, {1, 0, 255}}, {"KeyOff"}},
      {"note cut", {c5, {1, 0, 254}}, {"NoteCut"}},
      {"V40", {{1, 0, -1, 0, -1, Fx('V'), 0x40}}, {"SetVolume 128"}, 6, 0},
      {"W20", {{1, 0, -1, 0, -1, Fx('W'), 0x20}}, {"SlideVolume 12"}, 6, 0},
      {"WF2", {{1, 0, -1, 0, -1, Fx('W'), 0xF2}}, {"SlideVolume -2"}, 6, 0},
      {"T96 acts on the next row",
       {{1, 0, -1, 0, -1, Fx('T'), 0x96}},
       {"Tempo 150", "EnvelopeTempo 150"},
       12,
       0},
      {"T01 slides down", {{1, 0, -1, 0, -1, Fx('T'), 0x01}}, {"Tempo 120", "EnvelopeTempo 120"}, 12, 0},
      {"T12 slides up", {{1, 0, -1, 0, -1, Fx('T'), 0x12}}, {"Tempo 135", "EnvelopeTempo 135"}, 12, 0},
  };
  // Each case gets a fresh writer. A failure prints the whole track through Describe.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItWriter w;
    w.patterns[0] = c.cells;
    auto song = Load(w);
    auto events = tolvtest::ListTrack(*song, c.track);
    EXPECT_EQ(EventsAt(events, c.at), c.events) << tolvtest::Describe(events);
  }
}

TEST(ItReader, SpeedFromTheNextRowAndRowDelay) {
  ItWriter w;
  // A03 on row 1: rows from row 2 on take 3 ticks. SE2 on row 3 makes the
  // row last 3 + 2 x 3 ticks on every track.
  w.patterns[0] = {
      {1, 0, -1, 0, -1, Fx('A'), 3}, {3, 1, -1, 0, -1, Fx('S'), 0xE2}, {4, 0, -1, 0, -1, Fx('X'), 0x80}};
  auto song = Load(w);
  // Rows 0 and 1 at speed 6 take 12 ticks, rows 2 to 63 take 62 x 3, and SE2 adds 2 x 3: 12 + 186
  // + 6 = 204.
  EXPECT_EQ(song->songLength, 2 * 6 + 62 * 3 + 6);
  auto ch0 = tolvtest::ListTrack(*song, 1);
  // Row 4 starts at 12 + 3 (row 2) + 9 (row 3). SE2 sits on channel 1, yet it shifts channel 0's
  // X80 too.
  EXPECT_EQ(EventsAt(ch0, 12 + 3 + 9), Texts{"Pan 0"}) << tolvtest::Describe(ch0);
}

TEST(ItReader, PatternBreakAndLoop) {
  ItWriter w;
  // C10 on order 0's first row: order 1 starts at row 16. B00 on order 1's
  // row 20 loops to the first order.
  w.orders = {0, 1, 255};
  w.rows = {64, 64};
  w.patterns = {{{0, 0, -1, 0, -1, Fx('C'), 0x10}},
                {{16, 0, -1, 0, -1, Fx('X'), 0x80}, {20, 0, -1, 0, -1, Fx('B'), 0}}};
  auto song = Load(w);
  auto ch0 = tolvtest::ListTrack(*song, 1);
  EXPECT_EQ(EventsAt(ch0, 6), Texts{"Pan 0"}) << tolvtest::Describe(ch0);
  EXPECT_EQ(EventsAt(ch0, 0), Texts{"LoopStart"});
  // Order 0 plays one row of 6 ticks. Order 1 then plays rows 16 to 20, 5 rows of 6, before B00
  // loops. LoopStart at tick 0 marks where the loop returns.
  EXPECT_EQ(song->songLength, 6 + 5 * 6);
}

TEST(ItReader, OrderListSkipsAndEnds) {
  ItWriter w;
  w.orders = {0, 254, 0, 255, 0};
  // 254 is skipped and 255 ends the list, so pattern 0 plays twice: 2 x 64 rows x 6 ticks.
  auto song = Load(w);
  EXPECT_EQ(song->songLength, 2 * 64 * 6);
  // Channels are counted up to the highest enabled one.
  EXPECT_EQ(song->channelCount, 4);
}

// An instrument that maps every key to `sample`, with new-note action `nna`.
ItInstrumentSpec Instrument(int sample, int nna) {
  ItInstrumentSpec ins;
  ins.MapAll(sample);
  ins.nna = nna;
  return ins;
}

TEST(ItReader, NewNoteActions) {
  struct NnaCase {
    int nna;
    Texts events;  // at the second note
  };
  // At the second note (tick 6): action 0 cuts the old voice, 2 keys it off, 3 releases it, and 1
  // leaves it playing.
  const std::vector<NnaCase> cases = {
      {0, {"NoteCut", "Note 62"}},
      {1, {"Note 62"}},
      {2, {"KeyOff", "Note 62"}},
      {3, {"Release", "Note 62"}},
  };
  for (const NnaCase& c : cases) {
    SCOPED_TRACE(c.nna);
    ItWriter w;
    w.instrumentMode = true;
    // The sample's contents do not matter: only the events are checked.
    w.samples = {{std::vector<uint8_t>(16, 0)}};
    w.instruments = {Instrument(1, c.nna)};
    w.patterns[0] = {{0, 0, 60, 1}, {1, 0, 62}};
    auto song = Load(w);
    auto ch0 = tolvtest::ListTrack(*song, 1);
    EXPECT_EQ(EventsAt(ch0, 6), c.events) << tolvtest::Describe(ch0);
    Texts first = EventsAt(ch0, 0);
    // Actions 1 to 3 let the old notes sound on: 16 voices.
    const bool poly = c.nna >= 1 && c.nna <= 3;
    const bool hasPoly = std::find(first.begin(), first.end(), "Polyphony 16") != first.end();
    EXPECT_EQ(hasPoly, poly) << tolvtest::Describe(ch0);
  }
}

// Both instruments map file sample 1. Because the slots carry envelopes, b gets its own copy at
// slot 2.
TEST(ItReader, InstrumentsShareSamplesThroughCopies) {
  ItWriter w;
  w.instrumentMode = true;
  ItSampleSpec s;
  s.data = {1, 2, 3, 4};
  s.globalVolume = 64;
  w.samples = {s, s};
  ItInstrumentSpec a = Instrument(1, 0), b = Instrument(1, 0);
  a.globalVolume = 64;
  a.volume.flags = 1;
  a.volume.nodes = {{64, 0}, {32, 10}};
  b.volume.flags = 1;
  b.volume.nodes = {{16, 0}, {0, 5}};
  b.pan.flags = 1;
  b.pan.nodes = {{-32, 0}, {32, 4}};  // signed: left stays left
  b.defaultPan = 0;
  // Keys 100..119 of b name sample 9, which the file lacks; keys 0..9 none.
  for (int k = 100; k < 120; ++k) b.table[2 * k + 1] = 9;
  for (int k = 0; k < 10; ++k) b.table[2 * k + 1] = 0;
  b.table[2 * 60] = 72;  // key 60 plays at the step of key 72
  w.instruments = {a, b};
  auto song = Load(w);

  CInstrument* ia = song->GetInstrument(0, 0, 0);
  CInstrument* ib = song->GetInstrument(1, 0, 0);
  CSample* sa = ia->GetSampleForKey(60);
  CSample* sb = ib->GetSampleForKey(60);
  ASSERT_TRUE(sa && sb);
  // The second instrument gets a copy after the file's two samples.
  EXPECT_EQ(sa, song->GetSample(0));
  EXPECT_EQ(sb, song->GetSample(2));
  EXPECT_EQ(sb->length, 4);
  // Each 8-bit byte is stored as 0x80 plus the file's byte: raw 3 becomes 0x83.
  EXPECT_EQ(sb->data[2], 0x80 + 3);
  EXPECT_EQ(ib->keys[60].key, 72);
  EXPECT_EQ(ib->GetSampleForKey(110), nullptr);
  EXPECT_EQ(ib->GetSampleForKey(5), nullptr);
  // Each slot carries its instrument's envelopes.
  EXPECT_EQ(sa->VolumeEnvelope().points[0].value, 255);
  EXPECT_EQ(sa->VolumeEnvelope().points[1].value, 127);
  EXPECT_EQ(sb->VolumeEnvelope().points[0].value, 63);
  EXPECT_EQ(sb->PanEnvelope().enabled, 1);
  EXPECT_EQ(sb->PanEnvelope().points[0].value, -64);
  EXPECT_EQ(sb->PanEnvelope().points[1].value, 64);
  EXPECT_EQ(sb->defaultPan, -128);
  // Volume: sample 64 x instrument 64 of 128 -> 127; 64 x 128 -> 255.
  EXPECT_EQ(sa->volume, 127);
  EXPECT_EQ(sb->volume, 255);
}

// In the record of cmwt 0x100, the volume envelope and its one-node sustain survive, but the pan
// envelope is dropped.
TEST(ItReader, OldInstrumentRecordKeepsOnlyItsVolumeEnvelope) {
  ItWriter w;
  w.instrumentMode = true;
  w.cmwt = 0x100;
  w.samples = {{std::vector<uint8_t>(8, 0)}};
  ItInstrumentSpec a = Instrument(1, 2);
  a.volume.flags = 1 | 4;
  a.volume.nodes = {{64, 0}, {32, 8}, {0, 16}};
  a.volume.sustainBegin = a.volume.sustainEnd = 1;
  a.pan.flags = 1;
  a.pan.nodes = {{10, 0}, {20, 4}};
  w.instruments = {a};
  auto song = Load(w);
  CSample* s = song->GetSample(0);
  EXPECT_EQ(s->VolumeEnvelope().enabled, 1);
  EXPECT_EQ(s->VolumeEnvelope().pointCount, 3);
  EXPECT_EQ(s->VolumeEnvelope().points[1].position, 8);
  EXPECT_EQ(s->VolumeEnvelope().points[1].value, 127);
  ASSERT_GE(s->VolumeEnvelope().segmentCount, 1);
  // Sustain begin and end are both node 1, and that single node becomes the first segment, of kind
  // EnvSegSustain.
  EXPECT_EQ(s->VolumeEnvelope().segments[0].kind, EnvSegSustain);
  EXPECT_EQ(s->PanEnvelope().enabled, 0);
  EXPECT_EQ(s->volume, 255);  // global volume 128 in the old form
}

// 25 nodes are written, with an invalid loop index and a backwards sustain. Neither may become a
// segment, so the segment count is 0.
TEST(ItReader, EnvelopeCountsAndIndexesAreChecked) {
  ItWriter w;
  w.instrumentMode = true;
  w.samples = {{std::vector<uint8_t>(8, 0)}};
  ItInstrumentSpec a = Instrument(1, 0);
  a.volume.flags = 1 | 2 | 4;
  for (int n = 0; n < 25; ++n) a.volume.nodes.push_back({32, n * 2});
  a.volume.loopBegin = 30;  // no such node: no loop
  a.volume.sustainBegin = 5;
  a.volume.sustainEnd = 3;  // backwards: no sustain loop
  w.instruments = {a};
  std::vector<uint8_t> f = w.Build();
  // The count byte says 200 nodes; the block holds 25.
  const size_t insAt = f[194] | f[195] << 8;
  // Byte 0x130 of the instrument record is the volume envelope's flags, and the next byte is its
  // node count.
  f[insAt + 0x130 + 1] = 200;
  auto song = std::make_unique<CSong>();
  ASSERT_EQ(ReadItMemory(song.get(), f.data(), f.size(), LoadFlagAll), 0);
  const CEnvelope& e = song->GetSample(0)->VolumeEnvelope();
  EXPECT_EQ(e.pointCount, 25);
  EXPECT_EQ(e.segmentCount, 0);
}

TEST(ItReader, HeaderSpeedZeroIsOne) {
  ItWriter w;
  w.speed = 0;
  // Speed 0 is read as 1, so 64 rows take 64 ticks.
  EXPECT_EQ(Load(w)->songLength, 64);
}

// Packs 9-bit codes into one compressed block.
std::vector<uint8_t> Block9(const std::vector<int>& codes) {
  // Codes are packed least significant bit first, with 9 bits each, into bytes that are added as
  // they are needed.
  std::vector<uint8_t> body;
  int bits = 0;
  for (int v : codes)
    for (int i = 0; i < 9; ++i, ++bits) {
      if (bits % 8 == 0) body.push_back(0);
      if (v >> i & 1) body.back() |= uint8_t(1 << (bits % 8));
    }
  // The block is prefixed by its body's length as a little-endian 16-bit count. For three codes
  // that is 27 bits, so 4 bytes and the prefix {4, 0}.
  std::vector<uint8_t> out = {uint8_t(body.size()), uint8_t(body.size() >> 8)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST(ItReader, SampleModeData) {
  ItWriter w;
  ItSampleSpec plain;
  plain.data = {0x10, 0x20, 0xF0};
  plain.globalVolume = 32;
  ItSampleSpec delta;
  // Conversion bit 8 makes the bytes deltas: 5, 5 + 1, and 6 + 0xFF (read as -1).
  delta.data = {5, 1, 0xFF};  // byte deltas: 5, 6, 5
  delta.conversion = 1 | 8;
  ItSampleSpec packed;
  packed.flags = 1 | 8;
  packed.data = Block9({1, 1, 1});
  packed.frames = 3;
  ItSampleSpec packed215 = packed;
  packed215.conversion = 1 | 4;  // 2.15 deltas by the conversion bit
  ItSampleSpec stereo;
  stereo.data = {1, 2, 3, 4};
  stereo.flags = 1 | 4;
  ItSampleSpec wide;
  wide.data = {0x00, 0x10, 0x00, 0xF0};
  // Flags 1, 2, 0x10 and 0x40 mean data, 16-bit, loop and ping-pong loop. The bytes form frames
  // 0x1000 and 0xF000.
  wide.flags = 1 | 2 | 0x10 | 0x40;
  wide.loopBegin = 0;
  wide.loopEnd = 2;
  ItSampleSpec cut;
  cut.data = {1, 2};
  cut.frames = 1000;  // more than the file holds: no data
  ItSampleSpec huge = packed;
  huge.frames = 0xFFFFFFF0u;  // bounded by what the bytes can hold
  w.samples = {plain, delta, packed, packed215, stereo, wide, cut, huge};
  auto song = Load(w);
  CSample* s0 = song->GetSample(0);
  EXPECT_EQ(s0->length, 3);
  // 0x10 is stored as 0x80 + 0x10.
  EXPECT_EQ(s0->data[0], 0x90);
  EXPECT_EQ(s0->volume, 127);  // 32 of 64 keeps its half in sample mode
  EXPECT_EQ(s0->baseNote, 48);
  EXPECT_EQ(s0->defaultVolume, 255);
  EXPECT_EQ(song->GetSample(1)->data[2], 0x80 + 5);
  // The codes 1, 1, 1 decode to 1, 2, 3 under the plain decoding. Under the 2.15 decoding, picked
  // by conversion bit 4, they decode to 1, 3, 6.
  EXPECT_EQ(song->GetSample(2)->data[2], 0x80 + 3);
  EXPECT_EQ(song->GetSample(3)->data[2], 0x80 + 6);
  // The stereo flag (4) leaves the sample not ready.
  EXPECT_EQ(song->GetSample(4)->ready, 0);
  CSample* s5 = song->GetSample(5);
  EXPECT_EQ(s5->bytesPerSample, 2);
  EXPECT_EQ(s5->loopMode, LoopPingPong);
  EXPECT_EQ(reinterpret_cast<const int16_t*>(s5->data)[1], int16_t(0xF000));
  EXPECT_EQ(song->GetSample(6)->ready, 0);
  // The frames a compressed sample may claim are bounded by its bytes.
  EXPECT_GT(song->GetSample(7)->length, 3);
  // The sample claims 0xFFFFFFF0 frames, but the length the reader keeps must lie strictly between
  // 3 and 0x8000 + 8000.
  EXPECT_LT(song->GetSample(7)->length, 0x8000 + 8 * 1000);
  // In sample mode, instrument 5 plays sample 5.
  EXPECT_EQ(song->GetInstrument(5, 0, 0)->GetSampleForKey(60), s5);
}

// The header's cmwt 0x215 picks the same second-order decoding as conversion bit 4, so 1, 1, 1
// gives 6 in frame 2.
TEST(ItReader, Cmwt215SelectsTheSecondOrderDecoding) {
  ItWriter w;
  w.cmwt = 0x215;
  ItSampleSpec packed;
  packed.flags = 1 | 8;
  packed.data = Block9({1, 1, 1});
  packed.frames = 3;
  w.samples = {packed};
  auto song = Load(w);
  EXPECT_EQ(song->GetSample(0)->data[2], 0x80 + 6);
}

// Each broken copy must return 1. The intact file then loads into the same CSong, so a refused
// load leaves that object usable.
TEST(ItReader, Refusals) {
  ItWriter good;
  good.instrumentMode = true;
  good.samples = {{std::vector<uint8_t>(4, 0)}};
  good.instruments = {Instrument(1, 0)};
  const std::vector<uint8_t> f = good.Build();
  auto song = std::make_unique<CSong>();
  const size_t insAt = f[194] | f[195] << 8;  // orders 0, 255, then the offset
  struct Bad {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Bad> bad;
  bad.push_back({"short header", std::vector<uint8_t>(f.begin(), f.begin() + 191)});
  bad.push_back({"magic", f});
  bad.back().bytes[0] = 'X';
  bad.push_back({"tables beyond the file", f});
  // The pattern count's low byte becomes 255, which pushes the offset tables past the file's end.
  bad.back().bytes[0x26] = 0xFF;
  bad.push_back({"instrument record cut short", std::vector<uint8_t>(f.begin(), f.begin() + insAt + 300)});
  bad.push_back({"every channel disabled", f});
  // The 64 channel pan bytes at 0x40 all get 0x80, which marks every channel disabled.
  std::memset(&bad.back().bytes[0x40], 0x80, 64);
  bad.push_back({"pattern of 0 rows", f});
  // After the first instrument's and first sample's offsets (4 bytes each) comes the first
  // pattern's offset. The pattern header's bytes 2 and 3 hold its row count.
  const size_t patAt = f[194 + 8] | f[194 + 9] << 8;
  bad.back().bytes[patAt + 2] = 0;
  bad.back().bytes[patAt + 3] = 0;
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    EXPECT_EQ(ReadItMemory(song.get(), b.bytes.data(), b.bytes.size(), LoadFlagAll), 1);
  }
  EXPECT_EQ(ReadItMemory(song.get(), f.data(), f.size(), LoadFlagAll), 0);
  EXPECT_EQ(ReadItFile(song.get(), "/nonexistent/file.it", LoadFlagAll), 1);
}

}  // namespace
