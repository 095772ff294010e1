#pragma once
// One YM2151 (OPM) channel: four FM operators with the chip's envelope
// generator, rendered at the output rate. Register writes arrive in the
// form the CYM loader records them (Write); Render adds the channel's
// output, scaled by per-side factors, into a 32-bit stereo block.
//
// Operators are kept in register order: 0 = M1, 1 = M2, 2 = C1, 3 = C2.
// The LFO and the noise generator are not modelled: their registers are
// global to the chip and never reach a channel.
#include <cstdint>

namespace ym2151 {

constexpr double ChipClock = 3579545.0;  // Hz
constexpr int OutputRate = 44100;
constexpr int MaxAttenuation = 1023;  // envelope units of 0.09375 dB

enum class EgStage : uint8_t { Off, Attack, Decay, Sustain, Release };

struct OpmOperator {
  // registers
  uint8_t dt1 = 0, mul = 0, tl = 0, ks = 0, ar = 0, d1r = 0, dt2 = 0, d2r = 0, d1l = 0, rr = 0;
  // state
  uint32_t phase = 0;
  uint32_t step = 0;  // phase increment per output frame (2^32 = one cycle)
  int32_t level = MaxAttenuation;
  EgStage stage = EgStage::Off;
  bool keyed = false;
};

class OpmChannel {
 public:
  // Back to the state after a chip reset: every register 0, every
  // operator silent.
  void Reset();

  // a = 0x20 / 0x28 / 0x30 / 0x38: the channel registers (RL FB CON, KC,
  // KF, PMS AMS); a = 8: key on / off with b's bits 3..6 = M1, C1, M2, C2;
  // a = group 0x40..0xE0 + operator 0..3 (register order): the operator
  // registers DT1 MUL, TL, KS AR, AMS-EN D1R, DT2 D2R, D1L RR.
  void Write(int a, int b);

  // Adds frames stereo frames; left and right multiply a full-scale
  // output (+-1.0) on each side (0 for a side that RL turns off).
  void Render(int32_t* out, int frames, float left, float right);

  bool LeftOn() const { return (rl & 0x40) != 0; }
  bool RightOn() const { return (rl & 0x80) != 0; }

  // The frequency an operator sounds at (Hz), from KC, KF, DT1, DT2, MUL.
  double OperatorFrequency(int op) const;
  const OpmOperator& Operator(int op) const { return ops[op]; }

 private:
  void KeyOn(int op);
  void KeyOff(int op);
  void UpdateSteps();
  int RateIndex(int op, int base) const;  // 0..127 with key scaling
  void EnvelopeTick();
  float Sample();

  uint8_t rl = 0, fb = 0, con = 0, kc = 0, kf = 0;
  OpmOperator ops[4];
  float feedback[2] = {0, 0};  // M1's last two outputs
  uint32_t egCounter = 0;
  uint32_t egClock = 0;  // 16.16 fraction of an envelope tick
  bool stepsDirty = true;
};

// The semitone of an OPM key code's note (bits 0..3), 0 = C#; the unused
// codes 3, 7, 11, 15 sound as the code before them.
int NoteSemitone(int noteCode);

}  // namespace ym2151
