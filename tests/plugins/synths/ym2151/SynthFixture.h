#pragma once
// A song with ym2151.hsp in attachment slot 1 and one voice on it (channel
// 0), driven as the CYM loader's songs drive it, and the measurements the
// synth tests make on what it renders.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "CSoundDevice.h"
#include "SampleDesc.h"
#include "engine/mix/Attachment.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "support/TestPaths.h"

namespace synthtest {

constexpr double Rate = 44100.0;

struct Stereo {
  std::vector<double> left, right;
};

class SynthSong {
 public:
  SynthSong() {
    song.Create(2, 2, 4, 2, 3);
    loaded = song.LoadAttachment(1, (tolvtest::BinDir() + "/ym2151.hsp").c_str());
    static const uint8_t block[44] = {};
    // Sample 1 (sample 0 stays free for a WaveMixer sample) plays through
    // slot 1 on every key of program 0.
    live()->SetSampleData(1, 1, 44, block);
    live()->MapSample(1, 0, 0, 0, -1, -1);
    live()->SetInstrument(0, 0);
    live()->KeyOn(0, 0, -1);
  }
  CLiveDevice* live() { return song.LiveDevice(); }
  void Write(int a, int b) { live()->AttachmentControl(0, a, b); }
  // Register a of operator op (register order M1, M2, C1, C2).
  void Op(int group, int op, int value) { Write(group + op, value); }
  // A plain patch: connection con, RL both, KC 0x4A; every operator MUL 1,
  // AR 31, no decay, RR 15, silent (TL 127).
  void Patch(int con, int fb = 0, int kc = 0x4A, int kf = 0) {
    Write(0x20, 0xC0 | fb << 3 | con);
    Write(0x28, kc);
    Write(0x30, kf << 2);
    for (int op = 0; op < 4; ++op) {
      Op(0x40, op, 0x01);
      Op(0x60, op, 0x7F);
      Op(0x80, op, 0x1F);
      Op(0xA0, op, 0);
      Op(0xC0, op, 0);
      Op(0xE0, op, 0x0F);
    }
  }
  // Key on: mask bits 0..3 = M1, C1, M2, C2 (the chip's bits 3..6).
  void Key(int mask) { Write(8, (mask & 15) << 3); }
  Stereo Render(int frames) {
    std::vector<int32_t> block(size_t(frames) * 2);
    song.Render(block.data(), frames);
    Stereo s;
    for (int i = 0; i < frames; ++i) {
      s.left.push_back(block[2 * i]);
      s.right.push_back(block[2 * i + 1]);
    }
    return s;
  }
  CSong song;
  int loaded = 0;
};

inline double Rms(const std::vector<double>& x, size_t from = 0, size_t n = SIZE_MAX) {
  double sum = 0;
  size_t count = 0;
  for (size_t i = from; i < x.size() && count < n; ++i, ++count) sum += x[i] * x[i];
  return count ? std::sqrt(sum / double(count)) : 0;
}

inline double Db(double ratio) { return 20.0 * std::log10(ratio); }

// The amplitude of the component at hz (a Hann-windowed DFT bin).
inline double Magnitude(const std::vector<double>& x, double hz, size_t from = 0, size_t n = 16384) {
  std::complex<double> sum = 0;
  double wsum = 0;
  n = std::min(n, x.size() - from);
  for (size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n));
    sum += w * x[from + i] * std::polar(1.0, -2 * M_PI * hz * double(i) / Rate);
    wsum += w;
  }
  return 2 * std::abs(sum) / wsum;
}

// The frequency of the strongest component between lo and hz: a scan in
// 1 Hz steps, then in 0.02 Hz steps around the best.
inline double PeakFrequency(const std::vector<double>& x, double lo, double hi, size_t from = 0,
                            size_t n = 16384) {
  double best = lo, bestMag = -1;
  for (double f = lo; f <= hi; f += 1.0) {
    const double m = Magnitude(x, f, from, n);
    if (m > bestMag) bestMag = m, best = f;
  }
  const double centre = best;
  for (double f = centre - 1.0; f <= centre + 1.0; f += 0.02) {
    const double m = Magnitude(x, f, from, n);
    if (m > bestMag) bestMag = m, best = f;
  }
  return best;
}

// The share of the signal's power outside its fundamental at hz, in dB.
inline double HarmonicsDb(const std::vector<double>& x, double hz, size_t from = 0) {
  const double f = Magnitude(x, hz, from);
  double h = 0;
  for (int k = 2; k <= 8; ++k) h += std::pow(Magnitude(x, hz * k, from), 2);
  return 10 * std::log10(h / (f * f) + 1e-30);
}

}  // namespace synthtest
