#include "base/ReplaceFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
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

// The temporary files open now, for RemoveTemporaryFiles: a name below a
// folder's descriptor. An entry is free, being made, named, or taken by a
// remover (which never gives it back: the program is ending).
//
// A file is entered before it exists, being made, and named once the
// exclusive create has made it; one the create refused (a name someone
// else holds) gives its entry back unnamed. The thread that makes it holds
// every signal back from entering the name to settling it, so a handler on
// that thread never sees an entry being made, and a remover on any other
// thread waits the moment it takes: a signal at any moment leaves no file
// of ours, and a remover never removes a file that is not.
enum : int { Free, Making, Named, Removing };
struct PendingFile {
  std::atomic<int> state{Free};
  int folder = -1;
  char name[NAME_MAX + 1];
};
PendingFile pendingFiles[16];

int Enter(int folder, const std::string& name) {
  if (name.size() > NAME_MAX) return -1;
  for (int i = 0; i < int(std::size(pendingFiles)); ++i) {
    PendingFile& entry = pendingFiles[i];
    int expected = Free;
    if (!entry.state.compare_exchange_strong(expected, Making)) continue;
    entry.folder = folder;
    std::memcpy(entry.name, name.c_str(), name.size() + 1);
    return i;
  }
  return -1;
}

// Every signal held back on this thread while it lives.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &saved_);
  }
  ~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace

void RemoveTemporaryFiles() {
  for (PendingFile& entry : pendingFiles) {
    for (;;) {
      int state = entry.state.load();
      if (state == Making) continue;
      if (state == Named && !entry.state.compare_exchange_weak(state, Removing)) continue;
      // Taken by a remover that came first: it may have been stopped by
      // this very signal before it removed the file.
      if (state == Named || state == Removing) ::unlinkat(entry.folder, entry.name, 0);
      break;
    }
  }
}

void CReplaceFile::Release() {
  bool taken = false;
  if (pending_ >= 0) {
    int expected = Named;
    taken = !pendingFiles[pending_].state.compare_exchange_strong(expected, Free);
    pending_ = -1;
  }
  // A remover that took the entry may still use the descriptor: it stays
  // open, the program is ending.
  if (ownFolder_ && !taken) ::close(folder_);
  ownFolder_ = false;
  folder_ = AT_FDCWD;
  temporary_.clear();
  temporaryAt_.clear();
}

bool CReplaceFile::Fail(int why) {
  Discard();
  error_ = why ? why : EIO;
  return false;
}

bool CReplaceFile::Open(const std::string& path, Existing existing) {
  Discard();
  error_ = 0;
  path_ = path;
  const std::string name = GetFileName(path.c_str(), PathSeparators::SlashOnly);
  if (name.empty()) return Fail(EISDIR);
  // Below the folder's descriptor the temporary name is as short as a file
  // name, so a path as long as the system takes has one that fits too.
  const std::string folder = FolderOf(path);
  folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) {
    const int why = errno;
    folder_ = AT_FDCWD;
    return Fail(why);
  }
  ownFolder_ = true;
  return Create(InFolder(folder, ""), name, existing, 0666);
}

bool CReplaceFile::OpenAt(int folder, const std::string& path, Existing existing, unsigned mode) {
  Discard();
  error_ = 0;
  path_ = path;
  folder_ = folder;
  return Create("", path, existing, mode);
}

bool CReplaceFile::Create(const std::string& shownFolder, const std::string& target, Existing existing,
                          unsigned mode) {
  target_ = target;
  existing_ = existing;
  // ".NAME.XXXXXX" must be a name the file system takes too: a long NAME
  // is cut (a file name holds at most NAME_MAX bytes).
  const std::string leaf = GetFileName(target.c_str(), PathSeparators::SlashOnly);
  const std::string prefix =
      target.substr(0, target.size() - leaf.size()) + "." + leaf.substr(0, NAME_MAX - 8) + ".";
  // A name below a caller's folder cannot be removed by a handler once the
  // caller may have closed it; such folders (the private temporary one) go
  // whole at a signal.
  const bool entered = ownFolder_;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    const std::string temporary = prefix + Letters();
    int why = 0;
    {
      HeldSignals held;
      const int entry = entered ? Enter(folder_, temporary) : -1;
      if (step_) step_((shownFolder + temporary).c_str(), false);
      fd = ::openat(folder_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
      why = errno;
      if (step_) step_((shownFolder + temporary).c_str(), fd >= 0);
      if (entry >= 0) pendingFiles[entry].state.store(fd >= 0 ? Named : Free);
      if (fd >= 0) pending_ = entry;
    }
    if (fd >= 0) {
      temporaryAt_ = temporary;
      temporary_ = shownFolder + temporary;
    } else if (why != EEXIST) {
      return Fail(why);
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
      existing_ == Existing::Replace && ::fstatat(folder_, target_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (replacing && !S_ISREG(st.st_mode)) {
    std::fclose(stream);
    return Fail(EEXIST);
  }
  // What the user allowed of the old file holds for the new one (a
  // private file stays private).
  if (replacing && ::fchmod(fileno(stream), st.st_mode & 0777) != 0) {
    const int why = errno;
    std::fclose(stream);
    return Fail(why);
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
    result = ::renameat(folder_, temporaryAt_.c_str(), folder_, target_.c_str());
  } else {
    result = ::renameat2(folder_, temporaryAt_.c_str(), folder_, target_.c_str(), RENAME_NOREPLACE);
    // A file system without the flag: a link fails as well on a taken name.
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
      result = ::linkat(folder_, temporaryAt_.c_str(), folder_, target_.c_str(), 0);
      if (result == 0) ::unlinkat(folder_, temporaryAt_.c_str(), 0);
    }
  }
  if (result != 0) return Fail(errno);
  Release();
  return true;
}

void CReplaceFile::Discard() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporaryAt_.empty()) ::unlinkat(folder_, temporaryAt_.c_str(), 0);
  Release();
}
