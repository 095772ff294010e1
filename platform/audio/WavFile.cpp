#include "platform/audio/WavFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void Header(uint8_t* h, uint64_t dataBytes) {
  const uint32_t data = dataBytes > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : uint32_t(dataBytes);
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);
  Put16(h + 22, 2);
  Put32(h + 24, 44100);
  Put32(h + 28, 44100 * 4);
  Put16(h + 32, 4);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, data);
}

bool ReadAt(int fd, uint64_t at, void* out, size_t n) {
  uint8_t* p = static_cast<uint8_t*>(out);
  while (n > 0) {
    const ssize_t got = pread(fd, p, n, off_t(at));
    if (got <= 0) return false;
    p += got;
    at += uint64_t(got);
    n -= size_t(got);
  }
  return true;
}

constexpr uint64_t kMostInputBytes = uint64_t(1) << 30;

}  // namespace

bool WavWriter::Open(FILE* stream) {
  file_ = stream;
  dataBytes_ = 0;
  if (!file_) return false;
  seekable_ = ::lseek(fileno(file_), 0, SEEK_CUR) >= 0;
  uint8_t h[44];
  Header(h, seekable_ ? 0 : UINT64_MAX);
  failed_ = fwrite(h, 1, sizeof h, file_) != sizeof h;
  return !failed_;
}

bool WavWriter::Write(const void* bytes, size_t n) {
  if (!file_) return false;
  if (n && fwrite(bytes, 1, n, file_) != n) failed_ = true;
  dataBytes_ += n;
  return !failed_;
}

bool WavWriter::Finish() {
  if (!file_) return false;
  uint8_t h[44];
  Header(h, dataBytes_);
  if (seekable_ && (fseek(file_, 0, SEEK_SET) != 0 || fwrite(h, 1, sizeof h, file_) != sizeof h))
    failed_ = true;
  if (fflush(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

bool WavSink::Open(const std::string& path) {
  if (!file_.Open(path, COutputTarget::Regular::Replace)) return false;
  // A failed header write shows when the file is finished.
  wave_.Open(file_.Stream());
  return true;
}

bool WavSink::Finish() {
  if (!file_.IsOpen()) return false;
  const bool written = wave_.Finish();
  if (!written) file_.Discard();
  return written && file_.Commit();
}

WavSource::~WavSource() {
  if (fd_ >= 0) close(fd_);
}

bool WavSource::Open(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > kMostInputBytes) {
    close(fd);
    return false;
  }
  const uint64_t size = uint64_t(st.st_size);
  uint8_t riff[12];
  bool ok = size >= 12 && ReadAt(fd, 0, riff, 12) && !std::memcmp(riff, "RIFF", 4) &&
            !std::memcmp(riff + 8, "WAVE", 4);
  bool haveFormat = false, haveData = false;
  uint64_t at = 12;
  while (ok && !haveData && at + 8 <= size) {
    uint8_t chunk[8];
    if (!ReadAt(fd, at, chunk, 8)) break;
    const uint64_t length = Get32(chunk + 4);
    const uint64_t body = at + 8;
    if (!std::memcmp(chunk, "fmt ", 4)) {
      uint8_t fmt[16];
      if (length < 16 || body + 16 > size || !ReadAt(fd, body, fmt, 16)) break;
      channels_ = Get16(fmt + 2);
      haveFormat = Get16(fmt) == 1 && Get16(fmt + 14) == 16 && (channels_ == 1 || channels_ == 2);
      if (!haveFormat) break;
    } else if (!std::memcmp(chunk, "data", 4)) {
      if (!haveFormat) break;
      dataStart_ = body;
      dataBytes_ = std::min(length, size - body);
      dataBytes_ -= dataBytes_ % uint64_t(2 * channels_);
      haveData = true;
    }
    at = body + length + (length & 1);
  }
  if (!ok || !haveData) {
    close(fd);
    return false;
  }
  fd_ = fd;
  pos_ = 0;
  return true;
}

void WavSource::Read(uint8_t* out, size_t n) {
  std::memset(out, 0, n);
  if (fd_ < 0) return;
  const size_t frames = n / 4;
  const uint64_t frameBytes = uint64_t(2 * channels_);
  const uint64_t left = (dataBytes_ - pos_) / frameBytes;
  const size_t take = size_t(std::min<uint64_t>(frames, left));
  if (take == 0) return;
  std::vector<uint8_t> raw(take * frameBytes);
  if (!ReadAt(fd_, dataStart_ + pos_, raw.data(), raw.size())) {
    pos_ = dataBytes_;
    return;
  }
  pos_ += raw.size();
  if (channels_ == 2) {
    std::memcpy(out, raw.data(), raw.size());
    return;
  }
  for (size_t i = 0; i < take; ++i) {
    std::memcpy(out + 4 * i, &raw[2 * i], 2);
    std::memcpy(out + 4 * i + 2, &raw[2 * i], 2);
  }
}
