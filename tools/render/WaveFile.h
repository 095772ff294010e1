#pragma once
// A 16-bit stereo 44100 Hz RIFF WAVE file written block by block into a
// stream it does not own; the sizes in the header are filled in at the end.
#include <cstdint>
#include <cstdio>

class CWaveFile {
 public:
  CWaveFile() = default;
  CWaveFile(const CWaveFile&) = delete;
  CWaveFile& operator=(const CWaveFile&) = delete;

  // Writes the header to a seekable stream opened for writing.
  bool Open(FILE* stream);
  // frames stereo frames of interleaved samples.
  bool Write(const int16_t* samples, int frames);
  // Writes the sizes and flushes; false when any write failed. The stream
  // stays open for its owner to close.
  bool Finish();

 private:
  FILE* file_ = nullptr;
  uint64_t dataBytes_ = 0;
  bool failed_ = false;
};
