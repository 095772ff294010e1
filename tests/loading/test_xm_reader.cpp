// The XM reader on tiny modules written by the test: the volume column
// and effect table, key offs, the song loop, instruments with envelopes and
// key maps, delta-coded samples and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CInstrument.h"
#include "CSample.h"
#include "CSong.h"
#include "LoaderInfo.h"
#include "loading/xm/XmReader.h"
#include "support/ReaderLoad.h"
#include "support/TrackerEvents.h"

namespace {

using tolvtest::EventsAt;
using Texts = std::vector<std::string>;

struct Cell {
  int row, channel;
  int note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

struct XmSampleSpec {
  std::vector<uint8_t> deltas;  // stored bytes (delta-coded)
  uint32_t loopStart = 0, loopLength = 0;
  int volume = 64, fineTune = 0, type = 0, pan = 128, relativeNote = 0;
};

struct XmInstrumentSpec {
  std::vector<XmSampleSpec> samples;
  uint8_t map[96] = {};
  std::vector<std::pair<int, int>> volumePoints, panPoints;
  int volumeCount = -1;  // -1: the number of points
  int volumeType = 0, panType = 0, volumeSustain = 0, volumeLoopStart = 0, volumeLoopEnd = 0;
  int fadeout = 0;
};

struct XmWriter {
  int channels = 2, speed = 6, tempo = 125, restart = 0, flags = 1;
  std::vector<uint8_t> orders = {0};
  std::vector<int> rows = {64};
  std::vector<std::vector<Cell>> patterns = {{}};
  std::vector<XmInstrumentSpec> instruments;
  int patternCountOverride = -1;

  static void Put16(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    f[at] = uint8_t(v);
    f[at + 1] = uint8_t(v >> 8);
  }
  static void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    Put16(f, at, v & 0xFFFF);
    Put16(f, at + 2, v >> 16);
  }

  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> f(336, 0);
    std::memcpy(f.data(), "Extended Module: tiny", 21);
    Put16(f, 58, 0x104);
    Put32(f, 60, 276);
    Put16(f, 64, uint32_t(orders.size()));
    Put16(f, 66, uint32_t(restart));
    Put16(f, 68, uint32_t(channels));
    Put16(f, 70, uint32_t(patternCountOverride >= 0 ? patternCountOverride : patterns.size()));
    Put16(f, 72, uint32_t(instruments.size()));
    Put16(f, 74, uint32_t(flags));
    Put16(f, 76, uint32_t(speed));
    Put16(f, 78, uint32_t(tempo));
    std::copy(orders.begin(), orders.end(), f.begin() + 80);
    for (size_t j = 0; j < patterns.size(); ++j) {
      std::vector<uint8_t> packed;
      for (int row = 0; row < rows[j]; ++row)
        for (int ch = 0; ch < channels; ++ch) {
          const Cell* c = nullptr;
          for (const Cell& x : patterns[j])
            if (x.row == row && x.channel == ch) c = &x;
          if (!c) {
            packed.push_back(0x80);
            continue;
          }
          // Flag-byte cells, except a note-led five-byte cell when all are set.
          const int v[5] = {c->note, c->instrument, c->volume, c->effect, c->param};
          uint8_t flag = 0x80;
          for (int i = 0; i < 5; ++i)
            if (v[i]) flag |= uint8_t(1 << i);
          if (flag == 0x9F) {
            for (int i = 0; i < 5; ++i) packed.push_back(uint8_t(v[i]));
          } else {
            packed.push_back(flag);
            for (int i = 0; i < 5; ++i)
              if (v[i]) packed.push_back(uint8_t(v[i]));
          }
        }
      const size_t at = f.size();
      f.resize(at + 9);
      Put32(f, at, 9);
      Put16(f, at + 5, uint32_t(rows[j]));
      Put16(f, at + 7, uint32_t(packed.size()));
      f.insert(f.end(), packed.begin(), packed.end());
    }
    for (const XmInstrumentSpec& ins : instruments) {
      const size_t at = f.size();
      const bool any = !ins.samples.empty();
      const size_t size = any ? 263 : 29;
      f.resize(at + size);
      Put32(f, at, uint32_t(size));
      std::memcpy(&f[at + 4], "instrument", 10);
      Put16(f, at + 27, uint32_t(ins.samples.size()));
      if (any) {
        Put32(f, at + 29, 40);
        std::memcpy(&f[at + 33], ins.map, 96);
        for (size_t i = 0; i < ins.volumePoints.size(); ++i) {
          Put16(f, at + 129 + 4 * i, uint32_t(ins.volumePoints[i].first));
          Put16(f, at + 131 + 4 * i, uint32_t(ins.volumePoints[i].second));
        }
        for (size_t i = 0; i < ins.panPoints.size(); ++i) {
          Put16(f, at + 177 + 4 * i, uint32_t(ins.panPoints[i].first));
          Put16(f, at + 179 + 4 * i, uint32_t(ins.panPoints[i].second));
        }
        f[at + 225] = uint8_t(ins.volumeCount >= 0 ? ins.volumeCount : int(ins.volumePoints.size()));
        f[at + 226] = uint8_t(ins.panPoints.size());
        f[at + 227] = uint8_t(ins.volumeSustain);
        f[at + 228] = uint8_t(ins.volumeLoopStart);
        f[at + 229] = uint8_t(ins.volumeLoopEnd);
        f[at + 233] = uint8_t(ins.volumeType);
        f[at + 234] = uint8_t(ins.panType);
        Put16(f, at + 239, uint32_t(ins.fadeout));
      }
      for (const XmSampleSpec& s : ins.samples) {
        const size_t h = f.size();
        f.resize(h + 40);
        Put32(f, h, uint32_t(s.deltas.size()));
        Put32(f, h + 4, s.loopStart);
        Put32(f, h + 8, s.loopLength);
        f[h + 12] = uint8_t(s.volume);
        f[h + 13] = uint8_t(int8_t(s.fineTune));
        f[h + 14] = uint8_t(s.type);
        f[h + 15] = uint8_t(s.pan);
        f[h + 16] = uint8_t(int8_t(s.relativeNote));
        std::memcpy(&f[h + 18], "smp", 3);
      }
      for (const XmSampleSpec& s : ins.samples) f.insert(f.end(), s.deltas.begin(), s.deltas.end());
    }
    return f;
  }
};

std::unique_ptr<CSong> Load(const XmWriter& w, int expect = 0) {
  return tolvtest::LoadBytes(ReadXmMemory, w.Build(), expect);
}

// Effect numbers of the letters.
constexpr int G = 16, H = 17, K = 20, P = 25;

const EnvelopeSegment* FindSegment(const CEnvelope& e, int kind) {
  for (int i = 0; i < e.segmentCount; ++i)
    if (e.segments[i].kind == kind) return &e.segments[i];
  return nullptr;
}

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
    w.patterns[0] = c.cells;
    auto song = Load(w);
    auto events = tolvtest::ListTrack(*song, c.track);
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
  EXPECT_EQ(song->songLength, 31 + 32 + 32 + 16 * 32);
}

TEST(XmReader, RestartPosition) {
  for (int restart : {0, 1, 2}) {
    SCOPED_TRACE(restart);
    XmWriter w;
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
      EXPECT_EQ(EventsAt(ch0, 64 * 6), Texts{"LoopStart"});
    }
  }
}

TEST(XmReader, OrdersBeyondTheStoredPatternsPlayEmptyPatterns) {
  XmWriter w;
  w.orders = {0, 5};
  auto song = Load(w);
  EXPECT_EQ(song->songLength, 128 * 6);
}

TEST(XmReader, HeaderSpeedZeroIsOne) {
  XmWriter w;
  w.speed = 0;
  EXPECT_EQ(Load(w)->songLength, 64);
}

TEST(XmReader, Refusals) {
  std::vector<uint8_t> f = XmWriter{}.Build();
  auto song = std::make_unique<CSong>();
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> m = f;
    std::copy(bytes.begin(), bytes.end(), m.begin() + at);
    return m;
  };
  struct Bad {
    const char* what;
    std::vector<uint8_t> bytes;
  };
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
  EXPECT_EQ(s0->channelVolume, 248);
  EXPECT_EQ(s0->baseNote, 36);
  EXPECT_EQ(s0->defaultPan, SampleNoPan);
  EXPECT_EQ(s0->pitchMode, PitchLinear);
  EXPECT_EQ(s0->releaseRate, 300);
  EXPECT_EQ(s0->volumeEnvelope.enabled, 1);
  EXPECT_EQ(s0->volumeEnvelope.points[1].position, 10);
  EXPECT_EQ(s0->volumeEnvelope.points[1].value, 128);
  const EnvelopeSegment* sustain = FindSegment(s0->volumeEnvelope, EnvSegSustain);
  const EnvelopeSegment* loop = FindSegment(s0->volumeEnvelope, EnvSegLoop);
  ASSERT_TRUE(sustain && loop);
  EXPECT_EQ(sustain->start, 10);
  // An XM envelope loop runs forward.
  EXPECT_EQ(loop->start, 0);
  EXPECT_EQ(loop->end, 20);
  EXPECT_EQ(s0->panEnvelope.points[0].value, -128);
  EXPECT_EQ(s0->panEnvelope.points[1].value, 0);

  CSample* s1 = song->GetSample(1);
  EXPECT_EQ(s1->bytesPerSample, 2);
  EXPECT_EQ(s1->length, 3);
  const int16_t* words = reinterpret_cast<const int16_t*>(s1->data);
  EXPECT_EQ(words[0], 4096);
  EXPECT_EQ(words[1], 4352);
  EXPECT_EQ(words[2], 4351);
  EXPECT_EQ(s1->loopStart, 1);
  EXPECT_EQ(s1->loopEnd, 3);
  EXPECT_EQ(s1->loopMode, LoopForward);
  EXPECT_EQ(s1->channelVolume, 255);
  EXPECT_EQ(s1->defaultPan, -128);

  CInstrument* ia = song->GetInstrument(0, 0, 0);
  EXPECT_EQ(ia->GetSampleForKey(12 + 10), s0);
  EXPECT_EQ(ia->GetSampleForKey(12 + 60), s1);
  EXPECT_EQ(ia->GetSampleForKey(12 + 90), nullptr);
  // The instrument without samples plays nothing; the next one's sample
  // keeps its own index.
  EXPECT_EQ(song->GetInstrument(1, 0, 0)->GetSampleForKey(60), nullptr);
  CSample* s2 = song->GetSample(2);
  EXPECT_EQ(song->GetInstrument(2, 0, 0)->GetSampleForKey(60), s2);
  EXPECT_EQ(s2->volumeEnvelope.pointCount, 12);
  EXPECT_EQ(s2->volumeEnvelope.segments == nullptr || s2->volumeEnvelope.segmentCount == 0, true);
}

TEST(XmReader, PeriodTableAndLoopChecks) {
  XmWriter w;
  w.flags = 0;
  XmInstrumentSpec a;
  a.samples.resize(1);
  a.samples[0].deltas.assign(16, 1);
  a.samples[0].type = 2;  // ping-pong
  a.samples[0].loopStart = 4;
  a.samples[0].loopLength = 100;  // beyond the sample: plays once
  w.instruments = {a};
  auto song = Load(w);
  CSample* s = song->GetSample(0);
  EXPECT_EQ(s->pitchMode, PitchFinePeriod);
  EXPECT_EQ(s->loopMode, LoopNone);
  a.samples[0].loopLength = 8;
  w.instruments = {a};
  song = Load(w);
  EXPECT_EQ(song->GetSample(0)->loopMode, LoopPingPong);
}

}  // namespace
