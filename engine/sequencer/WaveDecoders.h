#pragma once
// Decoders for the compressed WAVE formats a sample file may hold (IMA
// ADPCM, Microsoft ADPCM, A-law, mu-law). They turn a data chunk into 16-bit
// mono PCM at the file's own rate, whole blocks only, as the system's audio
// codecs do; stereo sources are mixed down to mono.
#include <cstddef>
#include <cstdint>
#include <vector>

enum : uint16_t {
  WaveFormatPcm = 1,
  WaveFormatMsAdpcm = 2,
  WaveFormatALaw = 6,
  WaveFormatMuLaw = 7,
  WaveFormatImaAdpcm = 0x11,
};

// The format chunk (WAVEFORMATEX) and the bytes that follow its 18-byte form.
struct WaveFormat {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint32_t bytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bits = 0;
  const uint8_t* extra = nullptr;  // cbSize bytes, clamped to the chunk
  size_t extraBytes = 0;
};

// false: a format (tag or parameters) no codec here can open or convert.
bool DecodeCompressedWave(const WaveFormat& format, const uint8_t* data, size_t bytes,
                          std::vector<int16_t>& out);

int16_t DecodeALaw(uint8_t code);
int16_t DecodeMuLaw(uint8_t code);
