/*
 * Models one YM2151 channel. Write decodes register bytes into channel and operator fields and
 * keys operators on and off. Changes to KC, KF, DT1, MUL or DT2 only mark the phase steps stale;
 * the next Render recomputes them through OperatorFrequency. Each output frame, Render first runs
 * as many envelope ticks as have come due, then Sample combines the four operators in the order
 * CON selects, with M1 feeding back on itself. Render wrap-adds the scaled result into the stereo
 * block. The sine and attenuation tables are built once, on first use.
 */
#include "plugins/synths/ym2151/OpmChannel.h"

#include <cmath>

namespace ym2151 {
namespace {

// Detune DT1 in units of (clock / 64) / 2^20 Hz, per DT1 magnitude and the
// key code's top five bits.
constexpr uint8_t kDt1[4][32] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2,  2,  3,  3,  3,  4,  4,  4,  5,  5,  6,  6,  7,
     8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};

// DT2 in 1/64 semitones: +0, +600, +781 and +950 cents.
constexpr int kDt2[4] = {0, 384, 500, 608};

// Envelope increments: eight steps per row, one row per rate's low bits.
constexpr uint8_t kEgInc[19][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 2},
    {1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 2, 2, 1, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2},
    {2, 2, 2, 4, 2, 2, 2, 4}, {2, 4, 2, 4, 2, 4, 2, 4}, {2, 4, 4, 4, 2, 4, 4, 4},
    {4, 4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 8, 4, 4, 4, 8}, {4, 8, 4, 8, 4, 8, 4, 8},
    {4, 8, 8, 8, 4, 8, 8, 8}, {8, 8, 8, 8, 8, 8, 8, 8}, {16, 16, 16, 16, 16, 16, 16, 16},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

// Rate index 0..127: 0..31 never move, 32..95 the chip's rates 0..15 (four
// steps each), 96..127 as fast as rate 15.
struct RateTables {
  // Per rate index: an envelope step happens only on ticks where egCounter's low shift bits are
  // all zero, and row picks the kEgInc row that gives the step size.
  uint8_t shift[128];
  uint8_t row[128];
  constexpr RateTables() : shift(), row() {
    for (int i = 0; i < 128; ++i) {
      if (i < 32) {
        shift[i] = 0;
        // Row 18 is all zeros, so these rates never change the level.
        row[i] = 18;
      } else if (i < 80) {
        // For example, i = 32 gives shift 11 and row 0 (a step every 2048 ticks), and i = 79 gives
        // shift 0 and row 3.
        shift[i] = uint8_t(11 - (i - 32) / 4);
        row[i] = uint8_t((i - 32) % 4);
      } else if (i < 92) {
        shift[i] = 0;
        // These indices step on every tick and use rows 4..15, so the step size grows with the
        // index.
        row[i] = uint8_t(4 + (i - 80));
      } else {
        shift[i] = 0;
        // Row 16 adds 8 on every tick.
        row[i] = 16;
      }
    }
  }
};
// Being constexpr, the rate tables are built at compile time.
constexpr RateTables kRates;

constexpr int kSineBits = 12;
constexpr int kSineSize = 1 << kSineBits;

struct Tables {
  float sine[kSineSize];
  float amplitude[MaxAttenuation + 1];  // attenuation units to a factor
  Tables() {
    // The half-step offset samples each slot at its centre, so no entry lands exactly on a zero
    // crossing and the two half-cycles mirror each other.
    for (int i = 0; i < kSineSize; ++i) sine[i] = float(std::sin((i + 0.5) * 2.0 * M_PI / kSineSize));
    // Each unit is 0.09375 dB: i = 64 is 6 dB, a factor of about 0.501.
    for (int i = 0; i < MaxAttenuation; ++i) amplitude[i] = float(std::pow(10.0, -i * 0.09375 / 20.0));
    // The top attenuation maps to exact silence.
    amplitude[MaxAttenuation] = 0.0f;
  }
};
// As a function-local static, the table is built on the first call, and that initialisation is
// thread-safe.
const Tables& T() {
  static const Tables tables;
  return tables;
}

// Envelope ticks per output frame in 16.16: the envelope runs once every
// three chip samples of clock / 64.
const uint32_t kEgAdd = uint32_t(std::lround(ChipClock / 64.0 / 3.0 / OutputRate * 65536.0));

constexpr int kNoteSemitone[16] = {0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 8, 8, 9, 10, 11, 11};

}  // namespace

// The mask maps any int into the 16-entry table.
int NoteSemitone(int noteCode) { return kNoteSemitone[noteCode & 15]; }

// Assigning a default-constructed channel sets every register to 0, every level to MaxAttenuation,
// every stage to Off, and marks the steps stale.
void OpmChannel::Reset() { *this = OpmChannel(); }

void OpmChannel::Write(int a, int b) {
  const uint8_t v = uint8_t(b);
  // The key register's low bits (the chip's channel select) are ignored here.
  if (a == 8) {
    // b's bits 3..6 name M1, C1, M2, C2; the operators are in register order.
    static constexpr int kBitToOp[4] = {0, 2, 1, 3};
    for (int bit = 0; bit < 4; ++bit) {
      const int op = kBitToOp[bit];
      // KeyOn and KeyOff do nothing when the operator is already in that state, so rewriting the
      // same bits does not restart a note.
      if (v & (0x08 << bit))
        KeyOn(op);
      else
        KeyOff(op);
    }
    return;
  }
  // The low three bits of a channel register address are ignored here.
  if (a >= 0x20 && a < 0x40) {
    switch (a & 0xF8) {
      case 0x20:
        // Only bits 6 and 7 are kept; LeftOn and RightOn test them.
        rl = v & 0xC0;
        fb = (v >> 3) & 7;
        con = v & 7;
        break;
      case 0x28:
        kc = v & 0x7F;
        stepsDirty = true;
        break;
      case 0x30:
        // The top six bits are kept, counted as 1/64 semitone in OperatorFrequency.
        kf = v >> 2;
        stepsDirty = true;
        break;
      default:  // PMS / AMS: the LFO is not modelled
        break;
    }
    return;
  }
  // Only addresses of the form group + 0..3 pass; any address with one of bits 2..4 set is
  // dropped.
  if (a < 0x40 || a > 0xE3 || (a & 0x1C) != 0) return;
  OpmOperator& o = ops[a & 3];
  switch (a & 0xE0) {
    case 0x40:
      // Bit 2 of DT1 is the sign and bits 0..1 are the magnitude, as OperatorFrequency reads them.
      o.dt1 = (v >> 4) & 7;
      o.mul = v & 15;
      stepsDirty = true;
      break;
    case 0x60:
      // In Sample, each TL step adds 8 attenuation units.
      o.tl = v & 0x7F;
      break;
    case 0x80:
      o.ks = v >> 6;
      o.ar = v & 31;
      break;
    case 0xA0:
      o.d1r = v & 31;
      break;
    case 0xC0:
      o.dt2 = v >> 6;
      o.d2r = v & 31;
      stepsDirty = true;
      break;
    case 0xE0:
      o.d1l = v >> 4;
      o.rr = v & 15;
      break;
    default:
      break;
  }
}

int OpmChannel::RateIndex(int op, int base) const {
  // Key scaling keeps the top 2 + ks bits of kc: for kc = 0x7F, ks 0 gives 3 and ks 3 gives 31.
  const int ksr = kc >> (5 - ops[op].ks);
  const int i = base + ksr;
  return i > 127 ? 127 : i;
}

void OpmChannel::KeyOn(int op) {
  OpmOperator& o = ops[op];
  if (o.keyed) return;
  o.keyed = true;
  o.phase = 0;
  // AR 0 gives rate 0, which never moves. At rate 94 or above the attack is skipped and the level
  // jumps straight to 0; AR 31 (base 94) always gets there.
  const int rate = o.ar ? RateIndex(op, 32 + 2 * o.ar) : 0;
  if (rate >= 32 + 62) {
    o.level = 0;
    o.stage = EgStage::Decay;
  } else {
    o.stage = EgStage::Attack;
  }
}

void OpmChannel::KeyOff(int op) {
  OpmOperator& o = ops[op];
  if (!o.keyed) return;
  o.keyed = false;
  // An operator already Off stays Off.
  if (o.stage != EgStage::Off) o.stage = EgStage::Release;
}

double OpmChannel::OperatorFrequency(int op) const {
  const OpmOperator& o = ops[op];
  const int octave = (kc >> 4) & 7;
  // A4 (octave 4, note code 10) is 440 Hz at the chip's clock.
  const double semis = octave * 12 + NoteSemitone(kc) - 56 + (kf + kDt2[o.dt2]) / 64.0;
  double hz = 440.0 * std::exp2(semis / 12.0);
  // Bit 2 of DT1 makes this offset negative, below.
  const double detune = kDt1[o.dt1 & 3][kc >> 2] * (ChipClock / 64.0) / 1048576.0;
  hz += (o.dt1 & 4) ? -detune : detune;
  // MUL 0 halves the frequency.
  return hz * (o.mul ? double(o.mul) : 0.5);
}

void OpmChannel::UpdateSteps() {
  stepsDirty = false;
  for (int op = 0; op < 4; ++op) {
    double hz = OperatorFrequency(op);
    // A negative DT1 can push a very low note below 0 Hz, and the unsigned step cannot hold that.
    if (hz < 0) hz = 0;
    // step = hz / 44100 * 2^32: 440 Hz gives about 42852281. The mask keeps the low 32 bits when
    // hz reaches the output rate.
    ops[op].step = uint32_t(std::llround(hz / OutputRate * 4294967296.0) & 0xFFFFFFFFu);
  }
}

void OpmChannel::EnvelopeTick() {
  ++egCounter;
  for (int op = 0; op < 4; ++op) {
    OpmOperator& o = ops[op];
    int base;
    switch (o.stage) {
      case EgStage::Attack:
        base = o.ar ? 32 + 2 * o.ar : 0;
        break;
      case EgStage::Decay:
        base = o.d1r ? 32 + 2 * o.d1r : 0;
        break;
      case EgStage::Sustain:
        base = o.d2r ? 32 + 2 * o.d2r : 0;
        break;
      case EgStage::Release:
        // RR has four bits, so it is scaled by 4; RR 15 gives base 94.
        base = 34 + 4 * o.rr;
        break;
      default:
        continue;
    }
    const int rate = base ? RateIndex(op, base) : 0;
    const int shift = kRates.shift[rate];
    // Skip this operator unless the counter's low shift bits are all zero.
    if (egCounter & ((1u << shift) - 1)) continue;
    // The counter bits above the shift walk the row's eight entries in turn.
    const int inc = kEgInc[kRates.row[rate]][(egCounter >> shift) & 7];
    if (o.stage == EgStage::Attack) {
      // ~level is -level - 1, so the level falls by about a sixteenth of itself times inc. For
      // example, from 1023 with inc 1: -1024 >> 4 = -64, giving 959.
      o.level += (~o.level * inc) >> 4;
      if (o.level <= 0) {
        o.level = 0;
        o.stage = EgStage::Decay;
      }
      continue;
    }
    o.level += inc;
    // For example, D1L 4 ends Decay at level 128, and D1L 15 at 992.
    if (o.stage == EgStage::Decay && o.level >= (o.d1l == 15 ? 31 * 32 : o.d1l * 32))
      o.stage = EgStage::Sustain;
    // Decay and Sustain stay silent at the cap until key off; only Release moves on to Off.
    if (o.level >= MaxAttenuation) {
      o.level = MaxAttenuation;
      if (o.stage == EgStage::Release) o.stage = EgStage::Off;
    }
  }
}

float OpmChannel::Sample() {
  const Tables& t = T();
  // One operator's output for a phase modulation in 2^-32 cycles.
  auto out = [&t](const OpmOperator& o, uint32_t mod) {
    // For example, TL 127 alone adds 1016 units, nearly silent.
    const int att = o.level + 8 * o.tl;
    if (att >= MaxAttenuation) return 0.0f;
    // The top twelve bits of the modulated phase index the sine table.
    return t.sine[((o.phase + mod) >> (32 - kSineBits)) & (kSineSize - 1)] * t.amplitude[att];
  };
  // A modulator at full output moves its carrier by four cycles.
  auto pm = [](float m) { return uint32_t(int64_t(m * 17179869184.0f)); };

  uint32_t fbMod = 0;
  // The sum of M1's last two outputs, times 2^(fb + 25). With fb 7, two full outputs shift the
  // phase by 2^33, that is two cycles.
  if (fb) fbMod = uint32_t(int64_t((feedback[0] + feedback[1]) * std::ldexp(1.0f, fb + 25)));
  const float m1 = out(ops[0], fbMod);
  // The history moves on only after m1 is computed, so the feedback uses the two previous frames.
  feedback[0] = feedback[1];
  feedback[1] = m1;
  const OpmOperator &M2 = ops[1], &C1 = ops[2], &C2 = ops[3];
  float s = 0;
  // CON chooses which outputs modulate which operators and which operators are summed.
  switch (con) {
    case 0: {
      const float c1 = out(C1, pm(m1));
      const float m2 = out(M2, pm(c1));
      s = out(C2, pm(m2));
      break;
    }
    case 1: {
      const float c1 = out(C1, 0);
      const float m2 = out(M2, pm(m1 + c1));
      s = out(C2, pm(m2));
      break;
    }
    case 2: {
      const float c1 = out(C1, 0);
      const float m2 = out(M2, pm(c1));
      s = out(C2, pm(m1 + m2));
      break;
    }
    case 3: {
      const float c1 = out(C1, pm(m1));
      const float m2 = out(M2, 0);
      s = out(C2, pm(c1 + m2));
      break;
    }
    case 4: {
      const float c1 = out(C1, pm(m1));
      const float m2 = out(M2, 0);
      s = c1 + out(C2, pm(m2));
      break;
    }
    case 5:
      s = out(C1, pm(m1)) + out(M2, pm(m1)) + out(C2, pm(m1));
      break;
    case 6:
      s = out(C1, pm(m1)) + out(M2, 0) + out(C2, 0);
      break;
    default:
      // CON 7: all four operators sound in parallel, unmodulated apart from M1's feedback.
      s = m1 + out(C1, 0) + out(M2, 0) + out(C2, 0);
      break;
  }
  // The phases advance after every operator has been read, so all four use this frame's phase.
  for (OpmOperator& o : ops) o.phase += o.step;
  // Up to four summed carriers can exceed full scale, so the sum is clamped to +-1.
  return s > 1.0f ? 1.0f : s < -1.0f ? -1.0f : s;
}

void OpmChannel::Render(int32_t* out, int frames, float left, float right) {
  // Pitch changes since the last call take effect at the start of the block.
  if (stepsDirty) UpdateSteps();
  if (!LeftOn()) left = 0;
  if (!RightOn()) right = 0;
  for (int i = 0; i < frames; ++i) {
    // The 16.16 accumulator carries the fraction, so the envelope runs at its own rate whatever
    // the block sizes.
    egClock += kEgAdd;
    while (egClock >= 65536) {
      egClock -= 65536;
      EnvelopeTick();
    }
    const float s = Sample();
    // Wrap-around adds, as the mixer's: many loud voices may pass 32 bits.
    out[2 * i] = int32_t(uint32_t(out[2 * i]) + uint32_t(int32_t(s * left)));
    out[2 * i + 1] = int32_t(uint32_t(out[2 * i + 1]) + uint32_t(int32_t(s * right)));
  }
}

}  // namespace ym2151
