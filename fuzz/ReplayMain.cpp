// The fuzz targets as plain programs: every file named on the command line,
// and every file below every folder named, in name order, goes through the
// target's entry once. The sanitizer build replays the inputs the fuzzers
// found (fuzz/regressions/<target>/) and the project's own seeds this way,
// without clang's fuzzer runtime.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/BoundedFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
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
    LLVMFuzzerTestOneInput(bytes.empty() ? &empty : bytes.data(), bytes.size());
  }
  std::printf("replay: %zu inputs\n", files.size());
  return 0;
}
