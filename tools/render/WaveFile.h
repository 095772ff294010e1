#pragma once
// A 16-bit stereo 44100 Hz RIFF WAVE file written block by block; the
// sizes in the header are filled in when it is closed.
#include <cstdint>
#include <cstdio>

class CWaveFile {
 public:
  CWaveFile() = default;
  ~CWaveFile();
  CWaveFile(const CWaveFile&) = delete;
  CWaveFile& operator=(const CWaveFile&) = delete;

  bool Open(const char* path);
  // frames stereo frames of interleaved samples.
  bool Write(const int16_t* samples, int frames);
  // Writes the sizes and closes; false when any write failed.
  bool Close();

 private:
  FILE* file_ = nullptr;
  uint64_t dataBytes_ = 0;
  bool failed_ = false;
};
