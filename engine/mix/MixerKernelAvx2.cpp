// The AVX2 form of the mixing routines, taken at start-up when the
// processor has AVX2. Blocks of 8 consecutive frames in 32-bit lanes: lane i
// stands at pos + i x step and runs the scalar routine's arithmetic.
//
// Source bytes reach the lanes one of two ways. For the steps music uses
// (up to one or a few frames per frame) the 4 lanes of each 128-bit half
// share one 16-byte load that ends at the last byte the highest of them
// needs, and a byte shuffle hands each lane its bytes. For larger steps each
// lane gathers a 32-bit word ending at the last byte it needs. Either way
// nothing after the last byte the scalar routine reads is touched; loads
// that would start before the data (the first frames of a sample) are left
// to the scalar routine.
//
// The functions carry the target attribute, so the rest of the program is
// built for any x86-64.
#include "engine/mix/MixerKernelSimd.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <algorithm>

#define TOLV_AVX2 __attribute__((target("avx2,bmi2")))
// Loops that start on a 64-byte boundary wherever the object lands: the
// interpolating bodies that gather ran a third slower at some placements,
// and the plain pair loops about 5 % slower where the others' padding moved
// them. The other bodies measured no better aligned.
#if defined(__clang__)
#define TOLV_ALIGNED_LOOPS
#else
#define TOLV_ALIGNED_LOOPS __attribute__((optimize("align-loops=64")))
#endif

using namespace mixform;

namespace {

constexpr int kLanes = 8;

// The positions of a block's 8 lanes.
struct Block {
  int64_t base;  // frame of lane 0
  int32_t fraction;
  __m256i frame;      // frame of lane i minus base
  __m256i fractions;  // 16-bit fraction of lane i
};

// i x step for the 8 lanes (the step is below 2^27 in magnitude).
TOLV_AVX2 inline __m256i LaneSteps(int64_t step) {
  return _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int32_t>(step)),
                            _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

TOLV_AVX2 inline Block At(int64_t pos, __m256i laneSteps) {
  const int32_t fraction = static_cast<int32_t>(pos & 0xFFFF);
  const __m256i r = _mm256_add_epi32(_mm256_set1_epi32(fraction), laneSteps);
  return {pos >> 16, fraction, _mm256_srai_epi32(r, 16), _mm256_and_si256(r, _mm256_set1_epi32(0xFFFF))};
}

constexpr int Log2(int bytes) { return bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : 3; }

// Each lane needs Need bytes from Bytes x its frame on. Pick<Offset,
// Width>() gives the Width of them from Offset on in the low bytes of each
// 32-bit lane, the other bytes zero.
// Group lanes (4: each 128-bit half; 8: the whole block) share one 16-byte
// load.
template <int Bytes, int Need, int Group>
struct Chunked {
  // Frames between the lowest and the highest lane of a group that its
  // 16-byte load still covers.
  static constexpr int kReach = (16 - Need) / Bytes;
  // A load near the start of the data starts at its first byte and reads 16:
  // the call must read that far itself.
  static constexpr int kMinTop = (16 - Need + Bytes - 1) / Bytes;
  static bool Takes(int64_t step) {
    return (Group - 1) * (step < 0 ? -step : step) <= int64_t(kReach) * 65536;
  }

  __m256i bytes, distance;  // where each lane's bytes start in its group's load

  // The load of the group whose highest lane is `high` frames after lane 0:
  // it ends at the last byte that lane needs, or starts at the data.
  static int64_t Start(const Block& b, int64_t high) {
    return std::max<int64_t>(0, Bytes * (b.base + high) + Need - 16);
  }

  TOLV_AVX2 Chunked(const uint8_t* data, const Block& b, int64_t step) {
    // A group's highest lane is its last one forward, its first backwards.
    const int64_t s0 = Start(b, step >= 0 ? (b.fraction + (Group - 1) * step) >> 16 : 0);
    const int32_t d0 = static_cast<int32_t>(Bytes * b.base - s0);
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + s0));
    __m256i d;
    if (Group == 8) {
      bytes = _mm256_broadcastsi128_si256(lo);
      d = _mm256_set1_epi32(d0);
    } else {
      const int64_t s1 = Start(b, (b.fraction + (step >= 0 ? 7 : 4) * step) >> 16);
      const int32_t d1 = static_cast<int32_t>(Bytes * b.base - s1);
      bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(lo),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + s1)), 1);
      d = _mm256_setr_epi32(d0, d0, d0, d0, d1, d1, d1, d1);
    }
    distance = _mm256_add_epi32(_mm256_slli_epi32(b.frame, Log2(Bytes)), d);
  }

  // Byte j < Width of a lane's word comes from byte distance + Offset + j of
  // its half's load; the others are 0x80 (zero).
  static constexpr uint32_t Control(int offset, int width, bool ones) {
    uint32_t c = 0;
    for (int j = 3; j >= 0; --j)
      c = c << 8 | uint32_t(j >= width ? (ones ? 0 : 0x80) : ones ? 1 : offset + j);
    return c;
  }

  template <int Offset, int Width>
  TOLV_AVX2 __m256i Pick() const {
    constexpr uint32_t base = Control(Offset, Width, false), ones = Control(Offset, Width, true);
    const __m256i d = ones == 1 ? distance : _mm256_mullo_epi32(distance, _mm256_set1_epi32(int32_t(ones)));
    return _mm256_shuffle_epi8(bytes, _mm256_add_epi32(d, _mm256_set1_epi32(int32_t(base))));
  }

  // Byte Offset of a lane's bytes alone in byte To of its word.
  template <int Offset, int To>
  TOLV_AVX2 __m256i Place() const {
    constexpr uint32_t base = (0x80808080u & ~(0xFFu << 8 * To)) | uint32_t(Offset) << 8 * To;
    const __m256i d = To == 0 ? distance : _mm256_slli_epi32(distance, 8 * To);
    return _mm256_shuffle_epi8(bytes, _mm256_add_epi32(d, _mm256_set1_epi32(int32_t(base))));
  }
};

template <int Bytes, int Need>
using Shared = Chunked<Bytes, Need, 8>;
template <int Bytes, int Need>
using Halves = Chunked<Bytes, Need, 4>;

template <int Bytes, int Need>
struct Gathered {
  // Each word gathered ends at the last byte picked (picks start at byte 0
  // of a lane's bytes): for fewer than 4 it starts before the lane's frame.
  static constexpr int kMargin = Need < 4 ? (4 - Need + Bytes - 1) / Bytes : 0;
  const uint8_t* data;
  __m256i offset;  // of each lane's first byte

  TOLV_AVX2 Gathered(const uint8_t* d, const Block& b, int64_t)
      : data(d),
        offset(_mm256_slli_epi32(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(b.base)), b.frame),
                                 Log2(Bytes))) {}

  template <int Offset, int Width>
  TOLV_AVX2 __m256i Pick() const {
    const __m256i at = _mm256_add_epi32(offset, _mm256_set1_epi32(Offset + Width - 4));
    const __m256i w = _mm256_i32gather_epi32(reinterpret_cast<const int*>(data), at, 1);
    return Width == 4 ? w : _mm256_srli_epi32(w, 8 * (4 - Width));
  }
};

// Interleaves 8 left and 8 right values into 8 frames and adds them.
TOLV_AVX2 inline void AddStereo(int32_t* out, __m256i left, __m256i right) {
  const __m256i lo = _mm256_unpacklo_epi32(left, right);  // frames 0, 1 | 4, 5
  const __m256i hi = _mm256_unpackhi_epi32(left, right);  // frames 2, 3 | 6, 7
  __m256i* o = reinterpret_cast<__m256i*>(out);
  _mm256_storeu_si256(o, _mm256_add_epi32(_mm256_loadu_si256(o), _mm256_permute2x128_si256(lo, hi, 0x20)));
  _mm256_storeu_si256(o + 1,
                      _mm256_add_epi32(_mm256_loadu_si256(o + 1), _mm256_permute2x128_si256(lo, hi, 0x31)));
}

// Adds 8 values to both sides of 8 frames.
TOLV_AVX2 inline void AddBoth(int32_t* out, __m256i v) {
  __m256i* o = reinterpret_cast<__m256i*>(out);
  const __m256i lo = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
  const __m256i hi = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7));
  _mm256_storeu_si256(o, _mm256_add_epi32(_mm256_loadu_si256(o), lo));
  _mm256_storeu_si256(o + 1, _mm256_add_epi32(_mm256_loadu_si256(o + 1), hi));
}

TOLV_AVX2 inline __m256i Byte(__m256i v, int shift) {
  return _mm256_and_si256(_mm256_srli_epi32(v, shift), _mm256_set1_epi32(0xFF));
}
TOLV_AVX2 inline __m256i LowWord(__m256i v) { return _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16); }
TOLV_AVX2 inline __m256i HighWord(__m256i v) { return _mm256_srai_epi32(v, 16); }

// ((d1 - d0) x f >> 16) + d0 - 128 for unsigned bytes d0, d1.
TOLV_AVX2 inline __m256i Interp8(__m256i d0, __m256i d1, __m256i f) {
  const __m256i v = _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(d1, d0), f), 16);
  return _mm256_add_epi32(v, _mm256_sub_epi32(d0, _mm256_set1_epi32(128)));
}

// d0 + ((d1 - d0) x f >> 16) for 16-bit d0, d1 and a full 16-bit f, whose
// product needs 33 bits: with f = 2h + b and (d1 - d0) x h = 32768 q + r the
// result is d0 + q + ((2r + b x (d1 - d0)) >> 16), all in 32 bits.
TOLV_AVX2 inline __m256i Interp16Full(__m256i d0, __m256i d1, __m256i f) {
  const __m256i diff = _mm256_sub_epi32(d1, d0);
  const __m256i x = _mm256_mullo_epi32(diff, _mm256_srli_epi32(f, 1));
  const __m256i odd = _mm256_sub_epi32(_mm256_setzero_si256(), _mm256_and_si256(f, _mm256_set1_epi32(1)));
  const __m256i t = _mm256_add_epi32(_mm256_slli_epi32(_mm256_and_si256(x, _mm256_set1_epi32(0x7FFF)), 1),
                                     _mm256_and_si256(diff, odd));
  return _mm256_add_epi32(d0, _mm256_add_epi32(_mm256_srai_epi32(x, 15), _mm256_srai_epi32(t, 16)));
}

// ---- Interpolating kernel ----

// 8-bit mono for steps up to 2 frames, 16 frames a block in 16-bit lanes:
// each 128-bit half of 8 lanes shares one 16-byte load; the products with
// the gains (up to 23 bits) come from pmaddwd on (v, v << 8) and the
// gain's low byte and the rest. Lane j stands on frame Order[j] of the
// block: in order, the products come out as frames 0, 1 | 8, 9 and need a
// cross-half permute before the adds; for steps up to 14/13 frames the
// halves take frames 0, 1, 4, 5, ... and 2, 3, 6, 7, ..., which spans more
// frames a load but gives the frames in order.
template <bool Ordered>
struct Mono8Wide {
  // The lanes of a half span Span frames.
  static constexpr int kSpan = Ordered ? 13 : 7;
  // The highest frame of each half forward, the lowest backwards.
  static constexpr int kTop0 = Ordered ? 13 : 7, kTop1 = 15, kLow0 = 0, kLow1 = Ordered ? 2 : 8;
  static bool Takes(int64_t step) { return kSpan * (step < 0 ? -step : step) <= 14 * 65536; }
  __m256i fractionSteps, frameSteps, gains;
  TOLV_AVX2 Mono8Wide(int64_t step, const Gains& g) {
    // Lane i's offset i x step = (i x high + mulhi(i, low)) frames plus
    // mullo(i, low), with step = high x 65536 + low.
    const __m256i i = Ordered ? _mm256_setr_epi16(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15)
                              : _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i low = _mm256_set1_epi16(static_cast<int16_t>(step & 0xFFFF));
    fractionSteps = _mm256_mullo_epi16(i, low);
    frameSteps = _mm256_add_epi16(_mm256_mullo_epi16(i, _mm256_set1_epi16(static_cast<int16_t>(step >> 16))),
                                  _mm256_mulhi_epu16(i, low));
    gains = _mm256_broadcastsi128_si256(Factor8Pairs(g));
  }
};

TOLV_AVX2 inline void AddOrdered(int32_t* out, __m256i a, __m256i b, int half) {
  __m256i* o = reinterpret_cast<__m256i*>(out);
  const __m256i v = half == 0 ? _mm256_permute2x128_si256(a, b, 0x20) : _mm256_permute2x128_si256(a, b, 0x31);
  _mm256_storeu_si256(o, _mm256_add_epi32(_mm256_loadu_si256(o), v));
}

template <bool Ordered>
TOLV_AVX2 void Mono8InterpWide(int32_t* out, const uint8_t* data, int64_t pos, int64_t step, int blocks,
                               const Gains& g) {
  using W = Mono8Wide<Ordered>;
  const W w(step, g);
  const __m256i byte = _mm256_set1_epi16(0xFF), bias = _mm256_set1_epi16(128);
  const __m256i flip = _mm256_set1_epi16(int16_t(0x8000));
  for (; blocks > 0; --blocks, out += 32, pos += 16 * step) {
    const int32_t fraction = static_cast<int32_t>(pos & 0xFFFF);
    const int64_t base = pos >> 16;
    // Fractions, and the frames: one more where the fraction carried.
    const __m256i f = _mm256_add_epi16(_mm256_set1_epi16(static_cast<int16_t>(fraction)), w.fractionSteps);
    const __m256i carried =
        _mm256_cmpgt_epi16(_mm256_xor_si256(w.fractionSteps, flip), _mm256_xor_si256(f, flip));
    const __m256i frame = _mm256_sub_epi16(w.frameSteps, carried);
    // Each half's load ends at the last byte its highest lane needs (its last
    // lane forward, its first backwards), or starts at the data's first.
    const int64_t s0 =
        std::max<int64_t>(0, base + ((fraction + (step >= 0 ? W::kTop0 : W::kLow0) * step) >> 16) - 14);
    const int64_t s1 =
        std::max<int64_t>(0, base + ((fraction + (step >= 0 ? W::kTop1 : W::kLow1) * step) >> 16) - 14);
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + s0));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + s1));
    const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    // Bytes d and d + 1 of the half's load, d = the lane's frame - the load's.
    const __m256i starts = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_set1_epi16(int16_t(s0 - base))),
                                                   _mm_set1_epi16(int16_t(s1 - base)), 1);
    const __m256i d = _mm256_sub_epi16(frame, starts);
    const __m256i control =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(d, 8), d), _mm256_set1_epi16(256));
    const __m256i pair = _mm256_shuffle_epi8(bytes, control);  // d[p] | d[p + 1] << 8
    const __m256i d0 = _mm256_and_si256(pair, byte);
    const __m256i diff = _mm256_sub_epi16(_mm256_srli_epi16(pair, 8), d0);
    // (diff x f) >> 16 with f unsigned: the signed high half, corrected.
    const __m256i hiPart =
        _mm256_add_epi16(_mm256_mulhi_epi16(diff, f), _mm256_and_si256(diff, _mm256_srai_epi16(f, 15)));
    const __m256i v = _mm256_add_epi16(hiPart, _mm256_sub_epi16(d0, bias));
    const __m256i v8 = _mm256_slli_epi16(v, 8);
    const __m256i p0 = _mm256_unpacklo_epi16(v, v8),
                  p1 = _mm256_unpackhi_epi16(v, v8);  // frames 0-3|8-11, 4-7|12-15
    const __m256i a = _mm256_madd_epi16(_mm256_unpacklo_epi32(p0, p0), w.gains);  // 0, 1 | 8, 9
    const __m256i b = _mm256_madd_epi16(_mm256_unpackhi_epi32(p0, p0), w.gains);  // 2, 3 | 10, 11
    const __m256i c = _mm256_madd_epi16(_mm256_unpacklo_epi32(p1, p1), w.gains);  // 4, 5 | 12, 13
    const __m256i e = _mm256_madd_epi16(_mm256_unpackhi_epi32(p1, p1), w.gains);  // 6, 7 | 14, 15
    if (Ordered) {
      __m256i* o = reinterpret_cast<__m256i*>(out);
      _mm256_storeu_si256(o, _mm256_add_epi32(_mm256_loadu_si256(o), a));
      _mm256_storeu_si256(o + 1, _mm256_add_epi32(_mm256_loadu_si256(o + 1), b));
      _mm256_storeu_si256(o + 2, _mm256_add_epi32(_mm256_loadu_si256(o + 2), c));
      _mm256_storeu_si256(o + 3, _mm256_add_epi32(_mm256_loadu_si256(o + 3), e));
    } else {
      AddOrdered(out, a, b, 0);
      AddOrdered(out + 8, c, e, 0);
      AddOrdered(out + 16, a, b, 1);
      AddOrdered(out + 24, c, e, 1);
    }
  }
}

// The interpolating bodies: Values gives the left and the right value of
// each lane (before the gains) from its source bytes.
template <template <int, int> class Fetch, typename Values>
TOLV_AVX2 TOLV_ALIGNED_LOOPS void InterpBlocks(int32_t* out, const uint8_t* data, int64_t pos, int64_t step,
                                               int blocks, const Gains& g) {
  const __m256i lanes = LaneSteps(step), kl = _mm256_set1_epi32(g.left), kr = _mm256_set1_epi32(g.right);
  const __m256i k = _mm256_unpacklo_epi32(kl, kr);
  for (; blocks > 0; --blocks, out += 2 * kLanes, pos += kLanes * step) {
    const Block b = At(pos, lanes);
    const Fetch<Values::kBytes, Values::kNeed> src(data, b, step);
    if constexpr (Values::kMono) {
      // One value a frame: spread to both sides, then both gains at once.
      const __m256i v = Values::Get(src, b.fractions);
      __m256i* o = reinterpret_cast<__m256i*>(out);
      const __m256i lo = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
      const __m256i hi = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7));
      _mm256_storeu_si256(o, _mm256_add_epi32(_mm256_loadu_si256(o), _mm256_mullo_epi32(lo, k)));
      _mm256_storeu_si256(o + 1, _mm256_add_epi32(_mm256_loadu_si256(o + 1), _mm256_mullo_epi32(hi, k)));
    } else {
      __m256i l, r;
      Values::Get(src, b.fractions, l, r);
      AddStereo(out, _mm256_mullo_epi32(l, kl), _mm256_mullo_epi32(r, kr));
    }
  }
}

struct Mono8Values {
  static constexpr int kBytes = 1, kNeed = 2;
  static constexpr bool kMono = true;
  template <typename Src>
  TOLV_AVX2 static __m256i Get(const Src& src, __m256i f) {
    const __m256i w = src.template Pick<0, 2>();  // d[p], d[p + 1]
    return Interp8(Byte(w, 0), _mm256_srli_epi32(w, 8), f);
  }
};

struct Stereo8Values {
  static constexpr int kBytes = 2, kNeed = 4;
  static constexpr bool kMono = false;
  template <typename Src>
  TOLV_AVX2 static void Get(const Src& src, __m256i f, __m256i& l, __m256i& r) {
    const __m256i w = src.template Pick<0, 4>();  // L0 R0 L1 R1
    l = Interp8(Byte(w, 0), Byte(w, 16), f);
    r = Interp8(Byte(w, 8), _mm256_srli_epi32(w, 24), f);
  }
};

struct Mono16Values {
  static constexpr int kBytes = 2, kNeed = 4;
  static constexpr bool kMono = true;
  template <typename Src>
  TOLV_AVX2 static __m256i Get(const Src& src, __m256i f) {
    const __m256i w = src.template Pick<0, 4>();  // d[p], d[p + 1]
    const __m256i d0 = LowWord(w);
    const __m256i x = _mm256_mullo_epi32(_mm256_sub_epi32(HighWord(w), d0), _mm256_srli_epi32(f, 1));
    return _mm256_add_epi32(_mm256_srai_epi32(x, 15), d0);
  }
};

struct Stereo16Values {
  static constexpr int kBytes = 4, kNeed = 8;
  static constexpr bool kMono = false;
  template <typename Src>
  TOLV_AVX2 static void Get(const Src& src, __m256i f, __m256i& l, __m256i& r) {
    const __m256i a = src.template Pick<0, 4>();  // L0 R0
    const __m256i c = src.template Pick<4, 4>();  // L1 R1
    l = Interp16Full(LowWord(a), LowWord(c), f);
    r = Interp16Full(HighWord(a), HighWord(c), f);
  }
};

// ---- Routines ----

// The body that takes the call's step with the fewest loads: one for all 8
// lanes, one for each half, or gathers. The frames it cannot take go to the
// scalar routine.
template <typename Values, MixRoutine Scalar, int Shift>
void InterpForm(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume, int pan) {
  if (frames <= 0) return;
  constexpr int kBytes = Values::kBytes, kNeed = Values::kNeed, kMinTop = Shared<kBytes, kNeed>::kMinTop;
  const Gains k = InterpGains(volume, pan, Shift);
  if (Shared<kBytes, kNeed>::Takes(voice->step))
    Run<kLanes, 0, kMinTop, true, true, kBytes>(frames, out, data, voice, volume, pan, Scalar, k,
                                                InterpBlocks<Shared, Values>);
  else if (Halves<kBytes, kNeed>::Takes(voice->step))
    Run<kLanes, 0, kMinTop, true, true, kBytes>(frames, out, data, voice, volume, pan, Scalar, k,
                                                InterpBlocks<Halves, Values>);
  else
    Run<kLanes, Gathered<kBytes, kNeed>::kMargin, 0, true, true, kBytes>(
        frames, out, data, voice, volume, pan, Scalar, k, InterpBlocks<Gathered, Values>);
}

// ---- The 16-bit clip, as the SSE2 form: the pack minus the mask of the
// lanes at or below -0x0FFFFFFF. ----

TOLV_AVX2 void ClipAvx2(int16_t* dst, const int32_t* src, int count) {
  const __m256i floor = _mm256_set1_epi32(-0x0FFFFFFE);
  int done = 0;
  for (; done + 16 <= count; done += 16) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + done));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + done + 8));
    const __m256i packed = _mm256_packs_epi32(_mm256_srai_epi32(a, 13), _mm256_srai_epi32(b, 13));
    const __m256i low = _mm256_packs_epi32(_mm256_cmpgt_epi32(floor, a), _mm256_cmpgt_epi32(floor, b));
    // The packs work per 128-bit half: put the four quarters back in order.
    const __m256i v = _mm256_permute4x64_epi64(_mm256_sub_epi16(packed, low), _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + done), v);
  }
  ClipMixTo16Scalar(dst + done, src + done, count - done);
}

void MixMono8InterpAvx2(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume,
                        int pan) {
  if (frames <= 0) return;
  if (!Mono8Wide<false>::Takes(voice->step))
    return InterpForm<Mono8Values, MixMono8Interp, 9>(frames, out, data, voice, volume, pan);
  Run<16, 0, Shared<1, 2>::kMinTop, true, true, 1>(
      frames, out, data, voice, volume, pan, MixMono8Interp, InterpGains(volume, pan, 9),
      Mono8Wide<true>::Takes(voice->step) ? Mono8InterpWide<true> : Mono8InterpWide<false>);
}

// ---- Plain kernel: four frames a vector ----

template <typename Pairs>
TOLV_AVX2 TOLV_ALIGNED_LOOPS void PlainPairs(int32_t* out, const uint8_t* data, int64_t pos, int64_t step,
                                             int blocks, const Rows& r) {
  const Pairs pairs(r);
  // Two position streams, the even and the odd frames.
  int64_t odd = pos + step;
  const int64_t two = 2 * step;
  for (int n = blocks * kLanes; n > 0; n -= 4, out += 8) {
    const __m128i a = pairs(data, pos >> 16), b = pairs(data, odd >> 16);
    pos += two, odd += two;
    const __m128i c = pairs(data, pos >> 16), d = pairs(data, odd >> 16);
    pos += two, odd += two;
    const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(a, b)),
                                              _mm_unpacklo_epi64(c, d), 1);
    __m256i* o = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(o, _mm256_add_epi32(_mm256_loadu_si256(o), v));
  }
}

// ---- Plain kernel: mono data from computed rows, eight frames a vector ----
//
// Where both rows of a call are computable (MixVolumeTable), each lane
// multiplies instead of looking up: no pair tables to lay out, and the
// source bytes come from the shared loads of the interpolating forms. In
// calls of a tick or less, 8-bit data measured a third faster where one row
// serves (the centre, the hard sides) and about even with two rows, where
// long calls favour the pairs; 16-bit data, two products a row, measured 7
// to 15 % faster with one row and even with two.

struct RowVectors {
  __m256i q, rm;
  TOLV_AVX2 explicit RowVectors(const MixRowFactors& f)
      : q(_mm256_set1_epi32(f.q)), rm(_mm256_set1_epi32(f.rm)) {}
};

// rows[i][s + 128] for signed s and its magnitude as.
TOLV_AVX2 inline __m256i RowValue(__m256i s, __m256i as, const RowVectors& r) {
  const __m256i part = _mm256_srli_epi32(_mm256_mullo_epi32(as, r.rm), 20);
  return _mm256_add_epi32(_mm256_mullo_epi32(s, r.q), _mm256_sign_epi32(part, s));
}

inline bool Silent(const MixRowFactors& f) { return f.q == 0 && f.rm == 0; }  // row 0

// Which rows a call computes: the other side of a hard pan adds nothing.
enum class Sides { Both, Same, LeftOnly, RightOnly };

// Each lane's value for one row: 8-bit T[b], 16-bit T[hi + 128] + (T[lo] >> 8).
template <int Bytes>
struct ComputedValues {
  __m256i a, aa, b, ab;  // signed index and magnitude: of the byte, or of hi and lo - 128
  template <typename Src>
  TOLV_AVX2 explicit ComputedValues(const Src& src) {
    const __m256i bias = _mm256_set1_epi32(128);
    if (Bytes == 2) {
      // The high byte at the top of the word (its sign extends down), the
      // low byte at the bottom.
      a = _mm256_srai_epi32(src.template Place<1, 3>(), 24);
      b = _mm256_sub_epi32(src.template Place<0, 0>(), bias);
      ab = _mm256_abs_epi32(b);
    } else {
      a = _mm256_sub_epi32(src.template Pick<0, 1>(), bias);
    }
    aa = _mm256_abs_epi32(a);
  }
  TOLV_AVX2 __m256i For(const RowVectors& r) const {
    const __m256i v = RowValue(a, aa, r);
    return Bytes == 2 ? _mm256_add_epi32(v, _mm256_srai_epi32(RowValue(b, ab, r), 8)) : v;
  }
};

template <template <int, int> class Fetch, int Bytes, Sides S>
TOLV_AVX2 void ComputedMono(int32_t* out, const uint8_t* data, int64_t pos, int64_t step, int blocks,
                            const RowFactors& f) {
  const __m256i lanes = LaneSteps(step), zero = _mm256_setzero_si256();
  const RowVectors left(f.left), right(f.right);
  for (; blocks > 0; --blocks, out += 2 * kLanes, pos += kLanes * step) {
    const Block b = At(pos, lanes);
    const ComputedValues<Bytes> v(Fetch<Bytes, Bytes>(data, b, step));
    if (S == Sides::Same) {
      AddBoth(out, v.For(left));
      continue;
    }
    const __m256i l = S == Sides::RightOnly ? zero : v.For(left);
    const __m256i r = S == Sides::LeftOnly ? zero : v.For(right);
    AddStereo(out, l, r);
  }
}

template <template <int, int> class Fetch, int Bytes>
BlockFn<RowFactors> ComputedBody(const RowFactors& f) {
  return f.same            ? ComputedMono<Fetch, Bytes, Sides::Same>
         : Silent(f.right) ? ComputedMono<Fetch, Bytes, Sides::LeftOnly>
         : Silent(f.left)  ? ComputedMono<Fetch, Bytes, Sides::RightOnly>
                           : ComputedMono<Fetch, Bytes, Sides::Both>;
}

// The computed rows where the call's rows and step allow, else Pairs.
// With two rows to compute, a call of pairsWin frames or more lays out the
// pairs for less.
template <int Bytes, MixRoutine Scalar, MixRoutine Pairs, int PairsWin>
void PlainComputedForm(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume,
                       int pan) {
  if (frames <= 0) return;
  const RowFactors f = PlainRowFactors(volume, pan, Bytes == 1);
  const bool twoRows = !f.same && !Silent(f.left) && !Silent(f.right);
  if (!f.computable || (twoRows && frames >= PairsWin)) return Pairs(frames, out, data, voice, volume, pan);
  if (Shared<Bytes, Bytes>::Takes(voice->step))
    return Run<kLanes, 0, Shared<Bytes, Bytes>::kMinTop, false, true, Bytes>(
        frames, out, data, voice, volume, pan, Scalar, f, ComputedBody<Shared, Bytes>(f));
  if (Halves<Bytes, Bytes>::Takes(voice->step))
    return Run<kLanes, 0, Halves<Bytes, Bytes>::kMinTop, false, true, Bytes>(
        frames, out, data, voice, volume, pan, Scalar, f, ComputedBody<Halves, Bytes>(f));
  Pairs(frames, out, data, voice, volume, pan);
}

FormTable MakeTable() {
  FormTable t = *Sse2Table();
  // 8-bit: two-row calls of a tick or more favour the pairs; 16-bit (two
  // products a row): two-row calls the pairs take (from kPairFrames on).
  t.plain[MixSlotMono8] =
      PlainComputedForm<1, MixMono8, PlainForm<PlainPairs<Mono8Pairs>, MixMono8, true>, 640>;
  t.plain[MixSlotMono16] =
      PlainComputedForm<2, MixMono16, PlainForm<PlainPairs<Mono16Pairs>, MixMono16, false>, kPairFrames>;
  t.interp[MixSlotMono8] = MixMono8InterpAvx2;
  t.interp[MixSlotMono16] = InterpForm<Mono16Values, MixMono16Interp, 17>;
  t.interp[MixSlotStereo8] = InterpForm<Stereo8Values, MixStereo8Interp, 9>;
  t.interp[MixSlotStereo16] = InterpForm<Stereo16Values, MixStereo16Interp, 17>;
  t.clip = ClipAvx2;
  return t;
}

}  // namespace

const FormTable* mixform::Avx2Table() {
  __builtin_cpu_init();  // may run before the constructors
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("bmi2") || Sse2Table() == nullptr)
    return nullptr;
  static const FormTable table = MakeTable();
  return &table;
}

#else
const mixform::FormTable* mixform::Avx2Table() { return nullptr; }
#endif
