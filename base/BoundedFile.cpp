/*
 * Opens a named file read-only and without blocking, then checks through its descriptor that it is
 * a regular file no larger than the caller's limit before any byte is read. Open records the size
 * once, and Read, ReadAt and ReadAll read exactly the counts asked for, so a short read counts as
 * a failure. Each failure passes through Fail, which also closes the descriptor, or through
 * ReadFailed, which leaves it open; both keep "NAME: why" in the object and as the thread's last
 * file error. ReadBoundedFile and OpenBoundedStream run one Open on a local object for callers
 * that want a whole buffer or a stdio stream.
 */
#include "base/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/LastError.h"

namespace {
// A null or empty path gives "(no name)", so every message still starts with a name.
std::string Name(const char* path) { return path && *path ? path : "(no name)"; }
}  // namespace

// The exchange leaves -1 in other, so its destructor does not close the descriptor that now
// belongs here.
CBoundedFile::CBoundedFile(CBoundedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      notFound_(other.notFound_),
      name_(std::move(other.name_)),
      error_(std::move(other.error_)) {}

CBoundedFile& CBoundedFile::operator=(CBoundedFile&& other) noexcept {
  if (this != &other) {
    // The old descriptor is closed first so it is not leaked; without the self-check a self-move
    // would close the descriptor it keeps.
    Close();
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    notFound_ = other.notFound_;
    name_ = std::move(other.name_);
    error_ = std::move(other.error_);
  }
  return *this;
}

bool CBoundedFile::Fail(const char* path, const std::string& why) {
  // Closing here means that after a failed Open, IsOpen() is false and Size() is 0.
  Close();
  error_ = Name(path) + ": " + why;
  SetLastError(FailureSource::File, error_);
  return false;
}

bool CBoundedFile::ReadFailed(const std::string& why) {
  error_ = name_ + ": " + why;
  SetLastError(FailureSource::File, error_);
  return false;
}

bool CBoundedFile::Open(const char* path, uint64_t limit) {
  Close();
  error_.clear();
  // Reset so that a NotFound from an earlier Open does not carry over.
  notFound_ = false;
  name_ = Name(path);
  if (!path || !*path) return Fail(path, "no file name");
  // Non-blocking, so that opening a FIFO with no writer returns at once.
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Only a missing name or a path part that is no folder counts as not found; EACCES, for
    // example, leaves it false.
    notFound_ = errno == ENOENT || errno == ENOTDIR;
    return Fail(path, std::strerror(errno));
  }
  // Stored before fstat so that each later Fail closes it.
  fd_ = fd;
  struct stat st;
  if (::fstat(fd, &st) != 0) return Fail(path, std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return Fail(path, "is a directory");
  if (!S_ISREG(st.st_mode)) return Fail(path, "not a regular file");
  // Example: a 70 MB file against FileLimit::Midi (64 MiB) is refused, with both numbers in the
  // message.
  if (st.st_size < 0 || uint64_t(st.st_size) > limit)
    return Fail(path, "too large (" + std::to_string(uint64_t(st.st_size)) + " bytes, at most " +
                          std::to_string(limit) + ")");
  int flags = ::fcntl(fd, F_GETFL);
  // Reads then wait as usual; a failing F_GETFL is ignored.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // The size is fixed here: ReadAll reads exactly this many bytes, so a file that has shrunk since
  // then ends early.
  size_ = uint64_t(st.st_size);
  return true;
}

bool CBoundedFile::Read(void* out, size_t n) {
  uint8_t* p = static_cast<uint8_t*>(out);
  while (n > 0) {
    ssize_t got = ::read(fd_, p, n);
    // An interrupted read is retried with p and n unchanged.
    if (got < 0 && errno == EINTR) continue;
    // got == 0 is end of file before n bytes arrived.
    if (got <= 0)
      return ReadFailed(got < 0 ? std::string("read failed: ") + std::strerror(errno) : "file ended early");
    p += got;
    n -= size_t(got);
  }
  return true;
}

bool CBoundedFile::ReadAt(uint64_t offset, void* out, size_t n) {
  if (fd_ < 0) return false;
  uint8_t* p = static_cast<uint8_t*>(out);
  while (n > 0) {
    // An offset beyond off_t's positive range is treated as past the end.
    if (offset > uint64_t(INT64_MAX)) return ReadFailed("file ended early");
    // pread leaves the file position alone, so ReadAt can be mixed with Read.
    ssize_t got = ::pread(fd_, p, n, off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0)
      return ReadFailed(got < 0 ? std::string("read failed: ") + std::strerror(errno) : "file ended early");
    p += got;
    n -= size_t(got);
    offset += uint64_t(got);
  }
  return true;
}

bool CBoundedFile::ReadAll(std::vector<uint8_t>& out) {
  out.clear();
  if (fd_ < 0) return false;
  // Rewound so that earlier Read calls do not shift what ReadAll returns.
  if (::lseek(fd_, 0, SEEK_SET) != 0) return ReadFailed("cannot seek");
  out.resize(size_t(size_));
  if (!Read(out.data(), out.size())) {
    // On a failure, out is left empty rather than partly filled.
    out.clear();
    return false;
  }
  return true;
}

FILE* CBoundedFile::ReleaseAsStream() {
  if (fd_ < 0) return nullptr;
  FILE* f = ::fdopen(fd_, "rb");
  // Ownership passes only on success; otherwise the descriptor stays here and the destructor
  // closes it.
  if (f) fd_ = -1;
  return f;
}

void CBoundedFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

bool ReadBoundedFile(const char* path, uint64_t limit, std::vector<uint8_t>& out, std::string* error) {
  out.clear();
  CBoundedFile file;
  // ReadAll runs only when Open succeeded.
  bool ok = file.Open(path, limit) && file.ReadAll(out);
  if (!ok) {
    // When the object recorded no text, a generic "cannot read" still names the file.
    const std::string why = file.Error().empty() ? Name(path) + ": cannot read" : file.Error();
    SetLastError(FailureSource::File, why);
    if (error) *error = why;
  }
  return ok;
}

FILE* OpenBoundedStream(const char* path, uint64_t limit, std::string* error) {
  CBoundedFile file;
  if (!file.Open(path, limit)) {
    if (error) *error = file.Error();
    return nullptr;
  }
  FILE* f = file.ReleaseAsStream();
  if (!f && error) *error = Name(path) + ": cannot open";
  return f;
}
