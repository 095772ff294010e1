/*
 * Keeps the DSP's 128-byte register mirror and turns register writes into voice-bridge calls.
 * Reads come from the mirror, except ENVX, which is asked of the bridge, and ENDX, which its read
 * clears. UpdateVoices runs the bridge each frame and folds the voices it reports ended back into
 * ENDX, KON and KOF.
 */
#include "plugins/apudeck/SpcDsp.h"

#include <cstring>

namespace apudeck {

void SpcDsp::Reset() {
  std::memset(regs, 0, sizeof regs);
  // ENDX starts with all eight voices marked ended, and the bridge's keyed-on mask and voices are
  // cleared to agree with the zero KON.
  regs[kDspEndx] = 0xFF;
  regs[kDspFlg] = 0x60;
  regs[kDspKon] = 0;
  regs[kDspKof] = 0;
  bridge.keyedOn = 0;
  bridge.ResetVoices();
}

uint8_t SpcDsp::ReadDspRegister(uint8_t address) {
  address &= 0x7F;
  // Low nibble 8 in any row is that voice's ENVX, so 0x38 reads voice 3's level from the bridge.
  if ((address & 0x0F) == kDspEnvx) return uint8_t(bridge.GetEnvelopeLevel(address >> 4));
  if (address == kDspEndx) {
    const uint8_t value = regs[kDspEndx];
    regs[kDspEndx] = 0;  // a read clears it
    return value;
  }
  return regs[address];
}

void SpcDsp::WriteDspRegister(uint8_t address, uint8_t value) {
  address &= 0x7F;
  const int n = address >> 4;
  uint8_t* voice = regs + 16 * n;
  // Taken before any store, while the mirror still holds the old byte; the volume, source,
  // envelope, PMON and NON cases call the bridge only on a real change.
  const bool changed = regs[address] != value;
  switch (address) {
    case kDspKon:
      if (value == 0) return;  // not even stored
      // Each set bit keys its voice on, even one already keyed: KON 0x05 keys voices 0 and 2 and
      // ORs 0x05 into the mirror.
      for (int v = 0; v < kDspVoices; ++v) {
        if (!(value & (1 << v))) continue;
        bridge.keyedOn |= uint8_t(1 << v);
        regs[kDspKon] |= uint8_t(1 << v);
        bridge.KeyOnVoice(v, regs);
      }
      return;  // the mirror keeps the keyed bits
    case kDspKof:
      // Only voices in the keyed-on mask are released and dropped from KON, but the written byte
      // is stored whole.
      for (int v = 0; v < kDspVoices && value; ++v) {
        if (!(value & (1 << v)) || !(bridge.keyedOn & (1 << v))) continue;
        bridge.keyedOn &= uint8_t(~(1 << v));
        regs[kDspKon] &= uint8_t(~(1 << v));
        bridge.ReleaseVoice(v);
      }
      regs[kDspKof] = value;
      return;
    case kDspFlg:
      if (value & 0x80) {  // soft reset
        regs[kDspEndx] = 0xFF;
        regs[kDspKof] = 0;
        regs[kDspKon] = 0;
        bridge.ResetVoices();
      }
      regs[kDspFlg] = value;
      return;
    case kDspEndx:
      regs[kDspEndx] = 0;
      return;
    case kDspPmon:
      if (changed) bridge.SetPitchModulation(value);
      regs[address] = value;
      return;
    case kDspNon:
      if (changed)
        for (int v = 0; v < kDspVoices; ++v) bridge.SetVoiceNoise(v, (value >> v) & 1);
      regs[address] = value;
      return;
    default:
      break;
  }
  switch (address & 0x0F) {
    case kDspVolL:
      if (changed) bridge.SetVoiceVolume(n, int8_t(value), int8_t(voice[kDspVolR]));
      break;
    case kDspVolR:
      if (changed) bridge.SetVoiceVolume(n, int8_t(voice[kDspVolL]), int8_t(value));
      break;
    case kDspPitchL:
      // Pitch keeps 14 bits and is scaled by 8 on every write, changed or not: high 0x10 with low
      // 0x00 gives 0x1000 * 8 = 0x8000.
      bridge.SetVoicePitch(n, ((voice[kDspPitchH] << 8 | value) & 0x3FFF) * 8);
      break;
    case kDspPitchH:
      bridge.SetVoicePitch(n, ((value << 8 | voice[kDspPitchL]) & 0x3FFF) * 8);
      break;
    case kDspSrcn:
      if (changed) bridge.ChangeVoiceSource(n, value);
      break;
    case kDspAdsr1:
      if (changed) bridge.DecodeEnvelope(n, voice[kDspGain], value, voice[kDspAdsr2]);
      break;
    case kDspAdsr2:
      if (changed) bridge.DecodeEnvelope(n, voice[kDspGain], voice[kDspAdsr1], value);
      break;
    case kDspGain:
      if (changed) bridge.DecodeEnvelope(n, value, voice[kDspAdsr1], voice[kDspAdsr2]);
      break;
    default:  // MVOL, EVOL, EFB, EON, DIR, ESA, EDL, FIR, ENVX, OUTX, the rest
      break;
  }
  regs[address] = value;
}

void SpcDsp::VoiceEnded(int v) {
  const uint8_t bit = uint8_t(1 << (v & 7));
  regs[kDspEndx] |= bit;
  regs[kDspKon] &= uint8_t(~bit);
  regs[kDspKof] &= uint8_t(~bit);
}

void SpcDsp::UpdateVoices(CSoundDevice* device, int frames) {
  const uint8_t ended = bridge.UpdateVoices(device, frames, regs[kDspFlg]);
  for (int v = 0; v < kDspVoices; ++v)
    if (ended & (1 << v)) VoiceEnded(v);
}

}  // namespace apudeck
