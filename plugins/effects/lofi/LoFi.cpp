// lofi: "LO-FI" lowers the effective sample rate by sample-and-hold.
#include <cstdint>
#include <cstdlib>

#include "EffectInfo.h"

namespace {

struct Channel {
  int32_t countdown;
  int32_t held;
};

struct Instance {
  Channel channels[2];  // left, right
};

// The countdown runs in hundredths of a frame: 4410000 / rate per held
// value, 100 per frame. It is put back at the end of every call, so each
// call samples afresh from its first frame.
void SampleAndHold(Channel& ch, int32_t* dst, const int32_t* src, int32_t frames, int32_t stride,
                   int32_t rate) {
  if (rate < 1) rate = 1;  // the host clamps to 1..44100; no division by zero here either
  const int32_t saved = ch.countdown;
  int32_t c = ch.countdown;
  for (int32_t i = 0; i < frames; ++i) {
    if (c <= 0) {
      c = 4410000 / rate;
      ch.held = src[i * stride];
    }
    dst[i * stride] = ch.held;
    c -= 100;
  }
  ch.countdown = saved;
}

EffectExportInfo gInfo = {
    .size = EffectExportInfoSize,
    .reserved0 = 0,
    .reserved1 = 1,
    .name = "LO-FI",
    .author = "VEK",
    .description = "LO-FI",
    .params = {{1, 44100, 22050}, {0, 0, 0}, {0, 0, 0}},
    .paramNames = {"SPLT", "", ""},
    .reserved2 = 0,
};

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &gInfo; }

TOLV_EFFECT_EXPORT void* Create() { return std::calloc(1, sizeof(Instance)); }

TOLV_EFFECT_EXPORT void Destroy(void* handle) { std::free(handle); }

TOLV_EFFECT_EXPORT void EffectSt(void* handle, int32_t* dst, int32_t* src, int32_t frames, int32_t rate,
                                 int32_t, int32_t) {
  auto* inst = static_cast<Instance*>(handle);
  if (!inst || !dst || !src || frames <= 0) return;
  SampleAndHold(inst->channels[0], dst, src, frames, 2, rate);
  SampleAndHold(inst->channels[1], dst + 1, src + 1, frames, 2, rate);
}

TOLV_EFFECT_EXPORT void Effect(void* handle, int32_t* dst, int32_t* src, int32_t frames, int32_t rate,
                               int32_t, int32_t) {
  auto* inst = static_cast<Instance*>(handle);
  if (!inst || !dst || !src || frames <= 0) return;
  SampleAndHold(inst->channels[0], dst, src, frames, 1, rate);
}
