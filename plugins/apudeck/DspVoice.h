#pragma once
// The bridge's model of one DSP voice: key state, pitch, volumes and the
// envelope. All fields are zero after a reset.
#include <cstdint>

namespace apudeck {

enum EnvelopeState : int32_t {
  EnvelopeOff = 0,  // silent, not updated
  EnvelopeAttack = 1,
  EnvelopeDecay = 2,
  EnvelopeSustain = 3,
  EnvelopeRelease = 4,
};

enum EnvelopeMode : int32_t {
  EnvelopeModeNone = 0,
  EnvelopeModeAdsr = 1,
  EnvelopeModeDirectGain = 2,
  EnvelopeModeGainIncrease = 3,
  EnvelopeModeGainDecrease = 4,
};

struct DspVoice {
  int32_t state;            // EnvelopeState
  int32_t noise;            // the voice's NON bit
  int16_t volumeLeft;       // VOL(L), -128..127
  int16_t volumeRight;      // VOL(R)
  int32_t pitch;            // 14-bit DSP pitch << 3; 32768 is unity
  int32_t lastPitch;        // last pitch sent
  int32_t noteSent;         // flag: program, note and key-on were sent
  int32_t pitchOffsetSent;  // 1/8192 octave
  int32_t note;             // note sent
  uint16_t source;          // SRCN: the program on the device
  int32_t level;            // envelope level 0..127
  int16_t envelopedLeft;    // volume * level >> 7
  int16_t envelopedRight;
  int16_t target;        // envelope target level
  uint32_t accumulator;  // fraction in 1/2^24 level steps
  int32_t step;          // per output sample, same units
  int32_t direction;     // +1, -1 or 0
  int32_t attackTime;    // ms, -1 never
  int32_t decayTime;
  int32_t sustainTime;
  int32_t releaseTime;
  int32_t sustainLevel;  // SL 0..7
  int32_t mode;          // EnvelopeMode

  bool operator==(const DspVoice&) const = default;
};

}  // namespace apudeck
