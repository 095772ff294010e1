#pragma once
// The sample record a loader hands to CSoundDevice::AddSample (slot 34).
// Designed as eleven 32-bit words (44 bytes); natively the data reference
// is pointer-wide.
#include <cstddef>
#include <cstdint>

struct SampleDesc {
  int32_t bits;      // 8 or 16; anything else makes AddSample fail
  int32_t channels;  // 2 = interleaved stereo, anything else = mono
  int32_t length;    // frames
  int32_t baseNote;  // key at which the sample sounds at its rate (low 16 bits)
  int32_t rate;      // Hz
  int32_t reserved1;
  int32_t reserved2;
  int32_t loopMode;  // 0 none, 1 forward, 2 ping-pong (low 16 bits)
  int32_t loopStart;
  int32_t loopEnd;
  const void* data;  // signed 8-bit or signed 16-bit little-endian PCM; copied
};

static_assert(offsetof(SampleDesc, bits) == 0);
static_assert(offsetof(SampleDesc, baseNote) == 12);
static_assert(offsetof(SampleDesc, loopMode) == 28);
static_assert(offsetof(SampleDesc, loopEnd) == 36);
static_assert(offsetof(SampleDesc, data) == 40);
static_assert(sizeof(SampleDesc) == (sizeof(void*) == 4 ? 44 : 48));
