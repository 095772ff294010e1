// The fuzz targets as one plain program: fuzz_replay TARGET FILES-OR-FOLDERS...
// Every file named on the command line, and every file below every folder
// named, in name order, goes through the target's entry once. The sanitizer
// build replays the inputs the fuzzers found (fuzz/regressions/<target>/)
// and the project's own seeds this way, without clang's fuzzer runtime.
// Each target's LLVMFuzzerTestOneInput is compiled as TolvFuzz_<target>
// (fuzz/CMakeLists.txt), and ReplayTargets.inc lists the targets.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/BoundedFile.h"

#define TOLV_FUZZ_TARGET(name) extern "C" int TolvFuzz_##name(const uint8_t* data, size_t size);
#include "ReplayTargets.inc"
#undef TOLV_FUZZ_TARGET

namespace {

struct FuzzTarget {
  const char* name;
  int (*entry)(const uint8_t* data, size_t size);
};

const FuzzTarget Targets[] = {
#define TOLV_FUZZ_TARGET(name) {#name, TolvFuzz_##name},
#include "ReplayTargets.inc"
#undef TOLV_FUZZ_TARGET
};

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const FuzzTarget* target = nullptr;
  for (const FuzzTarget& t : Targets)
    if (argc > 1 && std::strcmp(argv[1], t.name) == 0) target = &t;
  if (target == nullptr) {
    std::fprintf(stderr, "usage: fuzz_replay TARGET FILES-OR-FOLDERS... (TARGET: one of");
    for (const FuzzTarget& t : Targets) std::fprintf(stderr, " %s", t.name);
    std::fprintf(stderr, ")\n");
    return 2;
  }
  std::vector<std::string> files;
  for (int i = 2; i < argc; ++i) {
    std::error_code ec;
    if (fs::is_directory(argv[i], ec)) {
      for (const auto& e : fs::recursive_directory_iterator(argv[i], ec))
        if (e.is_regular_file(ec)) files.push_back(e.path().string());
    } else if (fs::exists(argv[i], ec)) {
      files.push_back(argv[i]);
    }
    // A folder that does not exist yet has nothing to replay.
  }
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadBoundedFile(file.c_str(), uint64_t(64) << 20, bytes, &error)) {
      std::fprintf(stderr, "replay: %s\n", error.c_str());
      return 1;
    }
    std::printf("replay: %s (%zu bytes)\n", file.c_str(), bytes.size());
    std::fflush(stdout);
    // libFuzzer never passes a null pointer, not even for an empty input.
    static const uint8_t empty = 0;
    target->entry(bytes.empty() ? &empty : bytes.data(), bytes.size());
  }
  std::printf("replay: %zu inputs\n", files.size());
  return 0;
}
