// Every IT of the song corpus loads, validates and renders its first pass
// for as long as the reference player says; its compressed samples decode
// exactly their frames from their own bytes; a mutation sweep is clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "base/FileBytes.h"
#include "engine/song/Song.h"
#include "loading/it/ItDecompress.h"
#include "loading/it/ItFile.h"
#include "loading/it/ItReader.h"
#include "support/TestPaths.h"
#include "tests/loading/TrackerCorpus.h"

namespace {

struct CorpusSong {
  const char* file;
  double seconds;  // first-pass duration reported by `openmpt123 --info`
};

const CorpusSong kSongs[] = {
    {"gd-ite.it", 23.040},
    {"gd-matth.it", 61.439},
    {"pingus-4.it", 93.599},
    {"rough_journey.it", 184.320},
};

// The tick is about 0.4 % longer than the reference's (TrackerCorpus.h).
constexpr double kTickRatio = tolvtest::TickRatio(2500);

class ItCorpus : public ::testing::TestWithParam<CorpusSong> {};

TEST_P(ItCorpus, LoadsValidatesAndRendersItsFirstPass) {
  auto song = std::make_unique<CSong>();
  tolvtest::CheckFirstPass(ReadItFile, tolvtest::CorpusDir() + "/it/" + GetParam().file,
                           GetParam().seconds * kTickRatio, *song);
}

// Each compressed sample, given exactly the bytes up to the next sample's
// data (or the end of the file), decodes all of its frames.
TEST_P(ItCorpus, CompressedSamplesDecodeFromTheirOwnBytes) {
  std::vector<uint8_t> bytes;
  const std::string path = tolvtest::CorpusDir() + "/it/" + GetParam().file;
  ASSERT_TRUE(ReadWholeFile(path.c_str(), bytes));
  ItFile it;
  ASSERT_EQ(ParseIt(ByteView{bytes.data(), bytes.size()}, it), 0);
  std::vector<uint32_t> starts;
  for (const ItSampleHeader& h : it.samples)
    if (h.present && (h.flags & 1)) starts.push_back(h.dataOffset);
  std::sort(starts.begin(), starts.end());
  int compressed = 0;
  for (const ItSampleHeader& h : it.samples) {
    if (!h.present || !(h.flags & 1) || !(h.flags & 8) || h.length == 0) continue;
    ++compressed;
    auto next = std::upper_bound(starts.begin(), starts.end(), h.dataOffset);
    const size_t end = next == starts.end() ? bytes.size() : *next;
    // A copy of exactly the sample's bytes: a read past them is caught.
    std::unique_ptr<uint8_t[]> own(new uint8_t[end - h.dataOffset]);
    std::copy(bytes.begin() + h.dataOffset, bytes.begin() + end, own.get());
    const int it215 = it.compatibleVersion == 0x215 || (h.conversion & 4);
    int ok;
    if (h.flags & 2) {
      std::vector<int16_t> out(h.length);
      ok = DecompressIt16(own.get(), end - h.dataOffset, out.data(), h.length, it215);
    } else {
      std::vector<int8_t> out(h.length);
      ok = DecompressIt8(own.get(), end - h.dataOffset, out.data(), h.length, it215);
    }
    EXPECT_EQ(ok, 1) << h.name;
  }
  std::printf("%s: %d compressed samples\n", GetParam().file, compressed);
}

INSTANTIATE_TEST_SUITE_P(Songs, ItCorpus, ::testing::ValuesIn(kSongs), tolvtest::FileParamName());

class ItMutation : public ::testing::TestWithParam<CorpusSong> {};

TEST_P(ItMutation, LoadsOrRefusesEveryCase) {
  std::vector<uint8_t> original;
  const std::string path = tolvtest::CorpusDir() + "/it/" + GetParam().file;
  ASSERT_TRUE(ReadWholeFile(path.c_str(), original));
  const size_t tables = 192 + (original[0x20] | original[0x21] << 8) +
                        4 * ((original[0x22] | original[0x23] << 8) + (original[0x24] | original[0x25] << 8) +
                             (original[0x26] | original[0x27] << 8));
  int loaded = 0, refused = 0;
  tolvtest::MutationSweep(
      ReadItMemory, original,
      {0, 1, 4, 191, 192, 193, tables - 1, tables, original.size() / 2, original.size() - 1},
      {{0x20, 0x34}, {0x40, 0x80}, {192, tables}, {tables, tables + 3000}}, 5, &loaded, &refused);
  EXPECT_GT(loaded, 30);
  EXPECT_GT(refused, 5);
}

INSTANTIATE_TEST_SUITE_P(Corpus, ItMutation, ::testing::ValuesIn(kSongs), tolvtest::FileParamName());

}  // namespace
