/*
 * Fills float32 twiddle tables, then transforms in place: butterflies stage by stage, a
 * bit-reversed reorder through stack buffers, and one final scale.
 */
#include "Transform.h"

#include <cmath>

void MakeTwiddles(TwiddleTables& tables, int32_t n, int32_t direction) {
  // An out-of-range n leaves the tables and points as they were.
  if (n < 1 || n > TransformMaxPoints) return;
  double step = -6.283185307 / n;
  if (direction < 0) step = -step;
  for (int32_t i = 0; i < n; ++i) {
    const double angle = i * step;
    tables.cosTable[i] = float(std::cos(angle));
    tables.sinTable[i] = float(std::sin(angle));
  }
  tables.points = n;
}

void FftTransform(const TwiddleTables& tables, float* re, float* im, int32_t n, int32_t stages) {
  if (stages < 1 || stages > 10 || n != (1 << stages) || tables.points < n) return;
  int32_t groups = 1;
  int32_t half = n / 2;
  for (int32_t s = 0; s < stages; ++s) {
    for (int32_t g = 0; g < groups; ++g) {
      const int32_t base = g * 2 * half;
      for (int32_t k = 0; k < half; ++k) {
        // t = k * groups stays below n / 2: for n = 8 the stages use t = 0 ... 3, then 0 and 2,
        // then 0.
        const int32_t a = base + k, b = a + half, t = k * groups;
        const float sr = re[a] + re[b], si = im[a] + im[b];
        const float dr = re[a] - re[b], di = im[a] - im[b];
        re[a] = sr;
        im[a] = si;
        re[b] = dr * tables.cosTable[t] - di * tables.sinTable[t];
        im[b] = dr * tables.sinTable[t] + di * tables.cosTable[t];
      }
    }
    groups *= 2;
    half /= 2;
  }
  float tr[TransformMaxPoints], ti[TransformMaxPoints];
  for (int32_t i = 0; i < n; ++i) {
    int32_t j = 0;
    // j reverses the low stages bits of i: with 3 stages, i = 1 gives j = 4 and i = 3 gives 6.
    for (int32_t bit = 0; bit < stages; ++bit) j |= ((i >> bit) & 1) << (stages - 1 - bit);
    tr[i] = re[j];
    ti[i] = im[j];
  }
  const float f = float(0.033 / std::sqrt(double(n)));
  for (int32_t i = 0; i < n; ++i) {
    re[i] = tr[i] * f;
    im[i] = ti[i] * f;
  }
}
