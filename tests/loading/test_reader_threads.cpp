// The tracker readers keep their conversion state per load: songs read on two
// threads at once come out exactly as when they are read one after the other
// (the player reads the standby song while the file selector probes others),
// called directly or through two registries that share the built-in records.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "LoaderInfo.h"
#include "base/TextHelpers.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "loading/LoaderList.h"
#include "loading/it/ItReader.h"
#include "loading/mod/ModReader.h"
#include "loading/s3m/S3mReader.h"
#include "loading/xm/XmReader.h"
#include "support/TestPaths.h"

namespace {

using Reader = int32_t (*)(CSong*, const char*, int32_t);

int32_t ReadMod(CSong* song, const char* path, int32_t flags) { return ModReader(song, path, flags); }

struct Load {
  Reader reader;
  const char* file;  // below the corpus folder
};

// Everything a load leaves in the song that playback reads: the track
// streams, the song length, sample data and fields, and the key maps.
std::vector<uint8_t> Fingerprint(CSong& song) {
  std::vector<uint8_t> f;
  auto add = [&f](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    f.insert(f.end(), b, b + n);
  };
  add(&song.songLength, sizeof song.songLength);
  for (int t = 0; t < song.trackCount; ++t) {
    const CTrack* track = song.GetTrack(t);
    if (!track || !track->data) continue;
    add(&track->dataBytes, sizeof track->dataBytes);
    add(track->data, size_t(track->dataBytes));
  }
  for (int i = 0; i < song.sampleCount; ++i) {
    const CSample* s = song.GetSample(i);
    if (!s || !s->ready || !s->data) continue;
    add(&s->length, sizeof s->length);
    add(&s->loopStart, sizeof s->loopStart);
    add(&s->loopEnd, sizeof s->loopEnd);
    add(s->steps, sizeof s->steps);
    add(s->data, size_t(s->length) * size_t(s->FrameBytes()));
  }
  for (int i = 0; i < song.instrumentCount; ++i)
    add(song.Instruments()[i].keys, sizeof song.Instruments()[i].keys);
  return f;
}

// Read by the reader itself, or by registry: the built-in reader of the
// file's extension ("loadmod" for "mod").
std::vector<uint8_t> LoadOnce(const Load& l, CLoaderList* registry = nullptr) {
  auto song = std::make_unique<CSong>();
  const std::string path = tolvtest::CorpusDir() + "/" + l.file;
  if (registry) {
    const std::string ext = GetExtension(l.file);
    if (registry->AddExtension(ext.c_str(), ("load" + ext).c_str()) != 1) return {};
    if (registry->OpenSong(song.get(), path.c_str(), 0, LoadFlagAll) != 0) return {};
  } else if (l.reader(song.get(), path.c_str(), LoadFlagAll) != 0) {
    return {};
  }
  return Fingerprint(*song);
}

struct Pair {
  const char* what;
  Load a, b;
};

void PrintTo(const Pair& p, std::ostream* os) { *os << p.a.file << " and " << p.b.file; }

class ReadersOnTwoThreads : public ::testing::TestWithParam<Pair> {};

// Both songs read on two threads at once, each thread with a registry of
// its own when throughRegistries is set.
void ExpectSequentialSongs(const Pair& p, bool throughRegistries) {
  CLoaderList sequential, registryA, registryB;
  CLoaderList* once = throughRegistries ? &sequential : nullptr;
  const std::vector<uint8_t> expectA = LoadOnce(p.a, once), expectB = LoadOnce(p.b, once);
  ASSERT_FALSE(expectA.empty()) << p.a.file;
  ASSERT_FALSE(expectB.empty()) << p.b.file;

  constexpr int kRounds = 4;
  std::atomic<int> ready{0};
  std::vector<std::vector<uint8_t>> gotA(kRounds), gotB(kRounds);
  auto run = [&](const Load& l, CLoaderList& registry, std::vector<std::vector<uint8_t>>& got) {
    ready.fetch_add(1);
    while (ready.load() < 2) std::this_thread::yield();  // start together
    for (int r = 0; r < kRounds; ++r) got[r] = LoadOnce(l, throughRegistries ? &registry : nullptr);
  };
  std::thread ta(run, std::cref(p.a), std::ref(registryA), std::ref(gotA));
  std::thread tb(run, std::cref(p.b), std::ref(registryB), std::ref(gotB));
  ta.join();
  tb.join();
  for (int r = 0; r < kRounds; ++r) {
    EXPECT_TRUE(gotA[r] == expectA) << p.a.file << " round " << r;
    EXPECT_TRUE(gotB[r] == expectB) << p.b.file << " round " << r;
  }
}

TEST_P(ReadersOnTwoThreads, GiveTheSongsOfSequentialLoads) { ExpectSequentialSongs(GetParam(), false); }

// A built-in record holds no song: each registry's load reaches its own.
TEST_P(ReadersOnTwoThreads, GiveTheSongsOfSequentialLoadsThroughTwoRegistries) {
  ExpectSequentialSongs(GetParam(), true);
}

// Two songs of one format at a time: each reader's state is what is shared.
INSTANTIATE_TEST_SUITE_P(
    Corpus, ReadersOnTwoThreads,
    ::testing::Values(Pair{"Mod", {ReadMod, "mod/kollaps-tron.mod"}, {ReadMod, "mod/The_Last_V8.mod"}},
                      Pair{"S3m", {ReadS3mFile, "s3m/dark.s3m"}, {ReadS3mFile, "s3m/loser.s3m"}},
                      Pair{"Xm", {ReadXmFile, "xm/intro.xm"}, {ReadXmFile, "xm/heroes01.xm"}},
                      Pair{"It", {ReadItFile, "it/gd-ite.it"}, {ReadItFile, "it/rough_journey.it"}}),
    [](const ::testing::TestParamInfo<Pair>& info) { return std::string(info.param.what); });

}  // namespace
