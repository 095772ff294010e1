// A mutation sweep over the fuzz seeds of the three readers: flipped,
// inserted, repeated and cut bytes load or refuse at once, and every song
// that loads has well-formed streams and renders.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "LoaderFixtures.h"
#include "LoaderInfo.h"
#include "plugins/loaders/beatsheet/BmsReader.h"
#include "plugins/loaders/macrotune/MmlCompiler.h"
#include "plugins/loaders/opmlog/CymReader.h"

namespace {

using Reader = int32_t (*)(SongRecord*, const uint8_t*, size_t, int32_t);

// Reads every file in the kind's seed folder whole. The directory order is unspecified, so which
// seed a round mutates can differ between systems.
std::vector<std::vector<uint8_t>> Seeds(const std::string& kind) {
  std::vector<std::vector<uint8_t>> seeds;
  for (const auto& e : std::filesystem::directory_iterator(tolvtest::SourceDir() + "/fuzz/seeds/" + kind)) {
    std::ifstream f(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string s = ss.str();
    seeds.emplace_back(s.begin(), s.end());
  }
  return seeds;
}

// Applies 1 to 8 edits. Each edit uses a random byte or one from kBytes; `sizeof kBytes - 1`
// leaves out the string's own terminator but keeps its leading NUL. The edit is a replace, an
// insert, an erase, a run of up to 2999 copies, or a cut at a random point. An empty buffer edits
// at 0 and stays valid.
std::vector<uint8_t> Mutate(std::vector<uint8_t> b, std::mt19937& rng) {
  const int edits = 1 + int(rng() % 8);
  static const char kBytes[] = "\0\n\r;/|:[]()@#.^+-0123456789tlovqpkABCZ\x82\xff";
  for (int e = 0; e < edits; ++e) {
    const size_t at = b.empty() ? 0 : rng() % b.size();
    const uint8_t byte = rng() % 2 ? uint8_t(rng()) : uint8_t(kBytes[rng() % (sizeof kBytes - 1)]);
    switch (rng() % 5) {
      case 0:
        if (!b.empty()) b[at] = byte;
        break;
      case 1:
        b.insert(b.begin() + long(at), byte);
        break;
      case 2:
        if (!b.empty()) b.erase(b.begin() + long(at));
        break;
      case 3:  // a run of one byte: long numbers, lines and lists
        b.insert(b.begin() + long(at), size_t(rng() % 3000), byte);
        break;
      default:
        b.resize(at);
        break;
    }
  }
  return b;
}

// The fixed seed 1234 makes every run produce the same inputs. Each read must return within a
// second, loaded or refused. Each loaded song is walked and then rendered for up to three blocks
// of 2048 stereo frames while it plays. The sweep stops at the first failure, and more than a
// quarter of the inputs must load.
void Sweep(const std::string& kind, Reader read, int rounds,
           const SongServices& services = SongServices::Standalone()) {
  const auto seeds = Seeds(kind);
  ASSERT_FALSE(seeds.empty()) << kind;
  std::mt19937 rng(1234);
  int loaded = 0;
  for (int i = 0; i < rounds; ++i) {
    const std::vector<uint8_t> input = Mutate(seeds[size_t(i) % seeds.size()], rng);
    CSong song(services);
    const auto t0 = std::chrono::steady_clock::now();
    const int32_t r = read(&song, input.data(), input.size(), LoadFlagAll);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1)) << kind << " input " << i;
    if (r != 0) continue;
    ++loaded;
    loadertest::TrackTicks(song);
    song.playState = 1;
    std::vector<int32_t> block(2 * 2048);
    for (int b = 0; b < 3 && song.playState == 1; ++b) song.Render(block.data(), 2048);
    if (testing::Test::HasFailure()) {
      ADD_FAILURE() << kind << " input " << i << " failed";
      return;
    }
  }
  EXPECT_GT(loaded, rounds / 4) << kind;
}

TEST(LoaderMutation, Mml) { Sweep("mml", macrotune::CompileMmlBytes, 300); }
TEST(LoaderMutation, Bms) { Sweep("bms", beatsheet::CompileBmsBytes, 300); }
// The CYM reader needs its synth library, so it gets the services of the bin module cache.
TEST(LoaderMutation, Cym) {
  loadertest::BinModuleCache modules;
  Sweep("cym", opmlog::ReadCymBytes, 300, modules.services);
}

}  // namespace
