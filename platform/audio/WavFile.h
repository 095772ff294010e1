#pragma once
// The 16-bit stereo 44100 Hz WAVE files: the writer that the render tool and
// the headless backend's output share, the file an output appends its
// buffers to, and the file an input reads from.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/OutputTarget.h"

// The RIFF WAVE form written block by block into a stream it does not own.
// In a seekable stream the sizes in the header are filled in at the end,
// where the header began; a stream that cannot seek back (a pipe, a
// terminal, a file opened to append) gets the sizes of a WAVE of unknown
// length (the data size streamed WAVE readers take as "to the end").
class WavWriter {
 public:
  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Writes the header to a stream opened for writing.
  bool Open(FILE* stream);
  // n bytes of interleaved little-endian stereo frames.
  bool Write(const void* bytes, size_t n);
  // Writes the sizes and flushes; false when any write failed. The stream
  // stays open for its owner to close.
  bool Finish();
  // The system's error number of the first write that failed, else 0.
  int Errno() const { return error_; }

 private:
  bool Failed();
  FILE* file_ = nullptr;
  uint64_t dataBytes_ = 0;
  off_t start_ = 0;  // where the header begins
  bool seekable_ = true;
  bool failed_ = false;
  int error_ = 0;
};

// TOLV_AUDIO_OUT: written beside its final name and moved there whole by
// Finish, so a good file is never replaced by a half-written one (an
// existing regular file is replaced, through a link the file it names); an
// unfinished file is removed when the sink is dropped. A character device
// or a FIFO is written where it is; anything else is refused
// (base/OutputTarget.h).
class WavSink {
 public:
  bool Open(const std::string& path);
  bool Append(const uint8_t* bytes, size_t n) { return wave_.Write(bytes, n); }
  // Sizes into the header, then the file takes its name; false on any
  // failed write.
  bool Finish();
  bool IsOpen() const { return file_.IsOpen(); }
  // "PATH: why" after a failed Open or Finish.
  std::string Error() const;

 private:
  COutputTarget file_;
  WavWriter wave_;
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
