// Every tracker song of the corpus renders byte for byte alike with the
// scalar mixing routines and with every vector form the processor has, with
// either kernel: the 32-bit mix of every block and its 16-bit clip.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LoaderInfo.h"
#include "engine/mix/MixerKernel.h"
#include "engine/song/Song.h"
#include "loading/it/ItReader.h"
#include "loading/mod/ModReader.h"
#include "loading/s3m/S3mReader.h"
#include "loading/xm/XmReader.h"
#include "player/audio/LoadAmplify.h"
#include "support/TestPaths.h"
#include "tests/loading/TrackerCorpus.h"

namespace {

struct CorpusCase {
  const char* file;  // below the corpus folder
  int waveMix;       // 0 plain, 1 interpolating
};

// Each file runs twice, once with each kernel.
const CorpusCase kCases[] = {
    {"mod/AnarchyMenu1.mod", 0},
    {"mod/AnarchyMenu1.mod", 1},
    {"mod/The_Last_V8.mod", 0},
    {"mod/The_Last_V8.mod", 1},
    {"mod/android-commando_hiscore.mod", 0},
    {"mod/android-commando_hiscore.mod", 1},
    {"mod/kollaps-tron.mod", 0},
    {"mod/kollaps-tron.mod", 1},
    {"s3m/dark.s3m", 0},
    {"s3m/dark.s3m", 1},
    {"s3m/electro.s3m", 0},
    {"s3m/electro.s3m", 1},
    {"s3m/loser.s3m", 0},
    {"s3m/loser.s3m", 1},
    {"xm/heroes01.xm", 0},
    {"xm/heroes01.xm", 1},
    {"xm/intro.xm", 0},
    {"xm/intro.xm", 1},
    {"it/gd-ite.it", 0},
    {"it/gd-ite.it", 1},
    {"it/gd-matth.it", 0},
    {"it/gd-matth.it", 1},
    {"it/pingus-4.it", 0},
    {"it/pingus-4.it", 1},
    {"it/rough_journey.it", 0},
    {"it/rough_journey.it", 1},
};

uint64_t Hash(const void* bytes, size_t size, uint64_t h) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  // The hash runs byte by byte, so passing one result as the seed of the next call covers both
  // buffers in a single value.
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001B3ull;  // FNV-1a
  return h;
}

// The hash of every block of the first pass (at most 300 s), as the render
// tool renders it.
std::vector<uint64_t> RenderHashes(const std::string& path, int waveMix, MixForm form) {
  // The form is a global choice, made before the song loads and renders.
  SelectMixForm(form);
  auto song = std::make_unique<CSong>();
  song->waveMix = waveMix;
  // The text after the last dot picks the reader, and anything other than mod, s3m or xm goes to
  // the IT reader.
  const std::string ext = path.substr(path.rfind('.') + 1);
  const int loaded = ext == "mod"   ? ModReader(song.get(), path.c_str(), LoadFlagAll)
                     : ext == "s3m" ? ReadS3mFile(song.get(), path.c_str(), LoadFlagAll)
                     : ext == "xm"  ? ReadXmFile(song.get(), path.c_str(), LoadFlagAll)
                                    : ReadItFile(song.get(), path.c_str(), LoadFlagAll);
  EXPECT_EQ(loaded, 0) << path;
  std::vector<uint64_t> hashes;
  // A failed load returns no hashes, which the test's size check then rejects.
  if (loaded != 0) return hashes;
  ApplyLoadAmplify(song.get(), 1.0);
  song->playState = 1;
  constexpr int kBlock = 11040;
  std::vector<int32_t> mix(2 * kBlock);
  std::vector<int16_t> pcm(2 * kBlock);
  // Stops when the pass ends or 300 seconds of frames are reached; the block in which the pass
  // ends is still hashed whole.
  for (int64_t frames = 0; song->playState == 1 && frames < 300 * CSong::OutputRate; frames += kBlock) {
    song->Render(mix.data(), kBlock);
    ClipMixTo16(pcm.data(), mix.data(), 2 * kBlock);
    hashes.push_back(
        Hash(pcm.data(), pcm.size() * 2, Hash(mix.data(), mix.size() * 4, 0xCBF29CE484222325ull)));
  }
  return hashes;
}

class CorpusMixForms : public ::testing::TestWithParam<CorpusCase> {
 protected:
  // Restores the best form and the plain kernel so later tests do not inherit the last selection.
  void TearDown() override {
    SelectMixForm(BestMixForm());
    SelectMixerKernel(&PlainMixerKernel);
  }
};

TEST_P(CorpusMixForms, EveryFormRendersTheScalarBytes) {
  const std::string path = tolvtest::CorpusDir() + "/" + GetParam().file;
  const std::vector<uint64_t> want = RenderHashes(path, GetParam().waveMix, MixFormScalar);
  // More than 10 blocks shows that the scalar pass rendered enough to compare.
  ASSERT_GT(want.size(), 10u) << path;
  // Forms the processor lacks are skipped. Every other form must give as many blocks as the scalar
  // pass and the same hash for each, and the first block that differs is named.
  for (int f = MixFormScalar + 1; f < MixFormCount; ++f) {
    if (!MixFormAvailable(MixForm(f))) continue;
    const std::vector<uint64_t> got = RenderHashes(path, GetParam().waveMix, MixForm(f));
    ASSERT_EQ(got.size(), want.size()) << MixFormName(MixForm(f));
    for (size_t b = 0; b < want.size(); ++b)
      ASSERT_EQ(got[b], want[b]) << MixFormName(MixForm(f)) << " differs from block " << b;
  }
}

std::string CaseName(const ::testing::TestParamInfo<CorpusCase>& info) {
  // The suffix keeps the two cases of one file apart, since parameterised test names must differ.
  return tolvtest::TestName(info.param.file) + (info.param.waveMix ? "_interpolating" : "_plain");
}

INSTANTIATE_TEST_SUITE_P(Songs, CorpusMixForms, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
