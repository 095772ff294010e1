// A mutation sweep over the corpus MODs: truncations and byte changes from
// a fixed seed. Every case loads or is refused; what loads has well-formed
// tracks and renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "LoaderInfo.h"
#include "base/FileBytes.h"
#include "engine/mix/MixerKernel.h"
#include "engine/song/Song.h"
#include "loading/mod/ModReader.h"
#include "support/StreamValidator.h"
#include "support/TestPaths.h"

namespace {

// The four corpus files swept by the test; each becomes one instance, named by the generator at
// the end of the file.
const char* const kFiles[] = {"AnarchyMenu1.mod", "The_Last_V8.mod", "android-commando_hiscore.mod",
                              "kollaps-tron.mod"};

// Tallies over every case of one file: loaded counts the cases the reader accepted and refused
// those it returned nonzero for. The test ends by asking for more than 50 loads and more than 5
// refusals, so a reader that refuses everything or accepts everything fails.
struct Sweep {
  int loaded = 0, refused = 0;
};

// Reads the first size bytes into the reused song. A refusal is only counted. A load must give
// tracks the stream validator accepts, with what naming the case in the message. ASSERT_TRUE
// returns only from Try, so each caller checks HasFatalFailure after the call.
void Try(CSong& song, const std::vector<uint8_t>& bytes, size_t size, Sweep& sweep, const std::string& what) {
  if (ModReaderMemory(&song, bytes.data(), size, LoadFlagAll) != 0) {
    ++sweep.refused;
    return;
  }
  ++sweep.loaded;
  ASSERT_TRUE(tolvtest::ValidateSongTracks(song)) << what;
  song.SetAmplify(0.6);
  song.playState = 1;
  // block holds 4096 stereo frames; at most six blocks are rendered, stopping early once playState
  // is no longer 1.
  std::vector<int32_t> block(4096 * 2);
  for (int i = 0; i < 6 && song.playState == 1; ++i) song.Render(block.data(), 4096);
}

class ModMutation : public ::testing::TestWithParam<const char*> {};

TEST_P(ModMutation, LoadsOrRefusesEveryCase) {
  std::vector<uint8_t> original;
  ASSERT_TRUE(ReadWholeFile((tolvtest::CorpusDir() + "/mod/" + GetParam()).c_str(), original));
  SelectMixerKernel(&InterpolationMixerKernel);
  auto song = std::make_unique<CSong>();
  // The fixed seed 6 makes the cuts and byte changes the same on every run, so a case named in a
  // failure can be rebuilt.
  std::mt19937 rng(6);
  Sweep sweep;

  // Truncations: the header's edges, the end of the patterns, random cuts.
  int highest = 0;
  // Bytes 952..1079 are read as 128 order entries, and the highest one gives the pattern count at
  // 1024 bytes each; for example, highest 3 gives 1084 + 4 * 1024 = 5180.
  for (int i = 0; i < 128; ++i) highest = std::max<int>(highest, original[952 + i]);
  size_t patternEnd = 1084 + size_t(highest + 1) * 1024;
  std::vector<size_t> cuts = {0,
                              1,
                              20,
                              950,
                              1083,
                              1084,
                              1085,
                              patternEnd - 1,
                              patternEnd,
                              patternEnd + 1,
                              original.size() / 2,
                              original.size() - 1};
  for (int i = 0; i < 30; ++i) cuts.push_back(rng() % original.size());
  for (size_t cut : cuts) {
    // min keeps a cut from exceeding the file size.
    Try(*song, original, std::min(cut, original.size()), sweep, "cut " + std::to_string(cut));
    if (HasFatalFailure()) return;
  }

  // Byte changes: most in the header (lengths, loops, orders, magic), the
  // rest in the patterns and anywhere.
  for (int i = 0; i < 200; ++i) {
    std::vector<uint8_t> m = original;
    int changes = 1 + int(rng() % 8);
    std::string what = "case " + std::to_string(i) + ":";
    for (int k = 0; k < changes; ++k) {
      size_t at;
      // Cases 0 and 1 put half the changes in bytes 20..1083, case 2 puts a quarter in the
      // patterns and the rest land anywhere.
      switch (rng() % 4) {
        case 0:
        case 1:
          at = 20 + rng() % (1084 - 20);
          break;
        case 2:
          // The max with 1085 keeps the modulus at least 1.
          at = 1084 + rng() % (std::max<size_t>(patternEnd, 1085) - 1084);
          break;
        default:
          at = rng() % m.size();
          break;
      }
      // Clamps to the last byte, since a pattern offset can lie past the end of the file.
      at = std::min(at, m.size() - 1);
      // A third of the values are 0xFF and the rest are any byte.
      uint8_t v = (rng() % 3 == 0) ? uint8_t(0xFF) : uint8_t(rng());
      m[at] = v;
      what += " " + std::to_string(at) + "=" + std::to_string(v);
    }
    Try(*song, m, m.size(), sweep, what);
    if (HasFatalFailure()) return;
  }

  // Targeted values: song length, restart, orders, every magic.
  const std::pair<size_t, uint8_t> targeted[] = {{950, 0},   {950, 128},   {950, 129},  {950, 255},
                                                 {951, 126}, {951, 127},   {951, 255},  {952, 127},
                                                 {952, 255}, {1079, 0xFF}, {1080, '0'}, {1080, 'X'}};
  for (auto [at, v] : targeted) {
    std::vector<uint8_t> m = original;
    m[at] = v;
    Try(*song, m, m.size(), sweep, "set " + std::to_string(at));
    if (HasFatalFailure()) return;
  }
  for (const char* magic : {"8CHN", "32CH", "64CH", "TDZ9", "FLT8", "0CHN", "65CH"}) {
    std::vector<uint8_t> m = original;
    std::copy(magic, magic + 4, m.begin() + 1080);
    Try(*song, m, m.size(), sweep, magic);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(sweep.loaded, 50);
  EXPECT_GT(sweep.refused, 5);
}

// The param is turned into a test name by replacing non-alphanumeric characters, so
// "The_Last_V8.mod" becomes "The_Last_V8_mod".
INSTANTIATE_TEST_SUITE_P(Corpus, ModMutation, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string n = info.param;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
