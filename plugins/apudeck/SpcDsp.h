#pragma once
// The sound DSP as the plug-in models it: a 128-byte register mirror that
// every write updates, the decoding of writes into voice-model actions, the
// computed reads of ENVX and ENDX, and the voice bridge it feeds.
#include <cstdint>

#include "plugins/apudeck/SpcDspPort.h"
#include "plugins/apudeck/SpcVoiceBridge.h"

class CSoundDevice;

namespace apudeck {

// Global register addresses.
inline constexpr uint8_t kDspMvolL = 0x0C, kDspMvolR = 0x1C, kDspEvolL = 0x2C, kDspEvolR = 0x3C;
inline constexpr uint8_t kDspKon = 0x4C, kDspKof = 0x5C, kDspFlg = 0x6C, kDspEndx = 0x7C;
inline constexpr uint8_t kDspEfb = 0x0D, kDspPmon = 0x2D, kDspNon = 0x3D, kDspEon = 0x4D;
inline constexpr uint8_t kDspDir = 0x5D, kDspEsa = 0x6D, kDspEdl = 0x7D;
// Per-voice register offsets (voice n at 16n).
inline constexpr uint8_t kDspVolL = 0, kDspVolR = 1, kDspPitchL = 2, kDspPitchH = 3, kDspSrcn = 4,
                         kDspAdsr1 = 5, kDspAdsr2 = 6, kDspGain = 7, kDspEnvx = 8, kDspOutx = 9;

class SpcDsp final : public ISpcDspPort {
 public:
  uint8_t regs[128] = {};
  SpcVoiceBridge bridge;

  // Power-on state: mirror 0, ENDX 0xFF, FLG 0x60, keyed-on mask 0, voices off.
  void Reset();

  uint8_t ReadDspRegister(uint8_t address) override;
  void WriteDspRegister(uint8_t address, uint8_t value) override;
  // Only a read of ENDX while it holds bits changes anything: ENVX and every
  // other register read as stored or computed.
  bool ReadChangesState(uint8_t address) const override {
    return (address & 0x7F) == kDspEndx && regs[kDspEndx] != 0;
  }

  // A voice ended: its ENDX bit set, its KON and KOF bits cleared.
  void VoiceEnded(int v);

  // The bridge's per-frame update; ended voices go through VoiceEnded.
  void UpdateVoices(CSoundDevice* device, int frames);
};

}  // namespace apudeck
