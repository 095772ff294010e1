#pragma once
// What a load went on without, told to the song's loader registry while the
// load runs: the sample files the song named that did not load (the devices'
// load-patch and load-sample operations hear of every one, whichever loader
// calls them) and what its reader found damaged. The program says so on
// standard error; a tool refuses a song that cannot make a sound.
#include <cstdint>
#include <string>
#include <vector>

struct SongLoadReport {
  int32_t samplesNamed = 0;           // sample files the song named
  int32_t samplesLoaded = 0;          // of them, those that loaded
  std::vector<std::string> unloaded;  // "NAME: why" for each that did not, each once
  std::vector<std::string> flaws;     // "what: why" for damage the reader passed over
  std::string silent;                 // why the reader knows the song makes no sound, or empty

  // One sample file the song named: failure is empty when it loaded, else
  // "NAME: why".
  void SampleFile(const std::string& failure);
  // Named samples that all failed: nothing of them sounds.
  bool NoSampleLoaded() const { return samplesNamed > 0 && samplesLoaded == 0; }
};
