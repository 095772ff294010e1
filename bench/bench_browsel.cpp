// The file selector's listing and probe: a directory of 10,000 songs
// listed and sorted (goal: at most 50 ms), and one probe slice over it
// (goal: 50 ms plus the one entry in progress). Its draw is measured with
// the other demo classes in bench_demos.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "HostExports.h"
#include "plugins/demos/browsel/FileSelector.h"

namespace {

const std::string& SongFolder() {
  static const std::string dir = [] {
    const std::string d = std::filesystem::temp_directory_path().string() + "/tolv-bench-browsel-" +
                          std::to_string(getpid()) + "/";
    std::filesystem::create_directories(d);
    for (int i = 0; i < 10000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Song %05d.mod", (i * 7919) % 10000);
      std::ofstream(d + name, std::ios::binary)
          << "A title of twenty ch" << std::string(1064, '\0') << "M.K.";
    }
    std::atexit([] { std::filesystem::remove_all(SongFolder()); });
    return d;
  }();
  return dir;
}

void SetModLoader(FileSelector& s) {
  s.loaders.count = 1;
  std::snprintf(s.loaders.lists[0], sizeof s.loaders.lists[0], "mod");
  s.loaders.formats[0] = 0x101;
}

void ListTenThousand(benchmark::State& state) {
  FileSelector s;
  SetModLoader(s);
  const std::string& dir = SongFolder();
  for (auto _ : state) {
    s.ReadDirectory(dir);
    benchmark::DoNotOptimize(s.ItemCount());
  }
  state.counters["entries"] = double(s.ItemCount());
}

void ProbeSlice(benchmark::State& state) {
  FileSelector s;
  SetModLoader(s);
  const std::string& dir = SongFolder();
  int64_t probed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.ReadDirectory(dir);
    state.ResumeTiming();
    s.ProbeSlice(GetTickCount(), 50);
    probed += s.scanDone;
  }
  state.counters["entries per slice"] =
      benchmark::Counter(double(probed), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(ListTenThousand)->Unit(benchmark::kMillisecond);
BENCHMARK(ProbeSlice)->Unit(benchmark::kMillisecond)->Iterations(5);
