#include "engine/mix/WaveMixer.h"

#include "SampleRecord.h"
#include "VoiceRecord.h"
#include "engine/mix/MixerKernel.h"
#include "engine/mix/MixerKernelPosition.h"
#include "engine/sequencer/Voice.h"

AttachmentInfo WaveMixerInfo = {
    .size = AttachmentInfoSize,
    .reserved4 = 0,
    .reserved8 = 0,
    .name = PlainMixerKernel.name,
    .author = "dorvesta",
    .description = "no intereportion mixer",
    .flags = 0,
    .reserved28 = {},
    .render = WaveMixerRender,
    .proc = WaveMixerProc,
};

namespace {

// Makes kernel the current one and shows its name in WaveMixer's record.
void UseKernel(const MixerKernel* kernel) {
  SelectMixerKernel(kernel);
  const char* name = kernel->name;
  __atomic_store_n(&WaveMixerInfo.name, name, __ATOMIC_RELEASE);
}

int64_t CeilDiv(int64_t x, int64_t d) { return (x + d - 1) / d; }

// One render call of a voice: the routine, the voice's position in 48.16
// and where each stretch lands in the output.
struct Stretch {
  VoiceRecord* voice;
  MixRoutine routine;
  const uint8_t* data;
  int32_t* out;
  int volume, pan;
  bool high;
  int64_t pos;
  int64_t step;

  // Renders n frames from pos (split into calls the routines can count).
  void Render(int64_t n) {
    while (n > 0) {
      const int c = n > MixMaxFrames ? MixMaxFrames : static_cast<int>(n);
      voice->step = static_cast<int32_t>(step);
      if (high) {
        mixpos::StoreHigh(voice, pos);
      } else {
        mixpos::StoreLow(voice, pos);
      }
      routine(c, out, data, voice, volume, pan);
      out += 2 * c;
      pos += step * c;
      n -= c;
    }
  }
  void Finish() {
    voice->step = static_cast<int32_t>(step);
    if (high) {
      mixpos::StoreHigh(voice, pos);
    } else {
      mixpos::StoreLow(voice, pos);
    }
  }
};

}  // namespace

int WaveMixerRender(VoiceRecord* voice, int32_t* out, int frames) {
  if (frames <= 0) return 0;
  if (voice->step == 0) return 1;
  const SampleRecord* s = voice->sample;
  if (s == nullptr || s->data == nullptr || s->length <= 0) return 1;

  int slot = MixSlotSkip;
  if (voice->outVolume != 0) {
    const int format = s->bytesPerSample * 16 + s->channels;
    switch (format) {
      case 0x11:
        slot = MixSlotMono8;
        break;
      case 0x21:
        slot = MixSlotMono16;
        break;
      case 0x12:
        slot = MixSlotStereo8;
        break;
      case 0x22:
        slot = MixSlotStereo16;
        break;
      default:
        return 0;
    }
  }
  const MixerKernel* kernel = CurrentMixerKernel.load(std::memory_order_acquire);
  const MixRoutine routine = __atomic_load_n(&kernel->routines[slot], __ATOMIC_ACQUIRE);
  if (routine == nullptr) return 1;

  // Every routine of the interpolating kernel but the silent advance keeps
  // the fraction in the high half.
  const bool high = kernel == &InterpolationMixerKernel && slot != MixSlotSkip;
  Stretch st{voice, routine, s->data, out, voice->outVolume, voice->outPan, high, 0, voice->step};
  st.pos = st.high ? mixpos::LoadHigh(voice) : mixpos::LoadLow(voice);
  if (st.pos < 0) st.pos = 0;

  // Every position rendered stays below the end of the data, so a routine
  // reads at most the frame after it: the guard frame.
  const int64_t dataEnd = static_cast<int64_t>(s->length) << 16;
  int mode = s->loopMode;
  int64_t loopB = 0, loopE = 0;
  if (mode == LoopForward || mode == LoopPingPong) {
    loopB = (static_cast<int64_t>(s->loopStart) << 16) | (s->loopStartFrac >> 16);
    loopE = (static_cast<int64_t>(s->loopEnd) << 16) | (s->loopEndFrac >> 16);
    if (loopE > dataEnd) loopE = dataEnd;
    if (s->loopStart < 0 || loopB >= loopE) mode = LoopNone;
  } else {
    mode = LoopNone;
  }
  // Only a ping-pong loop plays backwards.
  if (mode != LoopPingPong && st.step < 0) st.step = -st.step;

  int64_t left = frames;
  if (mode == LoopForward) {
    const int64_t length = loopE - loopB;
    while (left > 0) {
      if (st.pos >= loopE) st.pos = loopB + (st.pos - loopE) % length;
      int64_t n = CeilDiv(loopE - st.pos, st.step);
      if (n > left) n = left;
      st.Render(n);
      left -= n;
    }
    st.Finish();
    return 0;
  }
  if (mode == LoopPingPong) {
    while (left > 0) {
      // A turn keeps the position inside the loop.
      if (st.pos >= loopE) {
        if (st.step > 0) st.step = -st.step;
        st.pos = loopE - 1;
      } else if (st.step < 0 && st.pos <= loopB) {
        st.step = -st.step;
        st.pos = loopB;
      }
      int64_t n = st.step > 0 ? CeilDiv(loopE - st.pos, st.step) : CeilDiv(st.pos - loopB, -st.step);
      if (n < 1) n = 1;
      if (n > left) n = left;
      st.Render(n);
      left -= n;
    }
    st.Finish();
    return 0;
  }
  // One-shot: playing ends one frame before the last. A call that reaches
  // the end reports it, so the voice is gone for every event after its end
  // however the calls are cut.
  const int64_t end = dataEnd - 65536;
  if (st.pos >= end) {
    st.Finish();
    return 1;
  }
  const int64_t n = CeilDiv(end - st.pos, st.step);
  st.Render(n < left ? n : left);
  st.Finish();
  return n <= left ? 1 : 0;
}

int WaveMixerProc(VoiceRecord* voice, int message, int a, int b) {
  switch (message) {
    case AttachMsgAttach:
      UseKernel(&PlainMixerKernel);
      break;
    case AttachMsgSetParameter:
      UseKernel(a == 1 ? &InterpolationMixerKernel : &PlainMixerKernel);
      break;
    case AttachMsgAmplify: {
      const uint32_t divisor = a == 0 ? 1u : static_cast<uint32_t>(a);
      const MixerKernel* kernel = CurrentMixerKernel.load(std::memory_order_acquire);
      if (kernel->setAmplify != nullptr) kernel->setAmplify(double(0x7FFFFFFFu / divisor));
      break;
    }
    case AttachMsgNoteOn:
      if (voice != nullptr) {
        voice->samplePos = 0;
        voice->sampleFrac = 0;
      }
      break;
    case AttachMsgPitch:
      if (voice != nullptr) static_cast<CVoice*>(voice)->ComputeStep();
      break;
    default:
      break;
  }
  return 0;
}
