#include "engine/song/SongLoadReport.h"

#include <algorithm>

void SongLoadReport::SampleFile(const std::string& failure) {
  ++samplesNamed;
  if (failure.empty()) {
    ++samplesLoaded;
    return;
  }
  // A file named for several samples is reported once.
  if (std::find(unloaded.begin(), unloaded.end(), failure) == unloaded.end()) unloaded.push_back(failure);
}
