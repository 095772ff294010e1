// The resource pack: the header and directory checks, and every entry read
// both ways.
#include <cstdint>
#include <cstdio>

#include "FileFuzz.h"
#include "player/resources/ResourcePack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The scratch folder is the working directory until return, so names read from the pack stay
  // inside it.
  InFuzzScratch here;
  CResourcePack pack;
  if (!pack.Open(FuzzFile("tolv.tpk", data, size).c_str())) return 0;
  const int count = pack.Count() < 64 ? pack.Count() : 64;
  // Running from -1 to count reaches just past each end of the entries (when there are at most
  // 64), so both reads also get out-of-range indexes.
  for (int i = -1; i <= count; ++i) {
    int32_t length = 0;
    uint8_t* block = pack.ReadEntry(i, &length);
    if (block) {
      volatile uint8_t sink = length > 0 ? block[length - 1] : 0;
      (void)sink;
      delete[] block;
    }
    FILE* f = pack.OpenEntry(i, &length);
    if (f) {
      uint8_t buffer[256];
      while (std::fread(buffer, 1, sizeof buffer, f) == sizeof buffer) {
      }
      std::fclose(f);
    }
  }
  return 0;
}
