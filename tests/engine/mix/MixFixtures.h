#pragma once
// Samples with exactly one guard frame after the data, so that any read past
// it is caught by the address sanitizer, and a voice set up to play one.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/sequencer/Sample.h"
#include "engine/sequencer/Voice.h"

namespace mixtest {

struct TestSample {
  CSample s;
  std::unique_ptr<uint8_t[]> block;

  // frames of data (bytes per value 1 or 2, 1 or 2 channels) plus one guard
  // frame; values are raw stored bytes (8-bit unsigned, 16-bit signed LE).
  TestSample(int frames, int bytes, int channels, const std::vector<uint8_t>& raw = {}) {
    const size_t size = static_cast<size_t>(frames + 1) * bytes * channels;
    block.reset(new uint8_t[size > 0 ? size : 1]);
    std::memset(block.get(), bytes == 1 ? 0x80 : 0, size);
    if (!raw.empty()) std::memcpy(block.get(), raw.data(), raw.size() < size ? raw.size() : size);
    s.data = block.get();
    s.length = frames;
    s.bytesPerSample = static_cast<uint8_t>(bytes);
    s.channels = static_cast<uint8_t>(channels);
    s.ready = 1;
    s.loopMode = LoopNone;
  }
  ~TestSample() { s.data = nullptr; }  // the block is ours
  TestSample(const TestSample&) = delete;
  TestSample& operator=(const TestSample&) = delete;

  void Loop(int mode, int start, int end, uint32_t startFrac = 0, uint32_t endFrac = 0) {
    s.loopMode = static_cast<int16_t>(mode);
    s.loopStart = start;
    s.loopEnd = end;
    s.loopStartFrac = startFrac;
    s.loopEndFrac = endFrac;
  }
};

inline void Aim(CVoice& v, CSample* sample, int32_t pos, uint32_t frac, int32_t step, int volume, int pan) {
  v.sample = sample;
  v.samplePos = pos;
  v.sampleFrac = frac;
  v.step = step;
  v.outVolume = volume;
  v.outPan = pan;
}

// a of AttachMsgAmplify for a song amplification, as the song computes it.
inline int AmplifyArgument(double amplification) {
  return static_cast<int>(2147483647.0 / amplification * 0.125);
}

}  // namespace mixtest
