#pragma once
// The voice bridge: eight DspVoice models fed by the register decoder, turned
// once per emulation frame into calls on the song's live device. Voice n plays
// on channel n; its source number is the device program holding the sample
// decoded at load time.
#include <cstdint>

#include "plugins/apudeck/DspVoice.h"

class CSoundDevice;

namespace apudeck {

inline constexpr int kDspVoices = 8;
// The rate a decoded sample is registered with, at base note 48 (so note 60
// plays it at this rate).
inline constexpr int32_t kSampleRate = 16726;
inline constexpr int32_t kSampleBaseNote = 48;

struct NoteAndFine {
  int32_t note;  // 0..127
  int32_t fine;  // 1/8192 octave from the note
};

// The device note and fine offset at which a sample registered at kSampleRate
// plays at the rate the hardware plays a DSP pitch value d (DSP pitch << 3):
// d * 32000 / 32768 Hz. d > 0.
NoteAndFine PitchToNote(int32_t d);

// The device's 0..255 level of an enveloped volume: its magnitude (inverted
// phase is heard as the same loudness), scaled so that VOL 127 at full
// envelope (126) reaches 255.
int32_t DeviceVolume(int32_t enveloped);

class SpcVoiceBridge {
 public:
  DspVoice voices[kDspVoices] = {};
  uint8_t keyedOn = 0;          // bit n: voice n keyed on, not yet ended or keyed off
  uint8_t pitchModulation = 0;  // PMON
  int32_t outputRate = 0;       // 44100 after the loader's set-up; 0: no envelope moves

  // `regs` is the DSP register mirror (128 bytes).
  void KeyOnVoice(int v, const uint8_t* regs);
  void ReleaseVoice(int v);
  void DecodeEnvelope(int v, uint8_t gain, uint8_t adsr1, uint8_t adsr2);
  void SetVoiceVolume(int v, int16_t left, int16_t right);
  void SetVoicePitch(int v, int32_t pitch);
  void SetVoiceNoise(int v, int32_t flag);
  void ChangeVoiceSource(int v, uint16_t source);
  void SetPitchModulation(uint8_t mask);
  int32_t GetEnvelopeLevel(int v) const;
  void ResetVoices();  // every voice Off, no device call; keyedOn untouched

  // The per-frame update over `frames` output frames; `flg` is the FLG
  // register (noise clock). Calls the device (may be null). Returns the mask
  // of the voices that ended in this frame; their keyed-on bits are cleared.
  uint8_t UpdateVoices(CSoundDevice* device, int frames, uint8_t flg);

 private:
  void Rate(DspVoice& voice, int32_t time, int32_t direction, int32_t target);
  static void Envelope(DspVoice& voice);  // enveloped volumes from the level
  // One pass over `samples` output samples; true when the voice ended.
  bool StepEnvelope(DspVoice& voice, int samples);
};

}  // namespace apudeck
