// The SSE2 form of the mixing routines (every x86-64 processor has it).
// Blocks of 8 consecutive frames: source frames are fetched one by one at
// exactly the bytes the scalar routine reads, the fractions of the 8
// positions come from one 16-bit addition, and the arithmetic runs in 16-bit
// lanes where the scalar routine's values fit them (the products that need
// 32 bits are formed with pmaddwd from 16-bit halves).
#include "engine/mix/MixerKernelSimd.h"

#if defined(__x86_64__)
#include <emmintrin.h>

#include <cstring>

using namespace mixform;

namespace {

constexpr int kLanes = 8;

inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline int32_t Load32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The low 16 bits of pos + i x step for the 8 frames of a block.
struct Fractions {
  __m128i lanes;
  explicit Fractions(int64_t step) {
    const int s = static_cast<int>(step & 0xFFFF);
    lanes = _mm_setr_epi16(0, int16_t(s), int16_t(2 * s), int16_t(3 * s), int16_t(4 * s), int16_t(5 * s),
                           int16_t(6 * s), int16_t(7 * s));
  }
  __m128i At(int64_t pos) const { return _mm_add_epi16(_mm_set1_epi16(int16_t(pos & 0xFFFF)), lanes); }
};

// The frame index of each of the 8 frames.
struct Indexes {
  int64_t i[kLanes];
  Indexes(int64_t pos, int64_t step) {
    for (int k = 0; k < kLanes; ++k, pos += step) i[k] = pos >> 16;
  }
};

inline void Accumulate(int32_t* out, __m128i v) {
  __m128i* o = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(o, _mm_add_epi32(_mm_loadu_si128(o), v));
}

// (a x f) >> 16 for signed 16-bit a and unsigned 16-bit f: the high half of
// the signed product, corrected where f has its top bit set.
inline __m128i MulHighUnsigned(__m128i a, __m128i f) {
  return _mm_add_epi16(_mm_mulhi_epi16(a, f), _mm_and_si128(a, _mm_srai_epi16(f, 15)));
}

// Adds k x v for 8 frames of values v (16-bit lanes, -128..127), mono
// (each value to both sides) or stereo (left and right values alternating).
inline void AddFactored8(int32_t* out, __m128i v, __m128i k, bool mono) {
  const __m128i lo = _mm_unpacklo_epi16(v, _mm_slli_epi16(v, 8));
  const __m128i hi = _mm_unpackhi_epi16(v, _mm_slli_epi16(v, 8));
  if (mono) {
    Accumulate(out, _mm_madd_epi16(_mm_unpacklo_epi32(lo, lo), k));
    Accumulate(out + 4, _mm_madd_epi16(_mm_unpackhi_epi32(lo, lo), k));
    Accumulate(out + 8, _mm_madd_epi16(_mm_unpacklo_epi32(hi, hi), k));
    Accumulate(out + 12, _mm_madd_epi16(_mm_unpackhi_epi32(hi, hi), k));
  } else {
    Accumulate(out, _mm_madd_epi16(lo, k));
    Accumulate(out + 4, _mm_madd_epi16(hi, k));
  }
}

// Factor k (at most 15 bits) of 32-bit lanes holding 16-bit values, as
// pmaddwd pairs (v, sign) . (k, 0).
inline __m128i Factor16Pairs(const Gains& k) {
  return _mm_setr_epi16(int16_t(k.left), 0, int16_t(k.right), 0, int16_t(k.left), 0, int16_t(k.right), 0);
}

// ---- Interpolating kernel ----

void Mono8Interp(int32_t* out, const uint8_t* data, int64_t pos, int64_t step, int blocks, const Gains& g) {
  const Fractions fr(step);
  const __m128i k = Factor8Pairs(g);
  const __m128i low = _mm_set1_epi16(0xFF), bias = _mm_set1_epi16(128);
  for (; blocks > 0; --blocks, out += 2 * kLanes, pos += kLanes * step) {
    const Indexes at(pos, step);
    __m128i w = _mm_setzero_si128();  // d[p] | d[p + 1] << 8
    w = _mm_insert_epi16(w, Load16(data + at.i[0]), 0);
    w = _mm_insert_epi16(w, Load16(data + at.i[1]), 1);
    w = _mm_insert_epi16(w, Load16(data + at.i[2]), 2);
    w = _mm_insert_epi16(w, Load16(data + at.i[3]), 3);
    w = _mm_insert_epi16(w, Load16(data + at.i[4]), 4);
    w = _mm_insert_epi16(w, Load16(data + at.i[5]), 5);
    w = _mm_insert_epi16(w, Load16(data + at.i[6]), 6);
    w = _mm_insert_epi16(w, Load16(data + at.i[7]), 7);
    const __m128i d0 = _mm_and_si128(w, low);
    const __m128i d1 = _mm_srli_epi16(w, 8);
    const __m128i v =
        _mm_add_epi16(MulHighUnsigned(_mm_sub_epi16(d1, d0), fr.At(pos)), _mm_sub_epi16(d0, bias));
    AddFactored8(out, v, k, true);
  }
}

void Stereo8Interp(int32_t* out, const uint8_t* data, int64_t pos, int64_t step, int blocks, const Gains& g) {
  const Fractions fr(step);
  const __m128i k = Factor8Pairs(g);
  const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(128);
  for (; blocks > 0; --blocks, out += 2 * kLanes, pos += kLanes * step) {
    const Indexes at(pos, step);
    const __m128i f = fr.At(pos);
    for (int half = 0; half < 2; ++half) {
      const int64_t* i = at.i + 4 * half;
      // Bytes L0 R0 L1 R1 of 4 frames, widened to 16 bits.
      const __m128i b = _mm_setr_epi32(Load32(data + 2 * i[0]), Load32(data + 2 * i[1]),
                                       Load32(data + 2 * i[2]), Load32(data + 2 * i[3]));
      const __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
      const __m128i d0 = _mm_unpacklo_epi64(_mm_shuffle_epi32(lo, _MM_SHUFFLE(2, 0, 2, 0)),
                                            _mm_shuffle_epi32(hi, _MM_SHUFFLE(2, 0, 2, 0)));
      const __m128i d1 = _mm_unpacklo_epi64(_mm_shuffle_epi32(lo, _MM_SHUFFLE(3, 1, 3, 1)),
                                            _mm_shuffle_epi32(hi, _MM_SHUFFLE(3, 1, 3, 1)));
      const __m128i f2 = half == 0 ? _mm_unpacklo_epi16(f, f) : _mm_unpackhi_epi16(f, f);
      const __m128i v = _mm_add_epi16(MulHighUnsigned(_mm_sub_epi16(d1, d0), f2), _mm_sub_epi16(d0, bias));
      AddFactored8(out + 8 * half, v, k, false);
    }
  }
}

void Mono16Interp(int32_t* out, const uint8_t* data, int64_t pos, int64_t step, int blocks, const Gains& g) {
  const Fractions fr(step);
  const __m128i k = Factor16Pairs(g);
  const __m128i zero = _mm_setzero_si128();
  for (; blocks > 0; --blocks, out += 2 * kLanes, pos += kLanes * step) {
    const Indexes at(pos, step);
    const __m128i h = _mm_srli_epi16(fr.At(pos), 1);
    const __m128i nh = _mm_sub_epi16(zero, h);
    for (int half = 0; half < 2; ++half) {
      const int64_t* i = at.i + 4 * half;
      // d[p] in the low half and d[p + 1] in the high half of each lane.
      const __m128i d = _mm_setr_epi32(Load32(data + 2 * i[0]), Load32(data + 2 * i[1]),
                                       Load32(data + 2 * i[2]), Load32(data + 2 * i[3]));
      const __m128i pairs = half == 0 ? _mm_unpacklo_epi16(nh, h) : _mm_unpackhi_epi16(nh, h);
      const __m128i d0 = _mm_srai_epi32(_mm_slli_epi32(d, 16), 16);
      // ((d1 - d0) x (f >> 1)) >> 15, the product formed as d1 x h - d0 x h.
      const __m128i v = _mm_add_epi32(_mm_srai_epi32(_mm_madd_epi16(d, pairs), 15), d0);
      Accumulate(out + 8 * half, _mm_madd_epi16(_mm_unpacklo_epi32(v, v), k));
      Accumulate(out + 8 * half + 4, _mm_madd_epi16(_mm_unpackhi_epi32(v, v), k));
    }
  }
}

void Stereo16Interp(int32_t* out, const uint8_t* data, int64_t pos, int64_t step, int blocks,
                    const Gains& g) {
  const Fractions fr(step);
  const __m128i k = Factor16Pairs(g);
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi32(1), low15 = _mm_set1_epi32(0x7FFF);
  const __m128i lowHalf = _mm_set1_epi32(0xFFFF);
  for (; blocks > 0; --blocks, out += 2 * kLanes, pos += kLanes * step) {
    const Indexes at(pos, step);
    const __m128i f = fr.At(pos);
    // The fraction of each frame, for both of its sides.
    const __m128i f03 = _mm_unpacklo_epi16(f, zero), f47 = _mm_unpackhi_epi16(f, zero);
    const __m128i fs[4] = {_mm_unpacklo_epi32(f03, f03), _mm_unpackhi_epi32(f03, f03),
                           _mm_unpacklo_epi32(f47, f47), _mm_unpackhi_epi32(f47, f47)};
    for (int pair = 0; pair < 4; ++pair) {
      const int64_t* i = at.i + 2 * pair;
      // L0 R0 L1 R1 of two frames, regrouped as (L0, L1) (R0, R1) per frame.
      __m128i x = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + 4 * i[0])),
                                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + 4 * i[1])));
      x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 1, 2, 0)), _MM_SHUFFLE(3, 1, 2, 0));
      const __m128i d0 = _mm_srai_epi32(_mm_slli_epi32(x, 16), 16);
      const __m128i d1 = _mm_srai_epi32(x, 16);
      const __m128i diff = _mm_sub_epi32(d1, d0);
      // (diff x f) >> 16 in 32 bits: f = 2h + b, diff x h = X = 32768 q + r,
      // so the result is q + (2r + b x diff) >> 16.
      const __m128i h = _mm_srli_epi32(fs[pair], 1);
      const __m128i hp = _mm_or_si128(_mm_and_si128(_mm_sub_epi32(zero, h), lowHalf), _mm_slli_epi32(h, 16));
      const __m128i X = _mm_madd_epi16(x, hp);
      const __m128i b = _mm_sub_epi32(zero, _mm_and_si128(fs[pair], one));
      const __m128i t = _mm_add_epi32(_mm_slli_epi32(_mm_and_si128(X, low15), 1), _mm_and_si128(diff, b));
      const __m128i v = _mm_add_epi32(d0, _mm_add_epi32(_mm_srai_epi32(X, 15), _mm_srai_epi32(t, 16)));
      Accumulate(out + 4 * pair, _mm_madd_epi16(v, k));
    }
  }
}

// ---- Plain kernel: two frames a vector ----

template <typename Pairs>
void PlainPairs(int32_t* out, const uint8_t* data, int64_t pos, int64_t step, int blocks, const Rows& r) {
  const Pairs pairs(r);
  // Two position streams, the even and the odd frames.
  int64_t odd = pos + step;
  const int64_t two = 2 * step;
  for (int n = blocks * kLanes; n > 0; n -= 2, out += 4, pos += two, odd += two)
    Accumulate(out, _mm_unpacklo_epi64(pairs(data, pos >> 16), pairs(data, odd >> 16)));
}

// ---- Routines ----

template <BlockFn<Gains> Body, MixRoutine Scalar, int Shift>
void InterpForm(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume, int pan) {
  if (frames <= 0) return;
  Run<kLanes, 0, 0, true, false, 1>(frames, out, data, voice, volume, pan, Scalar,
                                    InterpGains(volume, pan, Shift), Body);
}

// ---- The 16-bit clip ----

// v >> 13 saturated to 16 bits, and -32767 where v <= -0x0FFFFFFF (one
// above what saturation gives): the pack, minus the mask of those lanes.
void ClipSse2(int16_t* dst, const int32_t* src, int count) {
  const __m128i floor = _mm_set1_epi32(-0x0FFFFFFE);
  int done = 0;
  for (; done + 8 <= count; done += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + done));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + done + 4));
    const __m128i packed = _mm_packs_epi32(_mm_srai_epi32(a, 13), _mm_srai_epi32(b, 13));
    const __m128i low = _mm_packs_epi32(_mm_cmpgt_epi32(floor, a), _mm_cmpgt_epi32(floor, b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + done), _mm_sub_epi16(packed, low));
  }
  ClipMixTo16Scalar(dst + done, src + done, count - done);
}

const FormTable kTable = {
    // Two frames a vector do not pay for the pairs of 8-bit data.
    {nullptr, MixSkip, nullptr, nullptr, MixMono8, nullptr,
     PlainForm<PlainPairs<Mono16Pairs>, MixMono16, false>, nullptr, MixStereo8, nullptr, MixStereo16,
     nullptr},
    {nullptr, MixSkip, nullptr, nullptr, InterpForm<Mono8Interp, MixMono8Interp, 9>, nullptr,
     InterpForm<Mono16Interp, MixMono16Interp, 17>, nullptr, InterpForm<Stereo8Interp, MixStereo8Interp, 9>,
     nullptr, InterpForm<Stereo16Interp, MixStereo16Interp, 17>, nullptr},
    ClipSse2};

}  // namespace

const FormTable* mixform::Sse2Table() { return &kTable; }

#else
const mixform::FormTable* mixform::Sse2Table() { return nullptr; }
#endif
