#pragma once
// The songs of the corpus: in each format's folder, the files with its
// extension (the folders may hold other files), sorted.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestPaths.h"

namespace tolvtest {

inline std::vector<std::string> CorpusSongs() {
  std::vector<std::string> songs;
  for (const char* kind : {"mod", "s3m", "xm", "it", "mid"}) {
    const std::filesystem::path folder = std::filesystem::path(CorpusDir()) / kind;
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      std::string ext = e.path().extension().string();
      for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
      if (ext == std::string(".") + kind) songs.push_back(e.path().string());
    }
  }
  std::sort(songs.begin(), songs.end());
  return songs;
}

// A test name from a song's file name.
inline std::string SongTestName(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

}  // namespace tolvtest
