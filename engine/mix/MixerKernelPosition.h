#pragma once
// Position and accumulation helpers shared by the mixing routines. Positions
// are 48.16 fixed point in 64 bits, so long samples and large steps never
// overflow; stepping adds the voice's 16.16 step exactly as the per-frame
// fraction-and-carry arithmetic would.
#include <cstdint>

#include "VoiceRecord.h"

namespace mixpos {

inline int64_t LoadLow(const VoiceRecord* v) {
  return static_cast<int64_t>(v->samplePos) * 65536 + (v->sampleFrac & 0xFFFF);
}
inline int64_t LoadHigh(const VoiceRecord* v) {
  return static_cast<int64_t>(v->samplePos) * 65536 + (v->sampleFrac >> 16);
}
inline void StoreLow(VoiceRecord* v, int64_t pos) {
  v->samplePos = static_cast<int32_t>(pos >> 16);
  v->sampleFrac = static_cast<uint32_t>(pos & 0xFFFF);
}
inline void StoreHigh(VoiceRecord* v, int64_t pos) {
  v->samplePos = static_cast<int32_t>(pos >> 16);
  v->sampleFrac = static_cast<uint32_t>(pos & 0xFFFF) << 16;
}

// Adds into the mix with two's-complement wrap-around: many loud voices may
// exceed 32 bits, which must not be undefined behaviour.
inline void Add(int32_t& o, int32_t x) {
  o = static_cast<int32_t>(static_cast<uint32_t>(o) + static_cast<uint32_t>(x));
}

inline int ClampVolume(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
inline int ClampPan(int p) { return p < -128 ? -128 : p > 127 ? 127 : p; }

}  // namespace mixpos
