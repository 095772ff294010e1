// For fuzz targets of readers that take a file name: the input written to a
// file in a private scratch folder, and that folder as the working
// directory while the reader runs, so that names the input holds reach
// nothing outside it. The folder lies in memory where there is such a file
// system (saves flush their files) and is removed at exit.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// The scratch folder, made once.
inline const std::string& FuzzScratch() {
  // Never destroyed: the clean-up at exit still needs it.
  static const std::string* dir = [] {
    std::string name = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    name += "/tolv-fuzz-XXXXXX";
    if (!mkdtemp(name.data())) std::abort();
    auto* kept = new std::string(name);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(FuzzScratch(), ignored);
    });
    return kept;
  }();
  return *dir;
}

// Works in the scratch folder for the life of the object. The fuzzer's own
// paths (corpus, artifacts) may be relative, so it always goes back.
class InFuzzScratch {
 public:
  InFuzzScratch() : back_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (back_ < 0 || chdir(FuzzScratch().c_str()) != 0) std::abort();
  }
  ~InFuzzScratch() {
    if (fchdir(back_) != 0) std::abort();
    ::close(back_);
  }
  InFuzzScratch(const InFuzzScratch&) = delete;
  InFuzzScratch& operator=(const InFuzzScratch&) = delete;

 private:
  int back_;
};

// Writes the bytes to name in the scratch folder; the full path.
inline std::string FuzzFile(const char* name, const uint8_t* data, size_t size) {
  const std::string path = FuzzScratch() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}
