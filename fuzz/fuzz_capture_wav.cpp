// The WAVE file the headless backend captures from (TOLV_AUDIO_IN): the
// header walk and the reads of its data as stereo frames, silence after.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FileFuzz.h"
#include "platform/audio/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzFile("capture.wav", data, size);
  WavSource source;
  if (!source.Open(path)) return 0;
  std::vector<uint8_t> block(4096);
  static volatile uint32_t sum = 0;
  for (int i = 0; i < 8; ++i) {
    source.Read(block.data(), block.size());
    for (uint8_t b : block) sum = sum + b;
  }
  return 0;
}
