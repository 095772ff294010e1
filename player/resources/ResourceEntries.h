#pragma once
// Where the bitmap and font readers take their data from: numbered entries
// of the resource pack (player/resources/ResourcePack implements it; tests give small
// stand-ins). Each entry comes with its length, so that a reader bounds its
// reads by it.
#include <cstdint>
#include <cstdio>

class IResourceEntries {
 public:
  // A new memory block (free with delete[]) holding the entry's data, its
  // length in *length; null when the entry is missing or cannot be read.
  virtual uint8_t* ReadEntry(int index, int32_t* length) = 0;
  // An open file positioned at the entry's data (the caller closes it), its
  // length in *length; null when the entry is missing.
  virtual FILE* OpenEntry(int index, int32_t* length) = 0;

 protected:
  ~IResourceEntries() = default;
};
