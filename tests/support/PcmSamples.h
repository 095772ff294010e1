#pragma once
// 16-bit stereo sound as bytes of a file (a raw dump or a WAVE file's data)
// and where it first sounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tolvtest {

// The bytes as 16-bit samples (an odd last byte is dropped).
inline std::vector<int16_t> PcmSamples(const std::string& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  if (!s.empty()) std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

// The first stereo frame with a sample that is not 0; the frame count when
// every sample is 0.
inline size_t FirstSoundFrame(const std::vector<int16_t>& s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] != 0) return i / 2;
  return s.size() / 2;
}

}  // namespace tolvtest
