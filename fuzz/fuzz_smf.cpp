// The Standard MIDI reader on a byte buffer, without a patch configuration;
// the song it builds is rendered a little so its streams are walked too.
#include "fuzz/ReaderFuzz.h"
#include "loading/midi/MidReader.h"

namespace {
int ReadSmf(CSong* song, const uint8_t* data, size_t size, int flags) {
  return LoadMidMemory(song, data, size, flags, "");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzReader(ReadSmf, data, size);
}
