// echofold, export-protocol build: "REVERB MODOKI", a feedback comb filter
// per channel.
#include <cstdint>
#include <cstdlib>

#include "EffectInfo.h"

namespace {

constexpr int32_t kLineLength = 22050;
constexpr int32_t kMinBuf = 8;

struct Channel {
  int32_t position;
  int32_t line[kLineLength];
};

struct Instance {
  Channel channels[2];  // left, right
};

// The line holds the output, so the sum saturates at the int32 range
// instead of overflowing when DEPTH keeps the echoes from decaying.
inline int32_t Saturate(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

void Comb(Channel& ch, int32_t* dst, const int32_t* src, int32_t frames, int32_t stride, int32_t buf,
          int32_t depth) {
  // The host clamps BUF; clamp here as well so that no caller can index
  // outside the line.
  if (buf < kMinBuf) buf = kMinBuf;
  if (buf > kLineLength) buf = kLineLength;
  int32_t p = ch.position;
  if (p < 0 || p > kLineLength) p = 0;
  for (int32_t i = 0; i < frames; ++i) {
    if (p >= buf) p -= buf;
    const int32_t input = src[i * stride];
    const int32_t y = Saturate(static_cast<int64_t>(ch.line[p] >> 8) * depth + input);
    ch.line[p] = y;
    dst[i * stride] = y;
    ++p;
  }
  ch.position = p;
}

EffectExportInfo gInfo = {
    .size = EffectExportInfoSize,
    .reserved0 = 0,
    .reserved1 = 1,
    .name = "REVERB MODOKI",
    .author = "dorvesta",
    .description = "feed back sample",
    .params = {{kMinBuf, kLineLength, 5512}, {-256, 255, 127}, {0, 0, 0}},
    .paramNames = {"BUF", "DEPTH", ""},
    .reserved2 = 0,
};

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &gInfo; }

TOLV_EFFECT_EXPORT void* Create() { return std::calloc(1, sizeof(Instance)); }

TOLV_EFFECT_EXPORT void Destroy(void* handle) { std::free(handle); }

TOLV_EFFECT_EXPORT void EffectSt(void* handle, int32_t* dst, int32_t* src, int32_t frames, int32_t buf,
                                 int32_t depth, int32_t) {
  auto* inst = static_cast<Instance*>(handle);
  if (!inst || !dst || !src || frames <= 0) return;
  Comb(inst->channels[0], dst, src, frames, 2, buf, depth);
  Comb(inst->channels[1], dst + 1, src + 1, frames, 2, buf, depth);
}

TOLV_EFFECT_EXPORT void Effect(void* handle, int32_t* dst, int32_t* src, int32_t frames, int32_t buf,
                               int32_t depth, int32_t) {
  auto* inst = static_cast<Instance*>(handle);
  if (!inst || !dst || !src || frames <= 0) return;
  Comb(inst->channels[0], dst, src, frames, 1, buf, depth);
}
