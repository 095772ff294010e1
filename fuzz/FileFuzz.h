// For fuzz targets of readers that take a file name: the input written to a
// file in a private scratch folder, which is also the working directory, so
// that names the input holds reach nothing outside it. The folder lies in
// memory where there is such a file system (saves flush their files) and
// is removed at exit.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// The scratch folder, made once and entered.
inline const std::string& FuzzScratch() {
  // Never destroyed: the clean-up at exit still needs it.
  static const std::string* dir = [] {
    std::string name = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    name += "/tolv-fuzz-XXXXXX";
    if (!mkdtemp(name.data()) || chdir(name.c_str()) != 0) std::abort();
    auto* kept = new std::string(name);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(FuzzScratch(), ignored);
    });
    return kept;
  }();
  return *dir;
}

// Writes the bytes to name in the scratch folder; the path.
inline std::string FuzzFile(const char* name, const uint8_t* data, size_t size) {
  const std::string path = FuzzScratch() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}
