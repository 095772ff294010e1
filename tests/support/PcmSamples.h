#pragma once
// 16-bit stereo sound as bytes of a file (a raw dump or a WAVE file's data)
// and where it first sounds; mono WAVE files of samples a test makes.
#include <cmath>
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

// A mono 16-bit RIFF WAVE file of these samples.
inline std::string MonoWaveFile(const std::vector<int16_t>& samples, int rate = 44100) {
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  const uint32_t data = uint32_t(samples.size() * 2);
  std::string w = "RIFF" + u32(36 + data) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
                  u32(rate * 2) + u16(2) + u16(16) + "data" + u32(data);
  for (int16_t s : samples) w += u16(uint16_t(s));
  return w;
}

// count samples of a sine that turns by step radians a sample, at level.
inline std::vector<int16_t> SineSamples(int count, double step, double level) {
  std::vector<int16_t> out(size_t(count > 0 ? count : 0));
  for (size_t i = 0; i < out.size(); ++i) out[i] = int16_t(level * std::sin(double(i) * step));
  return out;
}

}  // namespace tolvtest
