/*
 * Generators of LFO waveforms within -256 to 256, and Fill, which replaces a table's entries with
 * a generator's values and resets its step and amplitude.
 */
#include "engine/sequencer/WaveTable.h"

#include <cmath>
#include <numbers>

int32_t SineWave(int i, int n) {
  return static_cast<int32_t>(256.0 * std::sin(2.0 * std::numbers::pi * i / n));
}

int32_t SawWave(int i, int n) { return i * 512 / n - 256; }

int32_t SquareWave(int i, int n) { return 2 * i < n ? 256 : -256; }

CWaveTable::~CWaveTable() { delete[] values; }

int CWaveTable::Fill(WaveGenerator generator, int n) {
  delete[] values;
  values = nullptr;
  // A count of zero or less leaves values null, yet the table is still marked filled.
  count = n > 0 ? n : 0;
  if (count > 0) {
    values = new int32_t[count];
    for (int i = 0; i < count; ++i) values[i] = generator(i, count);
  }
  step = 0x10000;
  amplitude = 256;
  filled = 1;
  return 1;
}
