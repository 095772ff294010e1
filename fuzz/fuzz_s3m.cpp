// The S3M reader on a byte buffer (see ReaderFuzz.h).
#include "fuzz/ReaderFuzz.h"
#include "loading/s3m/S3mReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzReader(ReadS3mMemory, data, size);
}
