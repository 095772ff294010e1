#pragma once
// Renders a loaded song into its 32-bit mix and measures it: the level (RMS)
// of a stretch of frames and the frequency of a tone by its rising zero
// crossings.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/mix/MixerKernel.h"
#include "engine/song/Song.h"

namespace tolvtest {

// `frames` stereo frames of the song (from where it stands), rendered in
// calls of `block` frames, unamplified and unclipped.
inline std::vector<int32_t> RenderMix(CSong& song, int frames, int block = 1024) {
  song.playState = 1;
  std::vector<int32_t> mix(size_t(frames) * 2);
  for (int done = 0; done < frames;) {
    const int n = std::min(block, frames - done);
    song.Render(mix.data() + size_t(done) * 2, n);
    done += n;
  }
  return mix;
}

// The same frames rendered in calls of random sizes from 1 to maxPiece
// frames (the split property: a render equals any split of it).
inline std::vector<int32_t> RenderRandomSplit(CSong& song, int frames, unsigned seed, int maxPiece) {
  std::mt19937 rng(seed);
  song.playState = 1;
  std::vector<int32_t> mix(size_t(frames) * 2);
  for (int done = 0; done < frames;) {
    const int n = std::min(frames - done, std::uniform_int_distribution<int>(1, maxPiece)(rng));
    song.Render(mix.data() + size_t(done) * 2, n);
    done += n;
  }
  return mix;
}

// Root mean square of both channels over frames [from, from + count).
inline double Rms(const std::vector<int32_t>& mix, size_t from, size_t count) {
  const size_t end = std::min(mix.size() / 2, from + count);
  double sum = 0;
  size_t n = 0;
  for (size_t i = from; i < end; ++i, n += 2)
    sum += double(mix[2 * i]) * mix[2 * i] + double(mix[2 * i + 1]) * mix[2 * i + 1];
  return n ? std::sqrt(sum / double(n)) : 0.0;
}

inline double Decibels(double level, double reference) {
  return 20.0 * std::log10(std::max(level, 1e-9) / std::max(reference, 1e-9));
}

// The frequency in Hz of the tone in the left channel over the frames:
// rising zero crossings, placed between frames by linear interpolation,
// counted from the first to the last. 0 when fewer than two are found.
inline double Frequency(const std::vector<int32_t>& mix, size_t from, size_t count) {
  const size_t end = std::min(mix.size() / 2, from + count);
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < end; ++i) {
    const double a = mix[2 * (i - 1)], b = mix[2 * i];
    if (a < 0 && b >= 0) {
      const double at = double(i - 1) + a / (a - b);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2 || last <= first) return 0;
  return (crossings - 1) * double(CSong::OutputRate) / (last - first);
}

inline double Cents(double frequency, double reference) { return 1200.0 * std::log2(frequency / reference); }

}  // namespace tolvtest
