// RIFF WAVE sample files: PCM and the compressed formats.
#include <cstddef>
#include <cstdint>

#include "engine/sequencer/Sample.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CSample sample;
  if (sample.LoadWaveMemory(data, size) == 0 && sample.ready) {
    // Touch the whole block the mixers may read: data plus guard frames.
    const size_t bytes = static_cast<size_t>(sample.length + SampleGuardFrames) * sample.FrameBytes();
    unsigned sum = 0;
    for (size_t i = 0; i < bytes; ++i) sum += sample.data[i];
    volatile unsigned sink = sum;
    (void)sink;
  }
  return 0;
}
