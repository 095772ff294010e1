// ym2151.hsp through the attachment protocol: pitch, the eight connections,
// modulation and feedback, total level, envelope rates, key on per
// operator, RL routing and the output level against WaveMixer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AttachmentInfo.h"
#include "SynthFixture.h"
#include "plugins/synths/ym2151/OpmChannel.h"
#include "plugins/synths/ym2151/VoiceTable.h"
#include "support/SampleDescs.h"

namespace {

using synthtest::Db;
using synthtest::Rms;
using synthtest::SynthSong;

TEST(Ym2151, LoadsWithItsRecord) {
  SynthSong s;
  ASSERT_EQ(s.loaded, 1);
  const CAttachment* slot = s.song.GetAttachment(1);
  EXPECT_STREQ(slot->GetName(), "YM2151");
  EXPECT_EQ(slot->info.flags & AttachFlagWantNoteOff, AttachFlagWantNoteOff);
  // The pitch comes from the key code: the host computes no step.
  EXPECT_EQ(slot->info.proc(s.song.GetChannel(0)->GetVoice(0), AttachMsgPitch, 0, 0), 0);
}

struct PitchRow {
  int kc, kf, mul, dt2;
  double hz;
};

TEST(Ym2151, FrequencyTable) {
  const std::vector<PitchRow> rows = {
      {0x4A, 0, 1, 0, 440.0},
      {0x3A, 0, 1, 0, 220.0},
      {0x4E, 0, 1, 0, 523.251},
      {0x40, 0, 1, 0, 277.183},
      {0x4A, 32, 1, 0, 452.893},
      {0x4A, 0, 0, 0, 220.0},
      {0x4A, 0, 3, 0, 1320.0},
      {0x2A, 0, 15, 0, 1650.0},
      {0x4A, 0, 1, 1, 440 * std::exp2(384 / 768.0)},
      {0x4A, 0, 1, 2, 440 * std::exp2(500 / 768.0)},
      {0x4A, 0, 1, 3, 440 * std::exp2(608 / 768.0)},
  };
  for (const PitchRow& r : rows) {
    SynthSong s;
    s.Patch(7, 0, r.kc, r.kf);
    s.Op(0x40, 0, r.mul);
    s.Op(0xC0, 0, r.dt2 << 6);
    s.Op(0x60, 0, 0);
    s.Key(1);
    const synthtest::Stereo out = s.Render(20000);
    const double f = synthtest::PeakFrequency(out.left, r.hz * 0.97, r.hz * 1.03, 2048);
    EXPECT_NEAR(f, r.hz, r.hz * 0.002)
        << "kc " << r.kc << " kf " << r.kf << " mul " << r.mul << " dt2 " << r.dt2;
  }
}

// DT1 moves a few tenths of a hertz, up for 1..3 and down for 5..7.
TEST(Ym2151, Detune) {
  ym2151::OpmChannel c;
  c.Write(0x28, 0x4A);
  c.Write(0x40, 0x31);  // DT1 3, MUL 1
  c.Write(0x41, 0x71);  // DT1 7
  c.Write(0x42, 0x01);
  const double unit = 3579545.0 / 64 / 1048576;
  EXPECT_NEAR(c.OperatorFrequency(0), 440.0 + 9 * unit, 1e-6);
  EXPECT_NEAR(c.OperatorFrequency(1), 440.0 - 9 * unit, 1e-6);
  EXPECT_NEAR(c.OperatorFrequency(2), 440.0, 1e-6);
  c.Write(0x28, 0x7E);
  EXPECT_NEAR(c.OperatorFrequency(0) - c.OperatorFrequency(2), 22 * unit, 1e-6);
}

TEST(Ym2151, LoneCarrierIsASine) {
  SynthSong s;
  s.Patch(7);
  s.Op(0x60, 0, 0);
  s.Key(1);
  const synthtest::Stereo out = s.Render(20000);
  EXPECT_LT(synthtest::HarmonicsDb(out.left, 440.0, 2048), -40.0);
}

// Which operators reach the output, per connection (register order M1,
// M2, C1, C2).
TEST(Ym2151, EachConnectionSoundsItsCarriers) {
  const bool carriers[8][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
                               {0, 0, 1, 1}, {0, 1, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}};
  for (int con = 0; con < 8; ++con) {
    for (int op = 0; op < 4; ++op) {
      SynthSong s;
      s.Patch(con);
      s.Op(0x60, op, 0);
      s.Key(15);
      const double level = Rms(s.Render(8192).left, 1024);
      if (carriers[con][op])
        EXPECT_GT(level, 1e6) << "connection " << con << " operator " << op;
      else
        EXPECT_LT(level, 1e4) << "connection " << con << " operator " << op;  // TL 127: -95 dB
    }
  }
}

TEST(Ym2151, ModulationAndFeedbackAddHarmonics) {
  double last = -200;
  for (int tl : {127, 60, 45, 35, 28}) {  // modulation index up to about 2.2
    SynthSong s;
    s.Patch(4);  // M1 -> C1
    s.Op(0x60, 2, 0);
    s.Op(0x60, 0, tl);
    s.Key(15);
    const double h = synthtest::HarmonicsDb(s.Render(20000).left, 440.0, 2048);
    EXPECT_GT(h, last + 3) << "modulator TL " << tl;
    last = h;
  }
  last = -200;
  for (int fb : {0, 1, 2, 3, 4}) {  // past pi/2 the spectrum flattens and turns noisy
    SynthSong s;
    s.Patch(7, fb);
    s.Op(0x60, 0, 0);
    s.Key(1);
    const double h = synthtest::HarmonicsDb(s.Render(20000).left, 440.0, 2048);
    EXPECT_GT(h, last + 3) << "feedback " << fb;
    last = h;
  }
}

TEST(Ym2151, TotalLevelSteps) {
  double level[2];
  for (int i = 0; i < 2; ++i) {
    SynthSong s;
    s.Patch(7);
    s.Op(0x60, 0, i * 8);
    s.Key(1);
    level[i] = Rms(s.Render(16384).left, 2048);
  }
  EXPECT_NEAR(Db(level[1] / level[0]), -6.0, 0.5);
}

// Frames from key off until the output is 40 dB below its level before.
int ReleaseFrames(int rr) {
  SynthSong s;
  s.Patch(7);
  s.Op(0x60, 0, 0);
  s.Op(0xE0, 0, rr);
  s.Key(1);
  const double before = Rms(s.Render(4096).left, 2048);
  s.Key(0);
  const synthtest::Stereo out = s.Render(44100 * 8);
  for (size_t at = 0; at + 441 <= out.left.size(); at += 441)
    if (Rms(out.left, at, 441) < before / 100) return int(at);
  return int(out.left.size());
}

TEST(Ym2151, ReleaseRateHalvesPerStep) {
  for (int rr : {3, 5, 8}) {
    const double slow = ReleaseFrames(rr), fast = ReleaseFrames(rr + 1);
    EXPECT_NEAR(fast / slow, 0.5, 0.05) << "RR " << rr << ": " << slow << " / " << fast << " frames";
  }
}

// The decay stages of one operator (key code 0: no key scaling). The
// envelope runs at clock / 192 (18643 ticks a second, 0.4228 a frame); at
// rate 2 x D1R its attenuation rises by (4 + rate % 4) units every eight
// updates, one update every 2^(11 - rate / 4) ticks. D1L steps are 32 units
// (3 dB), 15 is 93 dB. Frames to the D1L point are counted from the end of
// the attack; the level is read once more one D1R-10 decay (38755 frames)
// after it.
TEST(Ym2151, DecayStagesReachD1lAtD1rThenGoOnAtD2r) {
  struct Case {
    const char* what;
    int ar, d1r, d1l, d2r;
    int framesToD1l;  // D1R 10 and D1L 4: 128 units, 16384 ticks
    int levelLater;
  } cases[] = {
      {"D1R 10 to D1L 4 (12 dB)", 31, 10, 4, 0, 38755, 128},
      {"D1R 11 is 3/2 as fast", 31, 11, 4, 0, 25837, 128},
      {"D1R 12 twice as fast", 31, 12, 4, 0, 19378, 128},
      {"D1L 1 (3 dB)", 31, 10, 1, 0, 9689, 32},
      {"D1L 15 is 93 dB", 31, 14, 15, 0, 75087, 992},
      {"D2R 10 goes on as fast", 31, 10, 4, 10, 38755, 256},
      {"D2R 12 goes on twice as fast", 31, 10, 4, 12, 38755, 384},
      {"after a slow attack", 20, 10, 4, 0, 38755, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ym2151::OpmChannel ch;
    ch.Write(0x20, 0xC7);
    ch.Write(0x80, c.ar);
    ch.Write(0xA0, c.d1r);
    ch.Write(0xC0, c.d2r);
    ch.Write(0xE0, c.d1l << 4 | 15);
    ch.Write(8, 0x08);  // M1 on
    int32_t out[2];
    int frame = 0;
    auto renderWhile = [&](ym2151::EgStage stage) {
      for (; ch.Operator(0).stage == stage && frame < 400000; ++frame) ch.Render(out, 1, 0, 0);
    };
    renderWhile(ym2151::EgStage::Attack);
    EXPECT_EQ(frame > 0, c.ar < 31) << "attack frames " << frame;
    EXPECT_EQ(ch.Operator(0).level, 0);
    const int attackEnd = frame;
    renderWhile(ym2151::EgStage::Decay);
    if (ch.Operator(0).stage != ym2151::EgStage::Sustain) {
      ADD_FAILURE() << "no D1L point in " << frame << " frames";
      continue;
    }
    EXPECT_NEAR(frame - attackEnd, c.framesToD1l, c.framesToD1l / 100 + 160);
    EXPECT_EQ(ch.Operator(0).level, c.d1l == 15 ? 992 : c.d1l * 32);
    ch.Render(std::vector<int32_t>(2 * 38755).data(), 38755, 0, 0);
    EXPECT_NEAR(ch.Operator(0).level, c.levelLater, 2);
  }
}

TEST(Ym2151, AttackRates) {
  SynthSong instant;
  instant.Patch(7);
  instant.Op(0x60, 0, 0);
  instant.Key(1);
  const synthtest::Stereo a = instant.Render(8192);
  // Full level within the first cycle.
  EXPECT_NEAR(Db(Rms(a.left, 0, 100) / Rms(a.left, 4096)), 0.0, 0.5);
  SynthSong slow;
  slow.Patch(7);
  slow.Op(0x60, 0, 0);
  slow.Op(0x80, 0, 10);
  slow.Key(1);
  const synthtest::Stereo b = slow.Render(44100);
  EXPECT_LT(Rms(b.left, 0, 100), Rms(b.left, 40000) / 10);
  SynthSong never;
  never.Patch(7);
  never.Op(0x60, 0, 0);
  never.Op(0x80, 0, 0);
  never.Key(1);
  EXPECT_LT(Rms(never.Render(8192).left), 1.0);
}

// Only keyed operators sound: each operator at its own multiple of 440 Hz.
TEST(Ym2151, OnlyKeyedOperatorsSound) {
  const int mul[4] = {1, 3, 2, 4};      // M1, M2, C1, C2
  const int maskBit[4] = {1, 4, 2, 8};  // key-on bits M1, C1, M2, C2
  for (int mask = 0; mask < 16; ++mask) {
    SynthSong s;
    s.Patch(7);
    for (int op = 0; op < 4; ++op) {
      s.Op(0x40, op, mul[op]);
      s.Op(0x60, op, 16);  // -12 dB: four together stay below full scale
    }
    s.Key(mask);
    const synthtest::Stereo out = s.Render(20000);
    for (int op = 0; op < 4; ++op) {
      const double m = synthtest::Magnitude(out.left, 440.0 * mul[op], 2048);
      if (mask & maskBit[op])
        EXPECT_GT(m, 5e6) << "mask " << mask << " operator " << op;
      else
        EXPECT_LT(m, 1e5) << "mask " << mask << " operator " << op;
    }
  }
}

TEST(Ym2151, RlRoutes) {
  for (int rl : {0x00, 0x40, 0x80, 0xC0}) {
    SynthSong s;
    s.Patch(7);
    s.Write(0x20, rl | 7);
    s.Op(0x60, 0, 0);
    s.Key(1);
    const synthtest::Stereo out = s.Render(8192);
    EXPECT_EQ(Rms(out.left) > 1e6, (rl & 0x40) != 0) << rl;
    EXPECT_EQ(Rms(out.right) > 1e6, (rl & 0x80) != 0) << rl;
  }
}

// A lone carrier at full level sounds as loud as a full-scale 16-bit sine
// sample through WaveMixer, at each volume, pan and amplification.
TEST(Ym2151, LevelOfAFullScaleSine) {
  std::vector<int16_t> sine(44100);
  for (size_t i = 0; i < sine.size(); ++i)
    sine[i] = int16_t(std::lround(32767 * std::sin(2 * M_PI * 440 * i / 44100.0)));
  struct Row {
    int volume, pan;
    double amplify;
  };
  for (const Row& r : std::vector<Row>{{255, 0, 1.0}, {128, -64, 1.0}, {200, 100, 2.5}, {255, -128, 0.5}}) {
    SynthSong s;
    s.song.SetAmplify(r.amplify);
    SampleDesc desc =
        tolvtest::MakeSampleDesc(sine.data(), 16, int32_t(sine.size()), 44100, 0, int32_t(sine.size()));
    ASSERT_EQ(s.live()->AddSample(1, &desc), 0);
    s.live()->SetInstrument(1, 1);
    s.live()->KeyOn(1, 60, -1);
    for (int ch = 0; ch < 2; ++ch) {
      s.live()->SetVolume(ch, r.volume);
      s.live()->SetPan(ch, r.pan);
    }
    s.Patch(7);
    s.Op(0x60, 0, 0);
    s.Key(1);
    // Channel 1's sample alone: render with the synth's voice muted, then both.
    s.song.GetChannel(0)->flags |= CChannel::FlagMuted;
    const synthtest::Stereo wave = s.Render(8192);
    s.song.GetChannel(0)->flags &= ~CChannel::FlagMuted;
    s.song.GetChannel(1)->flags |= CChannel::FlagMuted;
    const synthtest::Stereo fm = s.Render(8192);
    for (int side = 0; side < 2; ++side) {
      const std::vector<double>& w = side ? wave.right : wave.left;
      const std::vector<double>& f = side ? fm.right : fm.left;
      if (Rms(w) < 1e3) {
        EXPECT_LT(Rms(f), 1e3);
        continue;
      }
      EXPECT_NEAR(Db(Rms(f, 1024) / Rms(w, 1024)), 0.0, 1.0)
          << "volume " << r.volume << " pan " << r.pan << " amplify " << r.amplify << " side " << side;
    }
  }
}

// The voice table: a claim per voice, found again, given back, bounded.
TEST(Ym2151, VoiceTableIsBounded) {
  auto* table = new ym2151::VoiceTable;
  std::vector<CVoice> voices(ym2151::VoiceTable::Capacity + 1);
  for (int i = 0; i < ym2151::VoiceTable::Capacity; ++i) ASSERT_NE(table->Claim(&voices[i]), nullptr);
  EXPECT_EQ(table->Claim(&voices.back()), nullptr);
  EXPECT_EQ(table->InUse(), ym2151::VoiceTable::Capacity);
  ym2151::OpmChannel* c = table->Find(&voices[7]);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(table->Claim(&voices[7]), c);  // a second note on reuses it
  table->Drop(&voices[7]);
  EXPECT_EQ(table->Find(&voices[7]), nullptr);
  EXPECT_NE(table->Claim(&voices.back()), nullptr);
  table->DropAll();
  EXPECT_EQ(table->InUse(), 0);
  delete table;
}

}  // namespace
