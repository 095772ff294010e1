#pragma once
// The sample side of the DSP: the sample directory in sound RAM and the BRR
// decoder that turns a source's 9-byte blocks into 16-bit PCM for the device.
#include <cstdint>
#include <vector>

struct SampleDesc;
class CSoundDevice;

namespace apudeck {

inline constexpr int32_t kBrrBlockBytes = 9;
inline constexpr int32_t kBrrMaxBlocks = 3071;  // 49136 samples; longer sources are unusable

// The directory words of source s: at (dir * 256 + s * 4) & 0xFFFF in `ram`
// (64 KiB), each byte address wrapping within the RAM.
uint16_t GetSampleStart(const uint8_t* ram, uint8_t dir, int source);
uint16_t GetSampleLoop(const uint8_t* ram, uint8_t dir, int source);

// Decodes source s into `pcm` and fills `desc` (data points into pcm).
// 0: done; 1: the source is unusable (no END block before the end of RAM,
// too long, or a loop address outside the sample).
int DecodeBrrSample(const uint8_t* ram, uint8_t dir, int source, SampleDesc& desc, std::vector<int16_t>& pcm);

// Every decodable source 0-255 in ascending order goes to AddSample(s, ...).
// Returns the number of sources handed over.
int RegisterSamples(const uint8_t* ram, uint8_t dir, CSoundDevice* device);

}  // namespace apudeck
