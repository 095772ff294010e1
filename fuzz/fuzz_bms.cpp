// The BMS reader on a byte buffer (see ReaderFuzz.h).
#include "fuzz/ReaderFuzz.h"
#include "plugins/loaders/beatsheet/BmsReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzReader(beatsheet::CompileBmsBytes, data, size);
}
