// echofold, message-protocol build: "SURROUND" adds to each output channel a
// delayed, scaled copy of the other channel, with or without feedback.
#include <cstdint>
#include <cstdlib>

#include "EffectInfo.h"
#include "base/TextCopy.h"

namespace {

constexpr int32_t kParamCount = 4;
constexpr int32_t kLineFrames = 176400;

enum : int32_t { ParamBufLen, ParamLDepth, ParamRDepth, ParamFeedback };

const char* const kParamNames[kParamCount] = {"BUFLEN", "L-DEPTH", "R-DEPTH", "FEEDBACK"};
const EffectParamBounds kBounds[kParamCount] = {
    {0, 22050, 2205}, {-256, 255, -128}, {-256, 255, -128}, {0, 1, 0}};

// Create's calloc leaves every parameter, the position and the whole line at 0, so until the host
// sets them BUFLEN and both depths are 0, not the kBounds defaults.
struct Instance {
  int32_t params[kParamCount];
  // The next frame of line to read and overwrite; it returns to 0 on reaching BUFLEN, so a
  // position left past a shortened BUFLEN restarts at 0.
  int32_t position;
  int32_t line[kLineFrames][2];  // left, right; the first BUFLEN frames are used
};

// The delay line may hold the output (feedback), so sums saturate at the
// int32 range instead of overflowing.
inline int32_t Saturate(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

bool ValidIndex(intptr_t a) { return a >= 0 && a < kParamCount; }

// Each output channel adds the other channel's sample from BUFLEN frames earlier, shifted down 8
// bits and multiplied by its depth, so depth acts as a gain of depth/256: a stored right sample of
// 25600 with L-DEPTH -128 adds 100 * -128 = -12800 to the left.
void Process(void* handle, int32_t* dst, int32_t* src, int32_t frames) {
  auto* inst = static_cast<Instance*>(handle);
  if (!inst || !dst || !src || frames <= 0) return;
  // SetParam clamps BUFLEN to 0..22050, so the cast keeps its value and the ring stays inside the
  // line.
  const uint32_t bufLen = static_cast<uint32_t>(inst->params[ParamBufLen]);
  const int64_t lDepth = inst->params[ParamLDepth];
  const int64_t rDepth = inst->params[ParamRDepth];
  const bool feedback = inst->params[ParamFeedback] != 0;
  uint32_t p = static_cast<uint32_t>(inst->position);
  for (int32_t i = 0; i < frames; ++i) {
    if (p >= bufLen) p = 0;  // BUFLEN 0: a line of one frame
    int32_t* frame = inst->line[p];
    const int64_t cl = static_cast<int64_t>(frame[1] >> 8) * lDepth;
    const int64_t cr = static_cast<int64_t>(frame[0] >> 8) * rDepth;
    const int32_t inL = src[2 * i];
    const int32_t inR = src[2 * i + 1];
    const int32_t outL = Saturate(cl + inL);
    const int32_t outR = Saturate(cr + inR);
    // With feedback the stored frame is the output, so each echo crosses back to the other
    // channel, scaled again, on the next pass; without it only the dry input is stored and each
    // echo is heard once.
    if (feedback) {
      frame[0] = outL;
      frame[1] = outR;
    } else {
      frame[0] = inL;  // read before dst is written: safe in place
      frame[1] = inR;
    }
    dst[2 * i] = outL;
    dst[2 * i + 1] = outR;
    ++p;
  }
  // Kept for the next call, so the delay runs on across buffers.
  inst->position = static_cast<int32_t>(p);
}

intptr_t Proc(void* handle, int32_t message, intptr_t a, intptr_t b) {
  auto* inst = static_cast<Instance*>(handle);
  switch (message) {
    case EffectMsgInit:
    case 2:
      return 1;
    case EffectMsgGetProcess:
      // Only process slot 0 exists; other indices get 0.
      return a == 0 ? reinterpret_cast<intptr_t>(&Process) : 0;
    case EffectMsgCreate:
      return reinterpret_cast<intptr_t>(std::calloc(1, sizeof(Instance)));
    case EffectMsgDestroy:
      // Answers 1 even for a null handle, which std::free ignores.
      std::free(inst);
      return 1;
    case EffectMsgGetParam:
      // A null instance or an index outside 0..3 reads as 0, the same as a parameter set to 0.
      return inst && ValidIndex(a) ? inst->params[a] : 0;
    case EffectMsgSetParam: {
      if (!inst || !ValidIndex(a)) return 0;
      const EffectParamBounds& bound = kBounds[a];
      // b is widened before the clamp, so an out-of-range value lands on the bound: a FEEDBACK of
      // 5 is stored as 1.
      int64_t v = b;
      if (v < bound.min) v = bound.min;
      if (v > bound.max) v = bound.max;
      inst->params[a] = static_cast<int32_t>(v);
      return 1;
    }
    case EffectMsgGetBound:
      if (!ValidIndex(a)) return 0;
      // Unknown bound kinds and bad indices answer 0, which is also a real minimum for BUFLEN and
      // FEEDBACK.
      if (b == EffectBoundMin) return kBounds[a].min;
      if (b == EffectBoundMax) return kBounds[a].max;
      if (b == EffectBoundDefault) return kBounds[a].def;
      return 0;
    case EffectMsgGetParamName:
      return ValidIndex(a) ? reinterpret_cast<intptr_t>(kParamNames[a]) : 0;
    case EffectMsgGetParamCount:
      return kParamCount;
    case EffectMsgDescribe: {
      char* text = reinterpret_cast<char*>(b);
      // Only FEEDBACK has a text form; a null instance is described as OFF.
      if (a != ParamFeedback || !text) return 0;
      const bool on = inst && inst->params[ParamFeedback] != 0;
      CopyWholeChars(text, EffectDescribeBufferSize, on ? "FEEDBACK:ON" : "FEEDBACK:OFF");
      return 1;
    }
    default:
      return 0;
  }
}

EffectInfo gInfo = {
    .size = EffectInfoSize,
    .reserved0 = 0,
    .reserved1 = 1,
    .name = "SURROUND",
    .author = "dorvesta",
    .description = "feed back sample",
    .proc = &Proc,
    .reserved = {},
};

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &gInfo; }
