// The IT reader on a byte buffer (see ReaderFuzz.h).
#include "fuzz/ReaderFuzz.h"
#include "loading/it/ItReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzReader(ReadItMemory, data, size);
}
