// ym2151.hsp: the voice renderer the CYM loader asks for. One voice is one
// OPM channel; AttachMsgControl carries the register writes as the loader
// records them. The output is scaled by the voice's outVolume and outPan
// and by the song's amplification exactly as WaveMixer scales a full-scale
// 16-bit sample.
#include <atomic>
#include <cstdint>

#include "AttachmentInfo.h"
#include "VoiceRecord.h"
#include "plugins/synths/ym2151/VoiceTable.h"

namespace {

// Lives as long as the library: no voice renders through it once it is
// unloaded.
ym2151::VoiceTable table;
ym2151::VoiceTable& Table() { return table; }

std::atomic<int32_t> attachedSlots{0};
std::atomic<int32_t> mixGain{8192};  // trunc(65536 / amplification), 8 until told

// WaveMixer's pan law (the interpolating kernel's, which the plain one
// follows within a fraction of a dB): 255 on the near side.
int PanLeft(int pan) { return pan < 0 ? 255 : 254 - 2 * pan; }
int PanRight(int pan) { return pan < 0 ? 2 * (pan + 128) : 255; }

int Render(VoiceRecord* voice, int32_t* out, int frames) {
  if (frames <= 0 || out == nullptr) return 0;
  ym2151::OpmChannel* channel = Table().Find(voice);
  if (channel == nullptr) return 0;
  int volume = voice->outVolume, pan = voice->outPan;
  volume = volume < 0 ? 0 : volume > 255 ? 255 : volume;
  pan = pan < -128 ? -128 : pan > 127 ? 127 : pan;
  const int64_t gain = mixGain.load(std::memory_order_relaxed);
  // A full-scale sample (32767) times WaveMixer's factor gain x pan x volume >> 17.
  const float left = float(32767.0 * double((gain * PanLeft(pan) * volume) >> 17));
  const float right = float(32767.0 * double((gain * PanRight(pan) * volume) >> 17));
  channel->Render(out, frames, left, right);
  return 0;
}

int Proc(VoiceRecord* voice, int message, int a, int b) {
  switch (message) {
    case AttachMsgAttach:
      attachedSlots.fetch_add(1);
      return 0;
    case AttachMsgDetach:
      if (attachedSlots.fetch_sub(1) == 1) Table().DropAll();
      return 0;
    case AttachMsgAmplify: {
      // As WaveMixer: the amplification is 0x7FFFFFFF / a (a of 0 counts
      // as 1), at least 1.
      const uint32_t divisor = a == 0 ? 1u : uint32_t(a);
      double amplify = double(0x7FFFFFFFu / divisor);
      if (amplify < 1.0) amplify = 1.0;
      mixGain.store(int32_t(65536.0 / amplify));
      return 0;
    }
    case AttachMsgNoteOn:
      Table().Claim(voice);
      return 0;
    case AttachMsgNoteOff:
      Table().Drop(voice);
      return 0;
    case AttachMsgControl:
      if (ym2151::OpmChannel* channel = Table().Find(voice)) channel->Write(a & 0xFF, b & 0xFF);
      return 0;
    case AttachMsgPitch:
      return 0;  // the pitch comes from the key code registers
    default:
      return 0;
  }
}

AttachmentInfo info = {
    .size = AttachmentInfoSize,
    .reserved4 = 0,
    .reserved8 = 0,
    .name = "YM2151",
    .author = "tolv",
    .description = "four-operator FM (OPM) voice, without LFO and noise",
    .flags = AttachFlagWantNoteOff,
    .reserved28 = {},
    .render = Render,
    .proc = Proc,
};

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &info; }
