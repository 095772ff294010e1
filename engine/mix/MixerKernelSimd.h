#pragma once
// What the SSE2 and AVX2 forms share (x86-64 only).
//
// The gain factor k of the interpolating kernel (up to 23 bits) times an
// 8-bit value v (-128..127) is formed with pmaddwd from the pairs
// (v, v << 8) and (k & 255, k >> 8).
//
// The vector forms of the plain kernel's mono routines. Their work is two
// table lookups per frame, which vector gathers do no faster than one at a
// time; what the forms save is the additions. The two table rows of a call are laid side
// by side once per call: pair b holds (left row[b], right row[b]), so a
// frame's two values are one 64-bit load, and frames are added to the mix
// as vectors. The 16-bit routines add a second table holding each pair
// shifted right by 8 (the low byte's part). Stereo data reads a different
// byte for each side, so the pairs save nothing there: the stereo slots of
// every form keep the scalar routines, which measured faster; so does the
// SSE2 form's 8-bit mono slot (two frames a vector do not pay for the
// pairs there, four do).
#include "engine/mix/MixerKernelForms.h"

#if defined(__x86_64__)
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace mixform {

// (k & 255, k >> 8) for the left and the right gain, twice.
inline __m128i Factor8Pairs(const Gains& k) {
  return _mm_setr_epi16(int16_t(k.left & 255), int16_t(k.left >> 8), int16_t(k.right & 255),
                        int16_t(k.right >> 8), int16_t(k.left & 255), int16_t(k.left >> 8),
                        int16_t(k.right & 255), int16_t(k.right >> 8));
}

// Calls shorter than this stay scalar: laying out the pairs costs about as
// much as 100 frames.
constexpr int kPairFrames = 160;

struct alignas(16) PairTable {
  int32_t v[256][2];
  void Build(const Rows& r, int shift) {
    for (int b = 0; b < 256; b += 4) {
      const __m128i l = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r.left + b)), shift);
      const __m128i rr =
          _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r.right + b)), shift);
      _mm_store_si128(reinterpret_cast<__m128i*>(v[b]), _mm_unpacklo_epi32(l, rr));
      _mm_store_si128(reinterpret_cast<__m128i*>(v[b + 2]), _mm_unpackhi_epi32(l, rr));
    }
  }
  __m128i At(int b) const { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v[b])); }
  // Pair b + 128 for a signed byte b (the high byte of a 16-bit value).
  __m128i AtSigned(int8_t b) const {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v[0][0] + 2 * (ptrdiff_t(b) + 128)));
  }
};

// The (left, right) values of frame i, in the low 64 bits.
struct Mono8Pairs {
  PairTable p;
  explicit Mono8Pairs(const Rows& r) { p.Build(r, 0); }
  __m128i operator()(const uint8_t* data, int64_t i) const { return p.At(data[i]); }
};

struct Mono16Pairs {
  PairTable p, q;
  explicit Mono16Pairs(const Rows& r) {
    p.Build(r, 0);
    q.Build(r, 8);
  }
  __m128i operator()(const uint8_t* data, int64_t i) const {
    const uint8_t* w = data + 2 * i;
    return _mm_add_epi32(p.AtSigned(static_cast<int8_t>(w[1])), q.At(w[0]));
  }
};

// A plain mono routine in a vector form whose Body adds the pairs of 8
// frames a block.
template <BlockFn<Rows> Body, MixRoutine Scalar, bool Mono8Rows>
void PlainForm(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume, int pan) {
  if (frames < kPairFrames) return Scalar(frames, out, data, voice, volume, pan);
  Run<8, 0, 0, false, false, 1>(frames, out, data, voice, volume, pan, Scalar,
                                PlainRows(volume, pan, Mono8Rows), Body);
}

}  // namespace mixform
#endif
