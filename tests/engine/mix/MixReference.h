/*
 * Scalar reference forms of the plain and interpolating mix routines. RefPlain builds each frame
 * from RefTable products, and RefInterp from linear interpolation with a gain computed once per
 * call. Both add into a 64-bit stereo buffer, so the sums never wrap, and both leave the voice
 * where the next call continues. RefPlain keeps the fraction in the low 16 bits of frac and
 * RefInterp keeps it in the high 16 bits.
 */
#pragma once
// The mixing formulas written out one frame at a time, without tables kept
// between calls or unrolling: the reference the production routines are
// compared with (tests) and measured against (benchmarks).
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/mix/MixerKernel.h"

namespace mixref {

// Position in whole frames plus a fraction. step is 16.16 fixed point, with whole frames above bit
// 16, and is negative for backwards play.
struct RefVoice {
  int32_t pos;
  uint32_t frac;
  int32_t step;
};

// One product of a volume row i with an 8-bit value j centred on 128, scaled by 65536/amplify and
// truncated toward zero. For example, amplify 8, i 127 and j 255 give 127 × 127 × 8192 =
// 132128768.
inline int32_t RefTable(double amplify, int i, int j) {
  return static_cast<int32_t>(std::trunc(i * (j - 128) * (65536 / amplify)));
}
// Pan runs from -128 to 127. Below zero the left row stays full and the right grows, so pan -64
// gives 32640 and 16384. From zero up, the right stays full and the left shrinks by 256 a step.
inline int RefPanL(int pan) { return pan < 0 ? 32640 : 32512 - 256 * pan; }
inline int RefPanR(int pan) { return pan < 0 ? 256 * (pan + 128) : 32640; }
// The same split on a 0..255 scale, for the interpolating gains.
inline int RefPanLI(int pan) { return pan < 0 ? 255 : 254 - 2 * pan; }
inline int RefPanRI(int pan) { return pan < 0 ? 2 * (pan + 128) : 255; }

inline int16_t RefWord(const uint8_t* d, int64_t index) {
  return static_cast<int16_t>(d[2 * index] | (d[2 * index + 1] << 8));
}

// Adds frames of one voice to out. 16-bit values go through the 8-bit table twice: the high byte
// is shifted to 0..255, and the low byte's product is scaled down by 256.
inline void RefPlain(int slot, int frames, std::vector<int64_t>& out, const uint8_t* d, RefVoice& v,
                     int volume, int pan, double amplify) {
  if (frames <= 0) return;
  const int rowL = (volume * RefPanL(pan)) >> 16, rowR = (volume * RefPanR(pan)) >> 16;
  uint32_t f = v.frac & 0xFFFF;
  int64_t p = v.pos;
  for (int i = 0; i < frames; ++i) {
    int64_t l = 0, r = 0;
    if (slot == MixSlotMono8) {
      const int b = d[p];
      // Centre and hard pans use half the volume as the row instead of the pan rows.
      if (pan == 0) {
        l = r = RefTable(amplify, volume >> 1, b);
      } else if (pan == -128) {
        l = RefTable(amplify, volume >> 1, b);
      } else if (pan == 127) {
        r = RefTable(amplify, volume >> 1, b);
      } else {
        l = RefTable(amplify, rowL, b);
        r = RefTable(amplify, rowR, b);
      }
    } else if (slot == MixSlotMono16 || slot == MixSlotStereo16) {
      const int64_t li = slot == MixSlotMono16 ? p : 2 * p;
      const int64_t ri = slot == MixSlotMono16 ? p : 2 * p + 1;
      const int16_t wl = RefWord(d, li), wr = RefWord(d, ri);
      l = RefTable(amplify, rowL, (wl >> 8) + 128) + (RefTable(amplify, rowL, wl & 0xFF) >> 8);
      r = RefTable(amplify, rowR, (wr >> 8) + 128) + (RefTable(amplify, rowR, wr & 0xFF) >> 8);
    } else if (slot == MixSlotStereo8) {
      l = RefTable(amplify, rowL, d[2 * p]);
      r = RefTable(amplify, rowR, d[2 * p + 1]);
    }
    out[2 * i] += l;
    out[2 * i + 1] += r;
    // The arithmetic shift floors a negative step. With step -0x8000 from p 10 and f 0, the first
    // frame gives p 9, f 0x8000, and the second gives p 9, f 0.
    f += static_cast<uint32_t>(v.step) & 0xFFFF;
    p += (v.step >> 16) + static_cast<int>(f >> 16);
    f &= 0xFFFF;
  }
  v.pos = static_cast<int32_t>(p);
  v.frac = f;
}

inline void RefInterp(int slot, int frames, std::vector<int64_t>& out, const uint8_t* d, RefVoice& v,
                      int volume, int pan, double amplify) {
  if (frames <= 0) return;
  const int64_t gain = static_cast<int64_t>(65536 / amplify);
  // 16-bit values are 256 times larger than 8-bit ones, so their gain drops 8 more bits.
  const int shift = (slot == MixSlotMono8 || slot == MixSlotStereo8) ? 9 : 17;
  const int64_t kl = (gain * RefPanLI(pan) * volume) >> shift;
  const int64_t kr = (gain * RefPanRI(pan) * volume) >> shift;
  int64_t f = v.frac >> 16;
  int64_t p = v.pos;
  for (int i = 0; i < frames; ++i) {
    int64_t vl = 0, vr = 0;
    switch (slot) {
      case MixSlotMono8:
        // Reads frame p+1, which for the last data frame is the guard frame.
        vl = vr = (((d[p + 1] - d[p]) * f) >> 16) + d[p] - 128;
        break;
      case MixSlotMono16: {
        const int64_t a = RefWord(d, p), b = RefWord(d, p + 1);
        // 16-bit mono weights with a 15-bit fraction, unlike stereo 16-bit, so its rounding
        // differs.
        vl = vr = (((b - a) * (f >> 1)) >> 15) + a;
        break;
      }
      case MixSlotStereo8:
        vl = (((d[2 * p + 2] - d[2 * p]) * f) >> 16) + d[2 * p] - 128;
        vr = (((d[2 * p + 3] - d[2 * p + 1]) * f) >> 16) + d[2 * p + 1] - 128;
        break;
      case MixSlotStereo16: {
        const int64_t l0 = RefWord(d, 2 * p), l1 = RefWord(d, 2 * p + 2);
        const int64_t r0 = RefWord(d, 2 * p + 1), r1 = RefWord(d, 2 * p + 3);
        vl = l0 + (((l1 - l0) * f) >> 16);
        vr = r0 + (((r1 - r0) * f) >> 16);
        break;
      }
    }
    out[2 * i] += kl * vl;
    out[2 * i + 1] += kr * vr;
    f += static_cast<uint32_t>(v.step) & 0xFFFF;
    p += v.step >> 16;
    // Only the low 16 bits of the step join f, which was below 0x10000, so one carry is enough.
    if (f > 0xFFFF) {
      f -= 0x10000;
      p += 1;
    }
  }
  v.pos = static_cast<int32_t>(p);
  // The fraction goes back into the high half, where the interpolating voices keep it.
  v.frac = static_cast<uint32_t>(f) << 16;
}

}  // namespace mixref
