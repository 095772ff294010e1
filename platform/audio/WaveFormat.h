#pragma once
// The 18-byte wave format block the player builds from the mixer kernel
// each time it opens the output, and hands to the capture device as well.
#include <cstdint>

constexpr uint16_t WaveFormatPcm = 1;

#pragma pack(push, 2)
struct WaveFormat {
  uint16_t formatTag = WaveFormatPcm;
  uint16_t channels = 2;
  uint32_t samplesPerSec = 44100;
  uint32_t avgBytesPerSec = 44100 * 4;
  uint16_t blockAlign = 4;
  uint16_t bitsPerSample = 16;
  uint16_t extraSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18);

// 16-bit stereo 44100 Hz: the one format every backend plays and records.
inline bool IsStereo16(const WaveFormat& f) {
  return f.formatTag == WaveFormatPcm && f.channels == 2 && f.bitsPerSample == 16 &&
         f.samplesPerSec == 44100 && f.blockAlign == 4;
}
