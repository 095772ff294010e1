// The voice bridge: pitch to note and offset at the hardware's rate, the
// envelope timelines of ADSR, GAIN and release, the device levels, and the
// order of the device calls per frame.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeDevice.h"
#include "SpcFileBuilder.h"
#include "plugins/apudeck/SpcDsp.h"

namespace apudeck::test {
namespace {

TEST(PitchToNote, PlaysAtTheHardwareRate) {
  struct Case {
    int32_t d;
    int32_t note, fine;
  } cases[] = {
      {32768, 71, 158},                      // DSP unity: 32000 Hz
      {16726, 60, -280}, {32000, 71, -122},  // noise clock 31 used as a pitch
      {131064, 95, 157},                     // the highest pitch
      {100, 0, -19825},                      // below key 0: the rest goes into the offset
      {8, 0, -49676},
  };
  for (const Case& c : cases) {
    const NoteAndFine nf = PitchToNote(c.d);
    EXPECT_EQ(nf.note, c.note) << c.d;
    EXPECT_NEAR(nf.fine, c.fine, 1) << c.d;
  }
  // Over the whole range the device plays within one offset unit of the
  // hardware's rate: sample rate 16726 at note 60.
  for (int32_t d = 8; d <= 0x3FFF * 8; d += 8 * 37) {
    const NoteAndFine nf = PitchToNote(d);
    const double played = 16726.0 * std::exp2((nf.note - 60) / 12.0 + nf.fine / 8192.0);
    const double hardware = d * 32000.0 / 32768.0;
    EXPECT_NEAR(std::log2(played / hardware) * 8192.0, 0.0, 1.01) << d;
    EXPECT_GE(nf.note, 0);
    EXPECT_LE(nf.note, 127);
  }
}

TEST(DeviceVolume, MagnitudesScaledToTheFullRange) {
  const struct {
    int32_t enveloped, level;
  } cases[] = {{126, 255}, {-126, 255}, {-127, 255}, {63, 127}, {-63, 127}, {0, 0}, {1, 2}};
  for (auto c : cases) EXPECT_EQ(DeviceVolume(c.enveloped), c.level) << c.enveloped;
}

// A DSP with voice 0 set up by register values, keyed on, stepped frame by
// frame; the level after each frame is recorded until the voice ends.
struct Timeline {
  std::vector<int> levels;  // after frame i
  int endedAt = -1;         // frame in which the voice ended
  int FirstFrameAt(int level) const {
    for (size_t i = 0; i < levels.size(); ++i)
      if (levels[i] == level) return int(i);
    return -1;
  }
};

Timeline RunVoice(uint8_t adsr1, uint8_t adsr2, uint8_t gain, int frames, int keyOffAt = -1,
                  int* startLevel = nullptr, int* startState = nullptr) {
  SpcDsp dsp;
  dsp.Reset();
  dsp.bridge.outputRate = 44100;
  dsp.regs[RegVolL] = dsp.regs[RegVolR] = 127;
  dsp.regs[RegPitchH] = 0x10;
  dsp.regs[RegAdsr1] = adsr1;
  dsp.regs[RegAdsr2] = adsr2;
  dsp.regs[RegGain] = gain;
  dsp.WriteDspRegister(RegKon, 0x01);
  if (startLevel) *startLevel = dsp.bridge.voices[0].level;
  if (startState) *startState = dsp.bridge.voices[0].state;
  Timeline t;
  for (int f = 0; f < frames; ++f) {
    if (f == keyOffAt) dsp.WriteDspRegister(RegKof, 0x01);
    dsp.UpdateVoices(nullptr, 882);
    t.levels.push_back(dsp.bridge.voices[0].level);
    if (dsp.bridge.voices[0].state == EnvelopeOff) {
      t.endedAt = f;
      break;
    }
  }
  return t;
}

TEST(EnvelopeTimeline, KeyOnStartStates) {
  const struct {
    const char* what;
    uint8_t adsr1, adsr2, gain;
    int level, state;
  } cases[] = {
      {"ADSR attack", 0x8A, 0xE0, 0, 0, EnvelopeAttack},
      {"ADSR AR 15 starts in decay at the top", 0xFF, 0x00, 0, 127, EnvelopeDecay},
      {"ADSR AR 15, SL 7 starts in sustain", 0x8F, 0xE0, 0, 127, EnvelopeSustain},
      {"GAIN direct 0x40", 0x00, 0x00, 0x40, 64, EnvelopeSustain},
      {"GAIN increase without time stays at 0", 0x00, 0x00, 0xC0, 0, EnvelopeAttack},
      {"GAIN decrease starts at the top", 0x00, 0x00, 0x9F, 127, EnvelopeSustain},
  };
  for (auto c : cases) {
    int level = -1, state = -1;
    RunVoice(c.adsr1, c.adsr2, c.gain, 3, -1, &level, &state);
    EXPECT_EQ(level, c.level) << c.what;
    EXPECT_EQ(state, c.state) << c.what;
  }
}

TEST(EnvelopeTimeline, PhasesHoldAndEnd) {
  // Attack AR 10 (40 ms) with SL 7 and SR 0: at the top in frame 1 or 2,
  // then it holds.
  Timeline attack = RunVoice(0x8A, 0xE0, 0, 20);
  EXPECT_NEAR(attack.FirstFrameAt(127), 1, 1);
  EXPECT_EQ(attack.endedAt, -1);
  EXPECT_EQ(attack.levels.back(), 127);
  // Decay DR 7 (37 ms) from 127 to SL 3 (63), then SR 0 holds.
  Timeline decay = RunVoice(0xFF, 0x60, 0, 20);
  EXPECT_EQ(decay.FirstFrameAt(63), 0);
  EXPECT_EQ(decay.levels.back(), 63);
  // Sustain SR 31 (18 ms) after an instant attack at SL 7: ends in frame 0.
  Timeline sustain = RunVoice(0x8F, 0xFF, 0, 20);
  EXPECT_EQ(sustain.endedAt, 0);
  // GAIN increase, 2 ms: at the top in the first frame and holding.
  Timeline up = RunVoice(0x00, 0x00, 0xDF, 5);
  EXPECT_EQ(up.levels[0], 127);
  EXPECT_EQ(up.endedAt, -1);
  // Key-off: 4 ms release, ends in the frame of the key-off.
  Timeline release = RunVoice(0x8F, 0xE0, 0, 20, 5);
  EXPECT_EQ(release.endedAt, 5);
  EXPECT_EQ(release.levels[4], 127);
}

// Every phase sweeps 127 levels in its table time (a phase that covers
// fewer levels takes its share of it), measured from the key-on, the GAIN
// write or the key-off to the first update at which the level stands at its
// target. Stepped in 20 ms frames as the loader does, the level is there by
// the end of the frame that holds the table time; stepped a pass at a time,
// within a millisecond (or 0.1 % of the slowest times) of it.
TEST(EnvelopeTimeline, PhasesSweepInTheirTableTime) {
  struct Case {
    const char* what;
    uint8_t adsr1, adsr2, gain;
    int then;  // -1: nothing; a GAIN value written, or kKeyOff, before the first update
    int from, target;
    double tableMs;
  };
  constexpr int kKeyOff = 0x100;
  const Case cases[] = {
      {"attack AR 0 (4100 ms)", 0x80, 0xE0, 0, -1, 0, 127, 4100},
      {"attack AR 4 (640 ms)", 0x84, 0xE0, 0, -1, 0, 127, 640},
      {"attack AR 8 (96 ms)", 0x88, 0xE0, 0, -1, 0, 127, 96},
      {"decay DR 0 (1200 ms) to SL 3", 0x8F, 0x60, 0, -1, 127, 63, 1200},
      {"decay DR 4 (180 ms) to SL 3", 0xCF, 0x60, 0, -1, 127, 63, 180},
      {"sustain SR 20 (440 ms) from SL 7", 0x8F, 0xF4, 0, -1, 127, 0, 440},
      {"sustain SR 1 (38000 ms) from SL 7", 0x8F, 0xE1, 0, -1, 127, 0, 38000},
      {"GAIN linear increase 8 (770 ms)", 0x00, 0x00, 0xC8, -1, 0, 127, 770},
      {"GAIN linear decrease 8 (770 ms)", 0x00, 0x00, 0x7F, 0x88, 127, 0, 770},
      {"GAIN linear decrease 28 (8 ms)", 0x00, 0x00, 0x7F, 0x9C, 127, 0, 8},
      {"GAIN exponential decrease 12 (2900 ms)", 0x00, 0x00, 0x7F, 0xAC, 127, 0, 2900},
      {"key-off release (4 ms)", 0x8F, 0xE0, 0, kKeyOff, 127, 0, 4},
  };
  for (const Case& c : cases) {
    const double wantMs = c.tableMs * std::abs(c.target - c.from) / 127.0;
    for (const int samples : {882, 2}) {
      SCOPED_TRACE(::testing::Message() << c.what << ", " << samples << " samples per update");
      SpcDsp dsp;
      dsp.Reset();
      dsp.bridge.outputRate = 44100;
      dsp.regs[RegVolL] = dsp.regs[RegVolR] = 127;
      dsp.regs[RegPitchH] = 0x10;
      dsp.regs[RegAdsr1] = c.adsr1;
      dsp.regs[RegAdsr2] = c.adsr2;
      dsp.regs[RegGain] = c.gain;
      dsp.WriteDspRegister(RegKon, 0x01);
      if (c.then == kKeyOff) {
        dsp.WriteDspRegister(RegKof, 0x01);
      } else if (c.then >= 0) {
        dsp.WriteDspRegister(RegGain, uint8_t(c.then));
      }
      const DspVoice& voice = dsp.bridge.voices[0];
      ASSERT_EQ(voice.level, c.from);
      const int64_t limit = int64_t(wantMs * 44.1) * 2 + 44100;
      int64_t elapsed = 0;
      while (voice.level != c.target && elapsed < limit) {
        dsp.UpdateVoices(nullptr, samples);
        elapsed += samples;
      }
      const double gotMs = elapsed / 44.1;
      if (samples == 882) {
        EXPECT_GE(gotMs, wantMs - 0.5) << gotMs;
        EXPECT_LE(gotMs, wantMs + 20.0) << gotMs;
      } else {
        EXPECT_NEAR(gotMs, wantMs, std::max(1.0, wantMs * 0.001));
      }
    }
  }
}

TEST(EnvelopeTimeline, GainDecreaseOnASoundingVoice) {
  SpcDsp dsp;
  dsp.Reset();
  dsp.bridge.outputRate = 44100;
  dsp.regs[RegVolL] = 127;
  dsp.regs[RegPitchH] = 0x10;
  dsp.regs[RegGain] = 0x7F;  // direct, level 127
  dsp.WriteDspRegister(RegKon, 0x01);
  dsp.UpdateVoices(nullptr, 882);
  EXPECT_EQ(dsp.bridge.voices[0].level, 127);
  // Linear decrease, GainTimes[8] = 770 ms: 127 levels in 770 ms, so the
  // voice ends in the 39th frame.
  dsp.WriteDspRegister(RegGain, 0x88);
  EXPECT_EQ(dsp.bridge.voices[0].state, EnvelopeDecay);
  int frames = 0;
  while (dsp.bridge.voices[0].state != EnvelopeOff && frames < 200) {
    dsp.UpdateVoices(nullptr, 882);
    ++frames;
  }
  EXPECT_EQ(frames, 39);
  EXPECT_EQ(dsp.regs[RegEndx] & 1, 1);
}

TEST(EnvelopeModes, Transitions) {
  SpcVoiceBridge b;
  b.outputRate = 44100;
  // Direct GAIN, then ADSR asked for: refused (ADSR only from None).
  b.DecodeEnvelope(0, 0x20, 0x00, 0x00);
  EXPECT_EQ(b.voices[0].mode, EnvelopeModeDirectGain);
  b.DecodeEnvelope(0, 0x20, 0x8A, 0x00);
  EXPECT_EQ(b.voices[0].mode, EnvelopeModeDirectGain);
  // Increase from direct: refused; decrease: always; then increase: taken.
  b.DecodeEnvelope(0, 0xC5, 0x00, 0x00);
  EXPECT_EQ(b.voices[0].mode, EnvelopeModeDirectGain);
  b.DecodeEnvelope(0, 0xA5, 0x00, 0x00);
  EXPECT_EQ(b.voices[0].mode, EnvelopeModeGainDecrease);
  EXPECT_EQ(b.voices[0].decayTime, 14000);  // exponential: GainExpTimes[5]
  b.DecodeEnvelope(0, 0x85, 0x00, 0x00);
  EXPECT_EQ(b.voices[0].decayTime, 1500);  // linear: GainTimes[5]
  b.DecodeEnvelope(0, 0xC5, 0x00, 0x00);
  EXPECT_EQ(b.voices[0].mode, EnvelopeModeGainIncrease);
  EXPECT_EQ(b.voices[0].attackTime, 1500);
  // ADSR from None: times from the tables.
  b.voices[1].mode = EnvelopeModeNone;
  b.DecodeEnvelope(1, 0x00, 0xDA, 0x45);
  EXPECT_EQ(b.voices[1].mode, EnvelopeModeAdsr);
  EXPECT_EQ(b.voices[1].attackTime, 40);
  EXPECT_EQ(b.voices[1].decayTime, 110);
  EXPECT_EQ(b.voices[1].sustainTime, 14000);
  EXPECT_EQ(b.voices[1].sustainLevel, 2);
  EXPECT_EQ(b.voices[1].releaseTime, 8);
}

TEST(BridgeCalls, OrderPerFrame) {
  SpcDsp dsp;
  dsp.Reset();
  dsp.bridge.outputRate = 44100;
  FakeDevice device;
  dsp.regs[0x10 + RegVolL] = 127;
  dsp.regs[0x10 + RegVolR] = uint8_t(-64);  // inverted phase on the right
  dsp.regs[0x10 + RegPitchH] = 0x10;        // 32768
  dsp.regs[0x10 + RegSrcn] = 9;
  dsp.regs[0x10 + RegAdsr1] = 0x8F;
  dsp.regs[0x10 + RegAdsr2] = 0xE0;
  dsp.WriteDspRegister(RegKon, 0x02);
  dsp.UpdateVoices(&device, 882);
  EXPECT_EQ(device.calls, (std::vector<std::string>{"SetInstrument 1,9", "SetPitch 1,158", "KeyOn 1,71,-1",
                                                    "SetVolumeLR 1,255,129"}));
  device.Clear();
  dsp.UpdateVoices(&device, 882);
  EXPECT_EQ(device.calls, (std::vector<std::string>{"SetVolumeLR 1,255,129"}));
  // A pitch change halves the pitch: -8192 on the offset sent.
  device.Clear();
  dsp.WriteDspRegister(0x13, 0x08);
  dsp.UpdateVoices(&device, 882);
  EXPECT_EQ(device.calls, (std::vector<std::string>{"SetPitch 1,-8034", "SetVolumeLR 1,255,129"}));
  // A zero pitch sends no pitch; the volume still goes.
  device.Clear();
  dsp.WriteDspRegister(0x13, 0x00);
  dsp.UpdateVoices(&device, 882);
  EXPECT_EQ(device.calls, (std::vector<std::string>{"SetVolumeLR 1,255,129"}));
  // Key-off: the last pair is 0, then the channel is left alone.
  device.Clear();
  dsp.WriteDspRegister(RegKof, 0x02);
  dsp.UpdateVoices(&device, 882);
  dsp.UpdateVoices(&device, 882);
  EXPECT_EQ(device.calls, (std::vector<std::string>{"SetVolumeLR 1,0,0"}));
  EXPECT_TRUE(device.With("KeyOff").empty());
}

TEST(BridgeCalls, NoiseVoicePlaysItsSampleAtTheNoiseClock) {
  SpcDsp dsp;
  dsp.Reset();
  dsp.bridge.outputRate = 44100;
  FakeDevice device;
  dsp.regs[RegAdsr1] = 0x8F;
  dsp.regs[RegAdsr2] = 0xE0;
  dsp.regs[RegFlg] = 0x1F;  // noise clock 32000
  dsp.regs[RegNon] = 0x01;
  dsp.WriteDspRegister(RegKon, 0x01);
  EXPECT_EQ(dsp.bridge.voices[0].pitch, 32000);
  dsp.UpdateVoices(&device, 882);
  EXPECT_EQ(device.With("KeyOn"), (std::vector<std::string>{"KeyOn 0,71,-1"}));
}

TEST(BridgeCalls, VolumesAtKeyOnKeepTheirOwnSides) {
  SpcVoiceBridge b;
  b.outputRate = 44100;
  uint8_t regs[128] = {};
  regs[RegVolL] = uint8_t(-100);
  regs[RegVolR] = 50;
  regs[RegAdsr1] = 0x8F;
  regs[RegAdsr2] = 0xE0;
  b.SetVoiceVolume(0, -100, 50);
  EXPECT_EQ(b.voices[0].volumeRight, -100);
  b.KeyOnVoice(0, regs);
  EXPECT_EQ(b.voices[0].volumeLeft, -100);
  EXPECT_EQ(b.voices[0].volumeRight, 50);
}

}  // namespace
}  // namespace apudeck::test
