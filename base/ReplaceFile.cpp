#include "base/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "base/Folders.h"
#include "base/TextHelpers.h"

namespace {

// Six letters that differ between the calls of a process and between
// processes. mkstemp would do, but it makes the file 0600 and learning the
// umask to widen it again changes the umask of every thread for a moment.
std::string Letters() {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<uint64_t> serial{0};
  uint64_t x = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               uint64_t(::getpid()) << 40 ^ serial.fetch_add(0x9E3779B97F4A7C15ull);
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  std::string out(6, 'X');
  for (char& c : out) {
    c = alphabet[x % 62];
    x /= 62;
  }
  return out;
}

// The temporary files open now, for RemoveTemporaryFiles. An entry is
// free, being written (its name is not to be read), named, or taken by the
// handler (which never gives it back: the program is ending).
enum : int { Free, Writing, Named, Removing };
struct PendingFile {
  std::atomic<int> state{Free};
  char name[4096];
};
PendingFile pendingFiles[16];

int Remember(const std::string& name) {
  if (name.size() >= sizeof pendingFiles[0].name) return -1;
  for (int i = 0; i < int(std::size(pendingFiles)); ++i) {
    PendingFile& entry = pendingFiles[i];
    int expected = Free;
    if (!entry.state.compare_exchange_strong(expected, Writing)) continue;
    std::memcpy(entry.name, name.c_str(), name.size() + 1);
    entry.state.store(Named);
    return i;
  }
  return -1;
}

}  // namespace

void RemoveTemporaryFiles() {
  for (PendingFile& entry : pendingFiles) {
    int expected = Named;
    if (entry.state.compare_exchange_strong(expected, Removing)) ::unlink(entry.name);
  }
}

void CReplaceFile::Forget() {
  if (pending_ < 0) return;
  int expected = Named;
  pendingFiles[pending_].state.compare_exchange_strong(expected, Free);
  pending_ = -1;
}

bool CReplaceFile::Fail(int why) {
  Discard();
  error_ = why ? why : EIO;
  return false;
}

bool CReplaceFile::Open(const std::string& path, Existing existing) {
  return OpenAt(AT_FDCWD, path, existing, 0666);
}

bool CReplaceFile::OpenAt(int folder, const std::string& path, Existing existing, unsigned mode) {
  Discard();
  error_ = 0;
  folder_ = folder;
  path_ = path;
  existing_ = existing;
  // ".NAME.XXXXXX" must be a name the file system takes too: a long NAME
  // is cut (a file name holds at most NAME_MAX bytes).
  std::string name = GetFileName(path.c_str(), PathSeparators::SlashOnly);
  if (name.size() > NAME_MAX - 8) name.resize(NAME_MAX - 8);
  const std::string prefix = FolderOf(path) + "/." + name + ".";
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    const std::string temporary = prefix + Letters();
    fd = ::openat(folder_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
    if (fd >= 0) {
      temporary_ = temporary;
      // A name below a folder's descriptor cannot be removed by name alone;
      // such folders (the private temporary one) go whole at a signal.
      if (folder_ == AT_FDCWD) pending_ = Remember(temporary);
    } else if (errno != EEXIST) {
      return Fail(errno);
    }
  }
  if (fd < 0) return Fail(EEXIST);
  stream_ = ::fdopen(fd, "wb");
  if (!stream_) {
    const int why = errno;
    ::close(fd);
    return Fail(why);
  }
  return true;
}

bool CReplaceFile::Write(const void* bytes, size_t n) {
  if (!stream_) return false;
  if (n == 0 || std::fwrite(bytes, 1, n, stream_) == n) return true;
  // Kept for Commit, which then fails with it.
  if (!error_) error_ = errno ? errno : EIO;
  return false;
}

bool CReplaceFile::Commit() {
  if (!stream_ || error_) return Fail(error_ ? error_ : EBADF);
  FILE* stream = std::exchange(stream_, nullptr);
  struct stat st;
  const bool replacing =
      existing_ == Existing::Replace && ::fstatat(folder_, path_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (replacing && !S_ISREG(st.st_mode)) {
    std::fclose(stream);
    return Fail(EEXIST);
  }
  errno = 0;
  bool written =
      !std::ferror(stream) && std::fflush(stream) == 0 && (!replacing || ::fsync(fileno(stream)) == 0);
  int why = errno;
  if (std::fclose(stream) != 0 && written) {
    written = false;
    why = errno;
  }
  if (!written) return Fail(why);
  int result;
  if (existing_ == Existing::Replace) {
    result = ::renameat(folder_, temporary_.c_str(), folder_, path_.c_str());
  } else {
    result = ::renameat2(folder_, temporary_.c_str(), folder_, path_.c_str(), RENAME_NOREPLACE);
    // A file system without the flag: a link fails as well on a taken name.
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
      result = ::linkat(folder_, temporary_.c_str(), folder_, path_.c_str(), 0);
      if (result == 0) ::unlinkat(folder_, temporary_.c_str(), 0);
    }
  }
  if (result != 0) return Fail(errno);
  Forget();
  temporary_.clear();
  return true;
}

void CReplaceFile::Discard() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
  Forget();
  temporary_.clear();
}
