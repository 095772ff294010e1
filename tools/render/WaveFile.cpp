/*
 * Open writes a 44-byte header with zero sizes. Write appends raw samples and counts their bytes.
 * Finish seeks back and rewrites the header with the real sizes. failed_ stays set after any
 * failed write, so Finish reports every earlier failure.
 */
#include "WaveFile.h"

#include <cstring>

namespace {

// Little-endian: 0x12345678 is written as 78 56 34 12.
void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

void Header(uint8_t h[44], uint32_t dataBytes) {
  const uint32_t rate = 44100, channels = 2, bits = 16;
  memcpy(h, "RIFF", 4);
  // Counts the bytes after this field: 36 header bytes plus the data.
  Put32(h + 4, 36 + dataBytes);
  memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put32(h + 20, 1 | (channels << 16));  // PCM, channels
  Put32(h + 24, rate);
  // Byte rate: 44100 * 2 * 16 / 8 = 176400.
  Put32(h + 28, rate * channels * bits / 8);
  Put32(h + 32, (channels * bits / 8) | (bits << 16));  // block align, bits
  memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
}

}  // namespace

bool CWaveFile::Open(FILE* stream) {
  file_ = stream;
  if (!file_) return false;
  uint8_t h[44];
  Header(h, 0);
  failed_ = fwrite(h, 1, sizeof h, file_) != sizeof h;
  dataBytes_ = 0;
  return !failed_;
}

bool CWaveFile::Write(const int16_t* samples, int frames) {
  // frames <= 0 writes nothing and only reports whether a stream is open.
  if (!file_ || frames <= 0) return file_ != nullptr;
  size_t n = size_t(frames) * 2;
  // The file is little-endian, as is every machine this builds for.
  if (fwrite(samples, sizeof(int16_t), n, file_) != n) failed_ = true;
  dataBytes_ += n * sizeof(int16_t);
  return !failed_;
}

bool CWaveFile::Finish() {
  if (!file_) return false;
  // Capped so that 36 + bytes fits the RIFF field: 0xFFFFFFDB + 36 = 0xFFFFFFFF.
  uint32_t bytes = dataBytes_ > 0xFFFFFFDBull ? 0xFFFFFFDBu : uint32_t(dataBytes_);
  uint8_t h[44];
  Header(h, bytes);
  if (fseek(file_, 0, SEEK_SET) != 0 || fwrite(h, 1, sizeof h, file_) != sizeof h) failed_ = true;
  if (fflush(file_) != 0) failed_ = true;
  // After this, Write and Finish return false until Open is called again.
  file_ = nullptr;
  return !failed_;
}
