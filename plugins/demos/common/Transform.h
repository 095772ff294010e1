#pragma once
// The spectrum views' transform: radix-2 decimation in frequency over N
// complex float32 values (N = 2^stages, at most 1024), results in natural
// order and scaled by 0.033 / sqrt(N). The bar heights of the views are
// calibrated to this exact arithmetic (float32 butterflies, twiddles
// rounded to float32), so do not swap in another FFT.
#include <cstdint>

constexpr int32_t TransformMaxPoints = 1024;

// cos and sin of i * (-2 pi / N), i = 0 ... N - 1, as float32; a library
// keeps one per point count it uses.
struct TwiddleTables {
  float cosTable[TransformMaxPoints] = {};
  float sinTable[TransformMaxPoints] = {};
  int32_t points = 0;
};

// Fills the tables for n points (1 ... 1024); a negative direction turns
// the angle round (the inverse transform's twiddles).
void MakeTwiddles(TwiddleTables& tables, int32_t n, int32_t direction);

// In place: re and im hold n values each; n = 2^stages <= 1024 and the
// tables made for n points. Other sizes leave the arrays as they are.
void FftTransform(const TwiddleTables& tables, float* re, float* im, int32_t n, int32_t stages);
