// The MML compiler on a byte buffer (see ReaderFuzz.h).
#include "fuzz/ReaderFuzz.h"
#include "plugins/loaders/macrotune/MmlCompiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzReader(macrotune::CompileMmlBytes, data, size);
}
