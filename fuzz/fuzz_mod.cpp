// The MOD reader on a byte buffer (see ReaderFuzz.h).
#include "fuzz/ReaderFuzz.h"
#include "loading/mod/ModReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzReader(ModReaderMemory, data, size);
}
