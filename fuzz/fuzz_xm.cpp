// The XM reader on a byte buffer (see ReaderFuzz.h).
#include "fuzz/ReaderFuzz.h"
#include "loading/xm/XmReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzReader(ReadXmMemory, data, size);
}
