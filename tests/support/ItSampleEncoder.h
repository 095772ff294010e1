#pragma once
// A model encoder of IT sample compression (2.14 and 2.15), for the tests
// of the decompressor and for making the fuzz target's seeds: codes least
// significant bit first, blocks with their 16-bit byte counts, every kind of
// width change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace ittest {

// Writes codes least significant bit first, block by block.
class StreamWriter {
 public:
  void Code(uint32_t v, int width) {
    for (int i = 0; i < width; i++) {
      if (bitCount_ % 8 == 0) block_.push_back(0);
      if (v >> i & 1) block_.back() |= uint8_t(1 << (bitCount_ % 8));
      bitCount_++;
    }
  }
  // Closes the block: its u16 byte count, then its bytes.
  void EndBlock() {
    out_.push_back(uint8_t(block_.size()));
    out_.push_back(uint8_t(block_.size() >> 8));
    out_.insert(out_.end(), block_.begin(), block_.end());
    block_.clear();
    bitCount_ = 0;
  }
  std::vector<uint8_t>& Bytes() { return out_; }
  size_t Pending() const { return block_.size(); }

 private:
  std::vector<uint8_t> out_, block_;
  int bitCount_ = 0;
};

// A model encoder: B = 8 or 16. Emits each delta at the smallest width that
// can carry it (or a wider one when `wide` says so), switching widths with
// the three kinds of change code.
template <int B>
struct Encoder {
  static constexpr int kTop = B + 1;
  static constexpr int kChangeBits = B == 8 ? 3 : 4;
  static constexpr uint32_t kMask = (1u << B) - 1;
  static constexpr uint32_t kRange = B == 8 ? 8 : 16;
  StreamWriter w;
  int width = kTop;

  static bool Fits(int32_t d, int width) {
    if (width >= B) {
      if (width == B) {
        uint32_t border = (kMask >> 1) - kRange / 2;
        uint32_t raw = uint32_t(d) & kMask;
        return !(raw > border && raw <= border + kRange);
      }
      return true;
    }
    int32_t lo = -(1 << (width - 1)), hi = (1 << (width - 1)) - 1;
    if (d < lo || d > hi) return false;
    uint32_t raw = uint32_t(d) & ((1u << width) - 1);
    if (width < 7) return raw != 1u << (width - 1);
    uint32_t border = (kMask >> (kTop - width)) - kRange / 2;
    return !(raw > border && raw <= border + kRange);
  }
  void Change(int to) {
    if (width < 7) {
      w.Code(1u << (width - 1), width);
      w.Code(uint32_t(to < width ? to - 1 : to - 2), kChangeBits);
    } else if (width < kTop) {
      uint32_t border = (kMask >> (kTop - width)) - kRange / 2;
      w.Code(border + uint32_t(to < width ? to : to - 1), width);
    } else {
      w.Code((1u << B) | uint32_t(to - 1), kTop);
    }
    width = to;
  }
  // Keeps the width while it fits and is not much wider than needed (so a
  // block stays within its 16-bit byte count).
  void Value(int32_t d, int extra) {
    int to = 1;
    while (!Fits(d, to)) to++;
    if (!Fits(d, width) || width - to > 2) {
      to = std::min(kTop, to + extra);
      while (!Fits(d, to)) to++;
      if (to != width) Change(to);
    }
    // At the top width the flag bit stays clear: the value is B bits.
    w.Code(uint32_t(d) & (width == kTop ? kMask : (1u << width) - 1), width);
  }
  void EndBlock() {
    EXPECT_LT(w.Pending(), 0x10000u);
    w.EndBlock();
    width = kTop;
  }
};

// Encodes PCM frames: deltas of first order (or second order for 2.15).
template <int B, typename T>
std::vector<uint8_t> Encode(const std::vector<T>& pcm, bool it215, uint32_t seed) {
  Encoder<B> e;
  std::mt19937 rng(seed);
  const size_t blockFrames = B == 8 ? 0x8000 : 0x4000;
  int32_t prev1 = 0, prev2 = 0;
  for (size_t i = 0; i < pcm.size(); i++) {
    if (i && i % blockFrames == 0) {
      e.EndBlock();
      prev1 = prev2 = 0;
    }
    int32_t x = pcm[i];
    int32_t d;
    if (it215) {
      int32_t d1 = T(x - prev2);  // first-order sum to reach x
      d = T(d1 - prev1);
      prev1 = d1;
      prev2 = x;
    } else {
      d = T(x - prev1);
      prev1 = x;
    }
    e.Value(d, int(rng() % 4 == 0 ? rng() % 3 : 0));
  }
  e.EndBlock();
  return e.w.Bytes();
}

}  // namespace ittest
