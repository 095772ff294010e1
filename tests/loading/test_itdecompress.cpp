// IT sample decompression: hand-made code streams and an encoder round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "base/FileBytes.h"
#include "loading/it/ItDecompress.h"
#include "support/ItSampleEncoder.h"
#include "support/TestPaths.h"

namespace {

using ittest::Encode;
using ittest::StreamWriter;

std::vector<int8_t> Decode8(const std::vector<uint8_t>& src, size_t frames, int it215, int* ok) {
  std::vector<int8_t> out(frames, 0x55);
  *ok = DecompressIt8(src.data(), src.size(), out.data(), frames, it215);
  return out;
}

std::vector<int16_t> Decode16(const std::vector<uint8_t>& src, size_t frames, int it215, int* ok) {
  std::vector<int16_t> out(frames, 0x5555);
  *ok = DecompressIt16(src.data(), src.size(), out.data(), frames, it215);
  return out;
}

TEST(ItDecompress, RunOfOnesGivesFirstOrSecondOrderSums) {
  StreamWriter w;
  for (int i = 0; i < 3; i++) w.Code(1, 9);
  w.EndBlock();
  int ok;
  EXPECT_EQ(Decode8(w.Bytes(), 3, 0, &ok), (std::vector<int8_t>{1, 2, 3}));
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(Decode8(w.Bytes(), 3, 1, &ok), (std::vector<int8_t>{1, 3, 6}));
  EXPECT_EQ(ok, 1);

  StreamWriter w16;
  for (int i = 0; i < 3; i++) w16.Code(1, 17);
  w16.EndBlock();
  EXPECT_EQ(Decode16(w16.Bytes(), 3, 0, &ok), (std::vector<int16_t>{1, 2, 3}));
  EXPECT_EQ(Decode16(w16.Bytes(), 3, 1, &ok), (std::vector<int16_t>{1, 3, 6}));
  EXPECT_EQ(ok, 1);
}

TEST(ItDecompress, WidthChangesOfEveryKind) {
  // 0x105 at width 9 switches to 6; a 6-bit -3; 32 at width 6 with u = 6
  // asks for 8 (6 + 1 is not below 6, so 6 + 2); at width 8 the border is
  // 123, and 123 + 2 switches to 2;
  // a 2-bit -1.
  StreamWriter w;
  w.Code(0x105, 9);
  w.Code(0x3D, 6);  // -3
  w.Code(32, 6);
  w.Code(6, 3);
  w.Code(0x10, 8);  // +16
  w.Code(125, 8);
  w.Code(3, 2);  // -1
  w.EndBlock();
  int ok;
  EXPECT_EQ(Decode8(w.Bytes(), 3, 0, &ok), (std::vector<int8_t>{-3, 13, 12}));
  EXPECT_EQ(ok, 1);
}

TEST(ItDecompress, SecondBlockStartsAfresh) {
  // 0x8001 frames: a full block that ends at width 2, then a block of one
  // code that decodes right only at width 9 with zero sums.
  StreamWriter w;
  w.Code(3, 9);
  w.Code(0x101, 9);
  for (int i = 0; i < 0x7FFF; i++) w.Code(1, 2);
  w.EndBlock();
  w.Code(0x105, 9);  // a fresh block must start at width 9 again
  w.Code(5, 6);
  w.EndBlock();
  int ok;
  auto out = Decode8(w.Bytes(), 0x8001, 0, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(out[0x7FFF], int8_t((3 + 0x7FFF) & 0xFF));
  EXPECT_EQ(out[0x8000], 5);  // sums restart at 0
}

TEST(ItDecompress, BadInputsFailAndLeaveSilence) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, int>> codes;
    bool sixteen;
    size_t truncateTo;  // 0: keep the whole stream
    int expectOk;
    std::vector<int> expect;
  };
  const std::vector<Case> cases = {
      {"width 0 at 9", {{2, 9}, {0x1FF, 9}, {1, 9}}, false, 0, 0, {2, 0, 0}},
      {"width 10 at 9", {{2, 9}, {0x109, 9}, {1, 10}}, false, 0, 0, {2, 0, 0}},
      {"width 0 at 17", {{2, 17}, {0x1FFFF, 17}, {1, 17}}, true, 0, 0, {2, 0, 0}},
      {"width 0 at 17, low byte FF", {{2, 17}, {0x100FF, 17}}, true, 0, 0, {2, 0, 0}},
      {"width 18 at 17", {{2, 17}, {0x10011, 17}}, true, 0, 0, {2, 0, 0}},
      {"source ends inside the count", {{1, 9}, {1, 9}}, false, 1, 0, {0, 0, 0}},
      {"source ends inside the block", {{1, 9}, {1, 9}}, false, 3, 0, {0, 0, 0}},
      // Bits past the block read as 0: the sum stays where it was.
      {"codes run past the block", {{3, 9}}, false, 0, 1, {3, 3, 3}},
      {"16-bit codes run past the block", {{7, 17}}, true, 0, 1, {7, 7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StreamWriter w;
    for (auto [v, width] : c.codes) w.Code(v, width);
    w.EndBlock();
    std::vector<uint8_t> src = w.Bytes();
    if (c.truncateTo) src.resize(c.truncateTo);
    int ok;
    std::vector<int> got;
    if (c.sixteen) {
      for (int16_t s : Decode16(src, c.expect.size(), 0, &ok)) got.push_back(s);
    } else {
      for (int8_t s : Decode8(src, c.expect.size(), 0, &ok)) got.push_back(s);
    }
    EXPECT_EQ(ok, c.expectOk);
    EXPECT_EQ(got, c.expect);
  }
}

TEST(ItDecompress, NullAndEmpty) {
  StreamWriter w;
  w.Code(1, 9);
  w.EndBlock();
  EXPECT_EQ(DecompressIt8(w.Bytes().data(), w.Bytes().size(), nullptr, 1, 0), 0);
  EXPECT_EQ(DecompressIt16(w.Bytes().data(), w.Bytes().size(), nullptr, 1, 0), 0);
  int8_t one = 9;
  EXPECT_EQ(DecompressIt8(nullptr, 0, &one, 1, 0), 0);
  EXPECT_EQ(one, 0);
  EXPECT_EQ(DecompressIt8(nullptr, 0, &one, 0, 0), 1);
}

TEST(ItDecompress, ReadsNothingPastTheSource) {
  // The stream sits at the very end of its own heap block, so a read
  // past it is caught by the address sanitizer.
  StreamWriter w;
  for (int i = 0; i < 5; i++) w.Code(uint32_t(i), 9);
  w.EndBlock();
  std::vector<uint8_t> exact(w.Bytes());
  exact.shrink_to_fit();
  std::unique_ptr<uint8_t[]> heap(new uint8_t[exact.size()]);
  std::copy(exact.begin(), exact.end(), heap.get());
  // The first block covers 0x8000 frames (the rest of its codes read as
  // 0); the second block is missing.
  std::vector<int8_t> out(0x8001);
  EXPECT_EQ(DecompressIt8(heap.get(), exact.size(), out.data(), out.size(), 0), 0);
  EXPECT_EQ(out[4], 0 + 1 + 2 + 3 + 4);
  EXPECT_EQ(out[0x7FFF], 10);
  EXPECT_EQ(out[0x8000], 0);
}

TEST(ItDecompress, EncoderRoundTrip) {
  std::mt19937 rng(7);
  for (int it215 = 0; it215 < 2; it215++) {
    SCOPED_TRACE(it215 ? "2.15" : "2.14");
    // A smooth wave with noise, long enough for three 8-bit blocks.
    std::vector<int8_t> pcm8(0x8000 * 2 + 123);
    for (size_t i = 0; i < pcm8.size(); i++)
      pcm8[i] = int8_t(int(60 * std::sin(i * 0.01)) + int(rng() % 9) - 4 + (i % 5000 == 0 ? 120 : 0));
    auto src8 = Encode<8>(pcm8, it215, 1);
    int ok;
    EXPECT_EQ(Decode8(src8, pcm8.size(), it215, &ok), pcm8);
    EXPECT_EQ(ok, 1);

    std::vector<int16_t> pcm16(0x4000 * 2 + 77);
    for (size_t i = 0; i < pcm16.size(); i++)
      pcm16[i] =
          int16_t(int(20000 * std::sin(i * 0.003)) + int(rng() % 201) - 100 + (i % 3000 == 0 ? 30000 : 0));
    auto src16 = Encode<16>(pcm16, it215, 2);
    EXPECT_EQ(Decode16(src16, pcm16.size(), it215, &ok), pcm16);
    EXPECT_EQ(ok, 1);
  }
}

}  // namespace

namespace {

// The fuzz target's seeds are compressed sample streams made by the model
// encoder (flags, frames / 2, then the blocks): each decodes completely, so
// the fuzzer starts from inputs that reach every part of the decoder.
TEST(ItDecompress, FuzzSeedsAreWholeCompressedStreams) {
  const std::filesystem::path dir = tolvtest::SourceDir() + "/fuzz/seeds/itdecompress";
  int seeds = 0, wide = 0, it215 = 0, twoBlocks = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(e.path().c_str(), bytes));
    ASSERT_GE(bytes.size(), 5u) << e.path();
    const size_t frames = size_t(bytes[1] | bytes[2] << 8) * 2;
    const std::vector<uint8_t> stream(bytes.begin() + 3, bytes.end());
    int ok = 0;
    if (bytes[0] & 1)
      Decode16(stream, frames, bytes[0] & 2, &ok);
    else
      Decode8(stream, frames, bytes[0] & 2, &ok);
    EXPECT_EQ(ok, 1) << e.path();
    ++seeds;
    wide += bytes[0] & 1;
    it215 += (bytes[0] & 2) != 0;
    twoBlocks += frames > size_t(bytes[0] & 1 ? 0x4000 : 0x8000);
  }
  EXPECT_GE(seeds, 8);
  EXPECT_GT(wide, 0);
  EXPECT_LT(wide, seeds);
  EXPECT_GT(it215, 0);
  EXPECT_GT(twoBlocks, 0);
}

}  // namespace
