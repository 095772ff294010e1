#pragma once
// Shared pieces of the loader plug-in tests: a song recorded through the
// recording device, files of the test's own and the streams' checks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/song/Song.h"
#include "engine/song/Track.h"
#include "support/PcmSamples.h"
#include "support/RecordingDevice.h"
#include "support/StreamValidator.h"
#include "support/TestPaths.h"

namespace loadertest {

// A fresh song with the services given and a recording device on its
// record device.
struct Recorded {
  explicit Recorded(const SongServices& services = SongServices::Standalone()) : song(services) {}
  CSong song;
  tolvtest::RecordingDevice rec{song.recordDevice};
};

// A folder of this process's own under the test folder, removed at the end.
class TempDir {
 public:
  explicit TempDir(const std::string& name) {
    path = tolvtest::TestDir() + "/" + name + "_" + std::to_string(getpid());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string File(const std::string& name) const { return path + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string f = File(name);
    std::filesystem::create_directories(std::filesystem::path(f).parent_path());
    std::ofstream(f, std::ios::binary) << bytes;
    return f;
  }
  std::string path;
};

inline std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Every finished track's stream validates; the ticks of each, in order.
inline std::vector<int64_t> TrackTicks(CSong& song) {
  std::vector<int64_t> ticks;
  for (int t = 0; t < song.trackCount; ++t) {
    const CTrack* r = song.GetTrack(t);
    if (r == nullptr || !r->finished || r->data == nullptr) {
      ticks.push_back(-1);
      continue;
    }
    const tolvtest::StreamCheck c = tolvtest::ValidateStream(r->data, r->dataBytes);
    EXPECT_TRUE(c.ok) << "track " << t << ": " << c.error;
    ticks.push_back(c.ticks);
  }
  return ticks;
}

}  // namespace loadertest

#include "platform/library/DynamicLibrary.h"
#include "platform/library/ModuleCache.h"

namespace loadertest {

// Bare library names are looked up in the build's bin/ folder (where the
// program would find them beside itself); the tests run elsewhere.
class BinLibraries : public IDynamicLibraries {
 public:
  ModuleHandle Open(const char* path, const std::vector<std::string>&) override {
    return SystemLibraries().Open(path, {tolvtest::BinDir()});
  }
  using IDynamicLibraries::Open;
  void* Symbol(ModuleHandle module, const char* name) override {
    return SystemLibraries().Symbol(module, name);
  }
  void Close(ModuleHandle module) override { SystemLibraries().Close(module); }
};

// A module cache over BinLibraries while it lives, and the services of a
// song whose libraries it counts (For: a registry's, completed with it).
// The songs go before it.
class BinModuleCache {
 public:
  BinModuleCache() : cache(libraries) {}
  ~BinModuleCache() { cache.FreeAll(); }
  SongServices For(const SongServices& given) {
    SongServices completed = given;
    completed.libraries = &cache;
    return completed;
  }
  BinLibraries libraries;
  CModuleCache cache;
  const SongServices services = For(SongServices::Standalone());
};

}  // namespace loadertest
