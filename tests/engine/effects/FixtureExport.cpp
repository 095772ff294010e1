// Export-protocol fixture with parameters {8, 22050, 5512}, {-256, 255, 127}
// and an unnamed third. Process writes p0, p1, p2 into every frame so tests
// see the values the host passes. FIXTURE_* definitions build broken forms.
#include <cstdint>
#include <cstdlib>

#include "EffectInfo.h"

namespace {

int32_t gLive = 0;
int32_t gEffectCalls = 0;

EffectExportInfo gInfo = {
#ifdef FIXTURE_BAD_SIZE
    .size = 60,
#else
    .size = EffectExportInfoSize,
#endif
    .reserved0 = 0,
    .reserved1 = 1,
    .name = "EXPORT TEST",
    .author = "tests",
    .description = "parameter echo",
    .params = {{8, 22050, 5512}, {-256, 255, 127}, {0, 0, 0}},
#ifdef FIXTURE_LONG_NAMES
    // nine characters each, no terminator
    .paramNames = {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'},
                   {'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R'},
                   {'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '0'}},
    .reserved2 = 'X',
#else
    .paramNames = {"BUF", "DEPTH", ""},
    .reserved2 = 0,
#endif
};

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &gInfo; }

TOLV_EFFECT_EXPORT void* Create() {
#ifdef FIXTURE_CREATE_FAILS
  return nullptr;
#else
  ++gLive;
  return std::calloc(1, 16);
#endif
}

TOLV_EFFECT_EXPORT void Destroy(void* handle) {
  if (handle) --gLive;
  std::free(handle);
}

TOLV_EFFECT_EXPORT void EffectSt(void* handle, int32_t* dst, int32_t* src, int32_t frames, int32_t p0,
                                 int32_t p1, int32_t p2) {
  for (int32_t i = 0; i < frames; ++i) {
    dst[2 * i] = p0 + src[2 * i];
    dst[2 * i + 1] = p1 + src[2 * i + 1] + p2;
  }
}

#ifndef FIXTURE_NO_EFFECT
TOLV_EFFECT_EXPORT void Effect(void*, int32_t*, int32_t*, int32_t, int32_t, int32_t, int32_t) {
  ++gEffectCalls;
}
#endif

TOLV_EFFECT_EXPORT int32_t FixtureLive() { return gLive; }
TOLV_EFFECT_EXPORT int32_t FixtureEffectCalls() { return gEffectCalls; }
