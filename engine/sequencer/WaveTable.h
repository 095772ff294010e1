#pragma once
// Filling the song's LFO tables (include/WaveTableRecord.h).
#include <cstdint>

#include "WaveTableRecord.h"

using WaveGenerator = int32_t (*)(int i, int n);

int32_t SineWave(int i, int n);    // trunc(256 sin(2 pi i / n))
int32_t SawWave(int i, int n);     // trunc(i 512 / n) - 256
int32_t SquareWave(int i, int n);  // 256 for the first half, else -256

class CWaveTable final : public WaveTableRecord {
 public:
  CWaveTable() = default;
  ~CWaveTable();
  CWaveTable(const CWaveTable&) = delete;
  CWaveTable& operator=(const CWaveTable&) = delete;

  // Stores generator(i, count) for every entry; 1.
  int Fill(WaveGenerator generator, int count);
};

static_assert(sizeof(CWaveTable) == sizeof(WaveTableRecord));
