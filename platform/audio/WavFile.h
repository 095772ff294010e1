#pragma once
// The headless backend's files: the 16-bit stereo 44100 Hz WAVE file an
// output appends its buffers to, and the WAVE file an input reads from.
#include <cstdint>
#include <cstdio>
#include <string>

// Written beside its final name and moved there whole by Finish, so a good
// file is never replaced by a half-written one.
class WavSink {
 public:
  WavSink() = default;
  ~WavSink();  // an unfinished file is removed
  WavSink(const WavSink&) = delete;
  WavSink& operator=(const WavSink&) = delete;

  bool Open(const std::string& path);
  bool Append(const uint8_t* bytes, size_t n);
  // Sizes into the header, then the file takes its name; false on any
  // failed write.
  bool Finish();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  FILE* file_ = nullptr;
  std::string path_, temp_;
  uint64_t dataBytes_ = 0;
  bool failed_ = false;
};

// PCM 16-bit mono or stereo data read in order as stereo frames (mono is
// doubled); after the data, silence. Only a regular file of at most 1 GiB
// with a well-formed header opens.
class WavSource {
 public:
  WavSource() = default;
  ~WavSource();
  WavSource(const WavSource&) = delete;
  WavSource& operator=(const WavSource&) = delete;

  bool Open(const std::string& path);
  // Fills n bytes (a multiple of 4) with the next frames.
  void Read(uint8_t* out, size_t n);

 private:
  int fd_ = -1;
  int channels_ = 2;
  uint64_t dataStart_ = 0, dataBytes_ = 0, pos_ = 0;
};
