// The settings file: every key the player reads, the pair enumeration of
// the extensions section (without loading the modules it names) and the
// start-up keys.
#include <cstdint>

#include "FileFuzz.h"
#include "base/Settings.h"
#include "player/resources/OutputSettings.h"
#include "player/resources/StartupSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InFuzzScratch here;
  CSettings settings;
  settings.SetPath(FuzzFile("tolv.ini", data, size).c_str());
  ReadOutputSettings(settings);
  ReadStartupSettings(settings);
  settings.ForEachIniPair("extensions", [](const char* name, const char* value) { return name && value; });
  char name[64], value[64];
  for (int32_t n = 0; n < 4 && settings.GetIniPair("tolv", n, name, sizeof name, value, sizeof value); ++n) {
  }
  return 0;
}
