#pragma once
// An LFO table of the song record: every song fills a sine, a saw and a
// square of 256 entries (20 bytes on the 32-bit design).
#include <cstddef>
#include <cstdint>

struct WaveTableRecord {
  int32_t filled = 0;
  int32_t count = 0;
  int32_t* values = nullptr;  // count entries, -256..256
  int32_t step = 0;           // 16.16; 0x10000 once filled
  int32_t amplitude = 0;      // 256 once filled
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(WaveTableRecord) == 20);
#else
static_assert(sizeof(WaveTableRecord) == 24 && offsetof(WaveTableRecord, step) == 16);
#endif
