// For fuzz targets of readers that take a file name: the input written to a
// file in a private scratch folder, which is also the working directory, so
// that names the input holds reach nothing outside it.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// The scratch folder, made once and entered.
inline const std::string& FuzzScratch() {
  static const std::string dir = [] {
    char name[] = "/tmp/tolv-fuzz-XXXXXX";
    if (!mkdtemp(name) || chdir(name) != 0) std::abort();
    return std::string(name);
  }();
  return dir;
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
