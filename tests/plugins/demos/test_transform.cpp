// The views' transform against a plain double-precision DFT with the same
// scale, and the bit-reversed reorder for every supported size.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "plugins/demos/common/Transform.h"

namespace {

// Reference DFT by direct O(n^2) summation, scaled by 0.033 / sqrt(n) so it can be compared bin
// for bin with the transform's output.
std::vector<std::complex<double>> Dft(const std::vector<double>& re, const std::vector<double>& im) {
  const size_t n = re.size();
  std::vector<std::complex<double>> out(n);
  const double scale = 0.033 / std::sqrt(double(n));
  for (size_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0;
    for (size_t j = 0; j < n; ++j)
      sum += std::complex<double>(re[j], im[j]) * std::polar(1.0, -2 * M_PI * double(k * j % n) / double(n));
    out[k] = sum * scale;
  }
  return out;
}

// Covers n = 2 up to n = 1024. The tolerance is relative to the largest bin magnitude plus a small
// absolute term, because float error grows with the values summed.
TEST(Transform, MatchesDoublePrecisionDftForEverySize) {
  for (int32_t stages = 1; stages <= 10; ++stages) {
    const int32_t n = 1 << stages;
    TwiddleTables tables;
    MakeTwiddles(tables, n, 0);
    std::vector<float> re(n), im(n);
    std::vector<double> dre(n), dim(n);
    uint32_t seed = 12345u + uint32_t(stages);
    for (int32_t i = 0; i < n; ++i) {
      // A linear congruential step. The top 16 bits give re in [-32768, 32767] and the top 12 bits
      // give im in [-2048, 2047], with a different seed for each size.
      seed = seed * 1664525u + 1013904223u;
      re[i] = float(int32_t(seed >> 16) - 32768);
      seed = seed * 1664525u + 1013904223u;
      im[i] = float(int32_t(seed >> 20) - 2048);
      dre[i] = re[i];
      dim[i] = im[i];
    }
    // The transform works in place, and its output is compared by index, so the bins must come
    // back in natural order after the bit-reversed reorder.
    FftTransform(tables, re.data(), im.data(), n, stages);
    const auto expected = Dft(dre, dim);
    double peak = 0;
    for (const auto& v : expected) peak = std::max(peak, std::abs(v));
    for (int32_t k = 0; k < n; ++k) {
      SCOPED_TRACE("n " + std::to_string(n) + " bin " + std::to_string(k));
      EXPECT_NEAR(re[k], expected[k].real(), 1e-5 * peak + 1e-4);
      EXPECT_NEAR(im[k], expected[k].imag(), 1e-5 * peak + 1e-4);
    }
  }
}

// For a constant input all energy lands in bin 0: 512 * 300 * 0.033 / sqrt(512) is about 224.0.
TEST(Transform, ConstantInputFillsBinZeroOnly) {
  TwiddleTables tables;
  MakeTwiddles(tables, 512, 0);
  std::vector<float> re(512, 300.0f), im(512, 0.0f);
  FftTransform(tables, re.data(), im.data(), 512, 9);
  EXPECT_NEAR(re[0], 512 * 300 * 0.033 / std::sqrt(512.0), 1e-3);
  for (int32_t k = 1; k < 512; ++k) {
    EXPECT_NEAR(re[k], 0, 1e-3) << k;
    EXPECT_NEAR(im[k], 0, 1e-3) << k;
  }
}

// The checks are exact float equality, so the tables must be the float rounding of cos and sin of
// i * -6.283185307 / 512 computed in double. Direction -1 negates only the sine.
TEST(Transform, TwiddlesAreFloatRoundedAnglesAndTurnWithDirection) {
  TwiddleTables forward, backward;
  MakeTwiddles(forward, 512, 0);
  MakeTwiddles(backward, 512, -1);
  for (int32_t i = 0; i < 512; ++i) {
    const double angle = i * (-6.283185307 / 512);
    EXPECT_EQ(forward.cosTable[i], float(std::cos(angle)));
    EXPECT_EQ(forward.sinTable[i], float(std::sin(angle)));
    EXPECT_EQ(backward.cosTable[i], forward.cosTable[i]);
    EXPECT_EQ(backward.sinTable[i], -forward.sinTable[i]);
  }
}

// Tables made for 256 points must refuse 512 points, and 100 is not 2^7 = 128. Both calls must
// leave the data as it was.
TEST(Transform, SizesOutsideTheTablesChangeNothing) {
  TwiddleTables tables;
  MakeTwiddles(tables, 256, 0);
  std::vector<float> re(512, 1.0f), im(512, 0.0f);
  FftTransform(tables, re.data(), im.data(), 512, 9);  // tables made for fewer points
  FftTransform(tables, re.data(), im.data(), 100, 7);  // not 2^stages
  for (float v : re) EXPECT_EQ(v, 1.0f);
}

}  // namespace
