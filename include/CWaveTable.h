#pragma once
// LFO tables: every song fills a sine, a saw and a square of 256 entries.
#include <cstddef>
#include <cstdint>

using WaveGenerator = int32_t (*)(int i, int n);

int32_t SineWave(int i, int n);    // trunc(256 sin(2 pi i / n))
int32_t SawWave(int i, int n);     // trunc(i 512 / n) - 256
int32_t SquareWave(int i, int n);  // 256 for the first half, else -256

class CWaveTable {
 public:
  int32_t filled = 0;
  int32_t count = 0;
  int32_t* values = nullptr;
  int32_t step = 0;       // 16.16; 0x10000 once filled
  int32_t amplitude = 0;  // 256 once filled

  CWaveTable() = default;
  ~CWaveTable();
  CWaveTable(const CWaveTable&) = delete;
  CWaveTable& operator=(const CWaveTable&) = delete;

  // Stores generator(i, count) for every entry; 1.
  int Fill(WaveGenerator generator, int count);
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(CWaveTable) == 20);
#else
static_assert(sizeof(CWaveTable) == 24 && offsetof(CWaveTable, step) == 16);
#endif
