#include "plugins/loaders/opmbridge/DriverMirror.h"

#include <algorithm>
#include <cmath>

#include "CSoundDevice.h"

namespace {

// OPM note codes 0..15 to semitones within the octave.
constexpr int32_t OpmKeyCodeTable[16] = {0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, 0};

// The driver's words are another program's: every product is taken in 64
// bits and clamped before it becomes a device argument.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int32_t ChannelPitch(int32_t frequency) {
  const double pitch = std::trunc(double(frequency) * 4.25116761805916);
  return int32_t(std::clamp(pitch, double(INT32_MIN), double(INT32_MAX)));
}

}  // namespace

int32_t OpmPitchOffset(int32_t keyCode, int32_t note, int32_t fine) {
  const int64_t semitone = OpmKeyCodeTable[keyCode & 15] + (int64_t(keyCode) >> 4) * 12;
  return Clamp32((semitone - note) * 8192 / 12 + int64_t(fine) * 10);
}

int32_t MirrorLevel(const MdxDriverChannel& r) {
  int64_t level = 0;
  if (r.kind == MdxChannelFm) level = int64_t(r.fmLevel) * 8;
  if (r.kind == MdxChannelPcm) level = int64_t(r.pcmVolume) * 255 / 15;
  return int32_t(std::clamp<int64_t>(level, 0, 255));
}

void SetupOpmDevice(ILiveDevice* d) {
  d->CreateSong(0, 99, 16, 16, 16, 0);
  for (int32_t ch = 0; ch < 16; ++ch) d->SetPolyphony(ch, 1);
  for (int32_t program = 0; program < 99; ++program) d->SetInstrumentName(program, 0, 0, "OPM INST.");
  d->SuspendChannels(1);
  d->SetAmplify(1.0);
}

void MirrorDriverState(ILiveDevice* device, const DriverStatusTable& table, MirrorMemory& memory) {
  if (device == nullptr) return;
  const int32_t count = std::clamp(table.channelCount, 0, MdxDriverChannels);
  for (int32_t i = 0; i < count; ++i) {
    const MdxDriverChannel& r = table.channels[i];
    const int32_t level = MirrorLevel(r);
    if (r.kind == MdxChannelFm) device->SetVolume(i, Clamp32(int64_t(r.fmLevel) * 16));
    if (r.kind == MdxChannelPcm) device->SetVolume(i, level);
    // The tone first: a key-on takes the channel's instrument, and a channel
    // without one (the first mirror of a song) would get no voice to show.
    device->SetInstrument(i, r.tone);
    if (r.keyOn == 1) {
      if (r.keyOnCounter != memory.keyOnCounter[i]) {
        if (r.note >= 0 && r.note <= 127) device->KeyOn(i, r.note, -1);
        device->SetChannelPeak(i, level * 524288);
      } else {
        device->SetChannelPeak(i, 0);
      }
      memory.keyOnCounter[i] = r.keyOnCounter;
    } else {
      device->NoteCut(i, -1);
    }
    device->SetVoiceVolume(i, 0, level);
    device->SetPitch(i, ChannelPitch(r.frequency));
    device->SetVoicePan(i, 0, std::clamp(r.voicePan, -128, 127));
    device->SetVoicePitch(i, 0, OpmPitchOffset(r.keyCode, r.note, r.fine));
    device->SetChannelStream(i, intptr_t(r.channelStream));
    device->SetChannelWait(i, r.channelWait);
  }
}
