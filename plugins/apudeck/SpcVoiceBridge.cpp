#include "plugins/apudeck/SpcVoiceBridge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CSoundDevice.h"
#include "plugins/apudeck/SpcRateTables.h"

namespace apudeck {
namespace {

// DSP register offsets within a voice's sixteen, and the globals used here.
constexpr int kVolL = 0, kVolR = 1, kPitchL = 2, kPitchH = 3, kSrcn = 4, kAdsr1 = 5, kAdsr2 = 6, kGain = 7;
constexpr int kFlg = 0x6C, kNon = 0x3D;
constexpr int32_t kReleaseTime = 8;    // every decoded release time
constexpr int32_t kKeyOffRelease = 4;  // what a key-off uses for it
// One level step in accumulator units: fine enough that the truncated
// per-sample step of the slowest phase (38 s) is off by less than 0.1 %.
constexpr int kFractionBits = 24;
constexpr uint32_t kUnit = 1u << kFractionBits;
// The envelope steps in passes of two output samples; each pass adds the
// step of both, so a phase lasts its table time whatever a pass covers.
constexpr int kSamplesPerPass = 2;

int32_t SustainTarget(int32_t sl) { return ((sl + 1) * 127) >> 3; }

}  // namespace

NoteAndFine PitchToNote(int32_t d) {
  // The hardware plays d at d * 32000 / 32768 Hz; note 60 plays the sample
  // at kSampleRate.
  const double hz = double(d) * (32000.0 / 32768.0);
  const double x = 12.0 * std::log2(hz / kSampleRate) + 60.0;
  int32_t note = int32_t(std::floor(x + 0.5));
  double rest = x - note;
  // The device keys 0..127 only; the remainder goes into the fine offset.
  const int32_t keyed = std::clamp(note, 0, 127);
  rest += note - keyed;
  return {keyed, int32_t(rest * (8192.0 / 12.0))};
}

int32_t DeviceVolume(int32_t enveloped) { return std::min<int32_t>(255, std::abs(enveloped) * 255 / 126); }

void SpcVoiceBridge::Rate(DspVoice& voice, int32_t time, int32_t direction, int32_t target) {
  voice.target = int16_t(target);
  if (time == -1 || time == 0 || outputRate <= 0) {
    voice.direction = 0;
    voice.step = 0;
    return;
  }
  voice.direction = direction;
  voice.step = int32_t(int64_t(kUnit) * 127000 / (int64_t(time) * outputRate));  // 127 levels in `time` ms
}

void SpcVoiceBridge::Envelope(DspVoice& voice) {
  voice.envelopedLeft = int16_t((voice.volumeLeft * voice.level) >> 7);
  voice.envelopedRight = int16_t((voice.volumeRight * voice.level) >> 7);
}

void SpcVoiceBridge::DecodeEnvelope(int v, uint8_t gain, uint8_t adsr1, uint8_t adsr2) {
  DspVoice& voice = voices[v & 7];
  if (adsr1 & 0x80) {
    if (voice.mode != EnvelopeModeNone && voice.mode != EnvelopeModeAdsr) return;
    voice.mode = EnvelopeModeAdsr;
    voice.attackTime = AttackTimes[adsr1 & 0x0F];
    voice.decayTime = DecayTimes[(adsr1 >> 4) & 7];
    voice.sustainTime = SustainTimes[adsr2 & 0x1F];
    voice.sustainLevel = adsr2 >> 5;
    voice.releaseTime = kReleaseTime;
    return;  // a sounding voice keeps its rate until its next phase
  }
  if (!(gain & 0x80)) {  // direct
    voice.mode = EnvelopeModeDirectGain;
    voice.attackTime = 0;
    voice.decayTime = 0;
    voice.sustainTime = -1;
    voice.sustainLevel = 7;
    voice.releaseTime = kReleaseTime;
    Rate(voice, -1, 0, 0);
    voice.level = gain & 0x7F;
    Envelope(voice);
    return;
  }
  if (gain & 0x40) {  // increase; linear and bent are not told apart
    if (voice.mode != EnvelopeModeNone && voice.mode != EnvelopeModeGainDecrease &&
        voice.mode != EnvelopeModeGainIncrease)
      return;
    voice.mode = EnvelopeModeGainIncrease;
    voice.attackTime = GainTimes[gain & 0x1F];
    voice.decayTime = -1;
    voice.sustainTime = -1;
    voice.sustainLevel = 7;
    voice.releaseTime = kReleaseTime;
    return;
  }
  const int32_t t = (gain & 0x20) ? GainExpTimes[gain & 0x1F] : GainTimes[gain & 0x1F];
  voice.mode = EnvelopeModeGainDecrease;
  voice.attackTime = 0;
  voice.decayTime = t;
  voice.sustainTime = -1;
  voice.sustainLevel = 7;
  voice.releaseTime = kReleaseTime;
  if (voice.state != EnvelopeOff) {
    Rate(voice, t, -1, 0);
    voice.state = EnvelopeDecay;
  }
}

void SpcVoiceBridge::KeyOnVoice(int v, const uint8_t* regs) {
  v &= 7;
  DspVoice& voice = voices[v];
  const uint8_t* r = regs + 16 * v;
  voice.source = r[kSrcn];
  int32_t pitch, noise;
  if (regs[kNon] & (1 << v)) {
    pitch = NoiseRates[regs[kFlg] & 0x1F];  // the noise clock, used as a pitch
    noise = 1;
  } else {
    pitch = ((r[kPitchH] << 8 | r[kPitchL]) & 0x3FFF) * 8;
    noise = 0;
  }
  voice.mode = EnvelopeModeNone;
  DecodeEnvelope(v, r[kGain], r[kAdsr1], r[kAdsr2]);
  SetVoiceVolume(v, int8_t(r[kVolL]), int8_t(r[kVolR]));
  // A freshly keyed voice keeps its own left and right volume.
  voice.volumeLeft = int8_t(r[kVolL]);
  voice.volumeRight = int8_t(r[kVolR]);

  voice.state = EnvelopeOff;
  voice.accumulator = 0;
  voice.noteSent = 0;
  voice.pitch = pitch;
  voice.noise = noise;
  if (voice.attackTime != 0) {
    voice.level = 0;
    voice.envelopedLeft = voice.envelopedRight = 0;
    Rate(voice, voice.attackTime, +1, 127);
    voice.state = EnvelopeAttack;
  } else if (voice.decayTime != 0 && voice.sustainLevel != 7) {
    voice.level = 127;
    Envelope(voice);
    Rate(voice, voice.decayTime, -1, SustainTarget(voice.sustainLevel));
    voice.state = EnvelopeDecay;
  } else {
    if (voice.mode != EnvelopeModeDirectGain) voice.level = SustainTarget(voice.sustainLevel);
    Envelope(voice);
    Rate(voice, voice.sustainTime, -1, 0);
    voice.state = EnvelopeSustain;
  }
}

void SpcVoiceBridge::ReleaseVoice(int v) {
  DspVoice& voice = voices[v & 7];
  if (voice.state == EnvelopeOff) return;
  voice.state = EnvelopeRelease;
  const int32_t time = voice.releaseTime == kReleaseTime ? kKeyOffRelease : voice.releaseTime;
  Rate(voice, time, -1, 0);
  voice.mode = EnvelopeModeNone;
}

void SpcVoiceBridge::SetVoiceVolume(int v, int16_t left, int16_t right) {
  DspVoice& voice = voices[v & 7];
  const int16_t larger = std::abs(right) > std::abs(left) ? right : left;
  voice.volumeLeft = voice.volumeRight = larger;
  Envelope(voice);
}

void SpcVoiceBridge::SetVoicePitch(int v, int32_t pitch) { voices[v & 7].pitch = pitch; }

void SpcVoiceBridge::SetVoiceNoise(int v, int32_t flag) { voices[v & 7].noise = flag ? 1 : 0; }

void SpcVoiceBridge::ChangeVoiceSource(int v, uint16_t source) {
  DspVoice& voice = voices[v & 7];
  if (voice.state == EnvelopeOff || voice.source == source) return;
  voice.source = source;
  voice.noteSent = 0;
}

void SpcVoiceBridge::SetPitchModulation(uint8_t mask) { pitchModulation = mask; }

int32_t SpcVoiceBridge::GetEnvelopeLevel(int v) const {
  return (keyedOn & (1 << (v & 7))) ? voices[v & 7].level : 0;
}

void SpcVoiceBridge::ResetVoices() { std::memset(voices, 0, sizeof voices); }

bool SpcVoiceBridge::StepEnvelope(DspVoice& voice, int samples) {
  voice.accumulator += uint32_t(voice.step) * uint32_t(samples);
  if (voice.accumulator < kUnit) return false;
  bool ended = false;
  const uint32_t units = voice.accumulator >> kFractionBits;
  if (units == 1) {
    voice.accumulator -= kUnit;
  } else {
    const int32_t move = int32_t(std::min<uint32_t>(units - 1, 1u << 16));
    voice.level = voice.direction < 0 ? std::max<int32_t>(voice.level - move, voice.target)
                                      : std::min<int32_t>(voice.level + move, voice.target);
    voice.accumulator &= kUnit - 1;
  }
  if (voice.level == voice.target) {
    if (voice.level <= 0) {
      ended = true;
    } else if (voice.state == EnvelopeAttack) {
      if (voice.sustainLevel == 7) {
        voice.state = EnvelopeSustain;
        Rate(voice, voice.sustainTime, -1, 0);
      } else {
        voice.state = EnvelopeDecay;
        Rate(voice, voice.decayTime, -1, SustainTarget(voice.sustainLevel));
      }
    } else if (voice.state == EnvelopeDecay) {
      voice.state = EnvelopeSustain;
      Rate(voice, voice.sustainTime, -1, 0);
    }
  } else if (voice.level < 0) {
    ended = true;
  } else {
    voice.level += voice.direction;
  }
  Envelope(voice);
  return ended;
}

uint8_t SpcVoiceBridge::UpdateVoices(CSoundDevice* device, int frames, uint8_t flg) {
  uint8_t endedMask = 0;
  for (int v = 0; v < kDspVoices; ++v) {
    DspVoice& voice = voices[v];
    if (voice.state == EnvelopeOff) continue;
    // Pitch modulation has no source here (the model keeps no output of
    // the previous voice), so a PMON voice plays its own pitch.
    const int32_t d = voice.noise ? NoiseRates[flg & 0x1F] : voice.pitch;
    if (d > 0) {
      if (!voice.noteSent) {
        const NoteAndFine nf = PitchToNote(d);
        voice.pitchOffsetSent = nf.fine;
        voice.note = nf.note;
        if (device) {
          device->SetInstrument(v, voice.source);
          device->SetPitch(v, nf.fine);
          device->KeyOn(v, nf.note, -1);
        }
        voice.noteSent = 1;
        voice.lastPitch = d;
      } else if (d != voice.lastPitch) {
        voice.pitchOffsetSent += int32_t(std::trunc(std::log2(double(d) / double(voice.lastPitch)) * 8192.0));
        if (device) device->SetPitch(v, voice.pitchOffsetSent);
        voice.lastPitch = d;
      }
    }
    bool ended = false;
    int passes = frames / kSamplesPerPass;
    while (passes > 0 && !ended) {
      // The passes that leave the accumulator below one unit only add to
      // it: they go in one addition.
      const uint32_t add = uint32_t(voice.step) * uint32_t(kSamplesPerPass);
      if (voice.accumulator < kUnit) {
        const uint32_t quiet =
            add == 0 ? uint32_t(passes) : std::min(uint32_t(passes), (kUnit - 1 - voice.accumulator) / add);
        voice.accumulator += quiet * add;
        passes -= int(quiet);
        if (passes == 0) break;
      }
      ended = StepEnvelope(voice, kSamplesPerPass);
      --passes;
    }
    if (device) device->SetVolumeLR(v, DeviceVolume(voice.envelopedLeft), DeviceVolume(voice.envelopedRight));
    if (ended) {
      voice.state = EnvelopeOff;
      endedMask |= uint8_t(1 << v);
      keyedOn &= uint8_t(~(1 << v));
    }
  }
  return endedMask;
}

}  // namespace apudeck
