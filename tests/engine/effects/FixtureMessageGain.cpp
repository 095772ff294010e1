// Message-protocol fixture: doubles every value. Built in several forms
// (FIXTURE_* definitions) to exercise the host's refusals, and records what
// the host sends so that tests can check it keeps indexes in range.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "EffectInfo.h"

namespace {

constexpr int32_t kParamCount = 2;
const char* const kNames[kParamCount] = {"BUF", "DEPTH"};
const EffectParamBounds kBounds[kParamCount] = {{0, 0x2000, 0x1588}, {-256, 255, 0x7F}};

struct Instance {
  int32_t params[kParamCount];
};

int32_t gLive = 0;         // instances alive
int32_t gBadIndex = 0;     // messages that arrived with an index out of range
int32_t gNullProcess = 0;  // process calls with a null handle

bool Valid(intptr_t a) { return a >= 0 && a < kParamCount; }

[[maybe_unused]] void Process(void* handle, int32_t* dst, int32_t* src, int32_t frames) {
  if (!handle) {
    ++gNullProcess;
    return;
  }
  for (int32_t i = 0; i < 2 * frames; ++i) dst[i] = src[i] * 2;
}

intptr_t Proc(void* handle, int32_t message, intptr_t a, intptr_t b) {
  auto* inst = static_cast<Instance*>(handle);
  switch (message) {
    case EffectMsgInit:
#ifdef FIXTURE_INIT_REFUSES
      return 0;
#else
      return 1;
#endif
    case EffectMsgGetProcess:
#ifdef FIXTURE_NO_PROCESS
      return 0;
#else
      return a == 0 ? reinterpret_cast<intptr_t>(&Process) : 0;
#endif
    case EffectMsgCreate:
#ifdef FIXTURE_CREATE_FAILS
      return 0;
#else
      ++gLive;
      return reinterpret_cast<intptr_t>(std::calloc(1, sizeof(Instance)));
#endif
    case EffectMsgDestroy:
      if (inst) --gLive;
      std::free(inst);
      return 1;
    case EffectMsgGetParam:
      if (!Valid(a)) return ++gBadIndex, 0;
      return inst ? inst->params[a] : 0;
    case EffectMsgSetParam:
      if (!Valid(a)) return ++gBadIndex, 0;
      if (!inst) return 0;
      inst->params[a] = static_cast<int32_t>(b < kBounds[a].min   ? kBounds[a].min
                                             : b > kBounds[a].max ? kBounds[a].max
                                                                  : b);
      return 1;
    case EffectMsgGetBound:
      if (!Valid(a)) return ++gBadIndex, 0;
      if (b == 0) return kBounds[a].min;
      if (b == 1) return kBounds[a].max;
      if (b == 2) return kBounds[a].def;
      return 0;
    case EffectMsgGetParamName:
      if (!Valid(a)) return ++gBadIndex, 0;
      return reinterpret_cast<intptr_t>(kNames[a]);
    case EffectMsgGetParamCount:
#ifdef FIXTURE_PARAM_COUNT
      return FIXTURE_PARAM_COUNT;  // a count that does not match the parameters
#else
      return kParamCount;
#endif
    case EffectMsgDescribe:
      if (!Valid(a)) return ++gBadIndex, 0;
      return 0;
    default:
      return 0;
  }
}

EffectInfo gInfo = {
    .size = EffectInfoSize,
    .reserved0 = 0,
    .reserved1 = 1,
    .name = "GAIN X2",
    .author = "tests",
    .description = "doubles the block",
    .proc = &Proc,
    .reserved = {},
};

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &gInfo; }
// Test probes.
TOLV_EFFECT_EXPORT int32_t FixtureLive() { return gLive; }
TOLV_EFFECT_EXPORT int32_t FixtureBadIndex() { return gBadIndex; }
TOLV_EFFECT_EXPORT int32_t FixtureNullProcess() { return gNullProcess; }
