/*
 * Writes and reads PCM WAVE files with a 44-byte header for 16-bit stereo at 44100 Hz. WavWriter
 * writes the header at Open with the sizes left to be filled, appends data with Write, and at
 * Finish seeks back to fill the real sizes when the stream allows it. It keeps the error number of
 * the first write that failed. WavSink runs a WavWriter over a COutputTarget, which Finish commits
 * or discards. WavSource checks the file's RIFF chunks once at Open, then Read takes frames from
 * the data chunk with pread, doubling mono to stereo and padding with silence.
 */
#include "platform/audio/WavFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/RiffChunks.h"

namespace {

// The data size a WAVE of unknown length states: the one the readers of
// streamed WAVE take as "read to the end" (sox among them, which warns of
// a premature end at any other size).
constexpr uint32_t UnknownDataSize = 0x7FFFF000u;

void Header(uint8_t* h, uint64_t dataBytes) {
  // UINT64_MAX means unknown length. A size that does not fit is clamped, so that 36 plus data
  // still fits in 32 bits: 5 GiB gives data 0xFFFFFFDB and a RIFF size of 0xFFFFFFFF.
  const uint32_t data = dataBytes == UINT64_MAX          ? UnknownDataSize
                        : dataBytes > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36
                                                         : uint32_t(dataBytes);
  std::memcpy(h, "RIFF", 4);
  WriteLe32(h + 4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  // A 16-byte fmt chunk: PCM tag 1, 2 channels, 44100 Hz, 176400 bytes a second, 4-byte frames and
  // 16-bit samples.
  WriteLe32(h + 16, 16);
  WriteLe16(h + 20, 1);
  WriteLe16(h + 22, 2);
  WriteLe32(h + 24, 44100);
  WriteLe32(h + 28, 44100 * 4);
  WriteLe16(h + 32, 4);
  WriteLe16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  WriteLe32(h + 40, data);
}

// pread may return fewer bytes than asked, so it loops; end of file (0) or an error gives false.
// pread leaves the descriptor's offset alone.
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
  // The header is filled in where it was written: a stream that appends
  // (standard output opened with >>) writes it at the end instead.
  start_ = ::lseek(fileno(file_), 0, SEEK_CUR);
  const int flags = ::fcntl(fileno(file_), F_GETFL);
  seekable_ = start_ >= 0 && flags >= 0 && !(flags & O_APPEND);
  uint8_t h[44];
  Header(h, seekable_ ? 0 : UINT64_MAX);
  failed_ = false;
  error_ = 0;
  if (fwrite(h, 1, sizeof h, file_) != sizeof h) return Failed();
  return true;
}

bool WavWriter::Failed() {
  // A short write can leave errno at 0; EIO is recorded then, so Errno is not 0 after a failure.
  // Only the first failure's number is kept.
  if (!failed_) error_ = errno ? errno : EIO;
  failed_ = true;
  return false;
}

bool WavWriter::Write(const void* bytes, size_t n) {
  if (!file_) return false;
  if (n && fwrite(bytes, 1, n, file_) != n) Failed();
  dataBytes_ += n;
  return !failed_;
}

bool WavWriter::Finish() {
  if (!file_) return false;
  uint8_t h[44];
  Header(h, dataBytes_);
  // The header is rewritten at start_, where Open wrote it, not at offset 0.
  if (seekable_ && (fseeko(file_, start_, SEEK_SET) != 0 || fwrite(h, 1, sizeof h, file_) != sizeof h))
    Failed();
  if (fflush(file_) != 0) Failed();
  // With file_ cleared, later Write and Finish calls return false; the stream itself stays open.
  file_ = nullptr;
  return !failed_;
}

bool WavSink::Open(const std::string& path) {
  if (!file_.Open(path, COutputTarget::Regular::Replace)) return false;
  // A failed header write shows when the file is finished.
  wave_.Open(file_.Stream());
  return true;
}

std::string WavSink::Error() const {
  // A write that failed before the file could be finished names its own reason.
  if (wave_.Errno() && file_.Why() == COutputTarget::Failure::None)
    return COutputTarget::Describe(file_.Path(), COutputTarget::Failure::System, wave_.Errno());
  return file_.Message();
}

bool WavSink::Finish() {
  if (!file_.IsOpen()) return false;
  const bool written = wave_.Finish();
  // A file with a failed write is discarded, so it never takes the final name.
  if (!written) file_.Discard();
  return written && file_.Commit();
}

WavSource::~WavSource() {
  if (fd_ >= 0) close(fd_);
}

bool WavSource::Open(const std::string& path) {
  // O_NONBLOCK keeps open from blocking on a FIFO, which the S_ISREG check then refuses.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > kMostInputBytes) {
    close(fd);
    return false;
  }
  const uint64_t size = uint64_t(st.st_size);
  uint8_t riff[12];
  const bool ok = size >= 12 && ReadAt(fd, 0, riff, 12) && IsRiffForm(riff, "WAVE");
  bool haveFormat = false, haveData = false;
  const auto readHeader = [fd](uint64_t at, uint8_t* header) { return ReadAt(fd, at, header, 8); };
  if (ok)
    WalkRiffChunks(size, readHeader, [&](const RiffChunk& chunk) {
      const uint64_t length = chunk.size;
      if (!std::memcmp(chunk.id, "fmt ", 4)) {
        uint8_t fmt[16];
        if (length < 16 || chunk.body + 16 > size || !ReadAt(fd, chunk.body, fmt, 16)) return false;
        channels_ = ReadLe16(fmt + 2);
        // Only PCM tag 1 with 16-bit samples and 1 or 2 channels is accepted; the sample rate is
        // not checked.
        haveFormat = ReadLe16(fmt) == 1 && ReadLe16(fmt + 14) == 16 && (channels_ == 1 || channels_ == 2);
        return haveFormat;
      }
      if (!std::memcmp(chunk.id, "data", 4)) {
        // A data chunk before any fmt chunk leaves haveData false, so Open fails.
        if (!haveFormat) return false;
        dataStart_ = chunk.body;
        dataBytes_ = std::min(length, size - chunk.body);
        // The size is clamped to what the file holds, and a trailing partial frame is cut: 10
        // bytes of stereo data become 8.
        dataBytes_ -= dataBytes_ % uint64_t(2 * channels_);
        haveData = true;
        return false;
      }
      return true;
    });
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
  // Frames of the file left. For mono, n = 4096 asks for 1024 frames, which is 2048 bytes of the
  // file.
  const uint64_t left = (dataBytes_ - pos_) / frameBytes;
  const size_t take = size_t(std::min<uint64_t>(frames, left));
  if (take == 0) return;
  std::vector<uint8_t> raw(take * frameBytes);
  if (!ReadAt(fd_, dataStart_ + pos_, raw.data(), raw.size())) {
    // After a failed read the source is at its end, so this read and every later one give silence.
    pos_ = dataBytes_;
    return;
  }
  pos_ += raw.size();
  if (channels_ == 2) {
    std::memcpy(out, raw.data(), raw.size());
    return;
  }
  // Each mono sample is copied to both the left and the right half of its stereo frame.
  for (size_t i = 0; i < take; ++i) {
    std::memcpy(out + 4 * i, &raw[2 * i], 2);
    std::memcpy(out + 4 * i + 2, &raw[2 * i], 2);
  }
}
