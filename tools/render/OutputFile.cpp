#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// The temporary file being written, for the signal handler: removed when
// the render is interrupted. One output file at a time per program.
char pendingName[4096];
std::atomic<bool> pending{false};

extern "C" void RemovePendingAndDie(int signal) {
  if (pending.load()) ::unlink(pendingName);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void WatchSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(s, RemovePendingAndDie);
  // Past the file size limit a write fails (and the render with it) rather
  // than the program being killed with its temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
}

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool RefuseExisting(const std::string& path, std::string& error) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return true;
  error = path + ": exists (give --force to replace it)";
  return false;
}

bool COutputFile::Create(const std::string& path, bool replace, std::string& error) {
  Discard();
  if (path.empty() || path.back() == '/') {
    error = path + ": not a file name";
    return false;
  }
  if (!replace && !RefuseExisting(path, error)) return false;
  struct stat st;
  if (replace && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = path + ": is a directory";
    return false;
  }
  std::string name = Folder(path) + "/." + BaseName(path) + ".XXXXXX";
  if (name.size() >= sizeof pendingName) {
    error = path + ": name too long";
    return false;
  }
  WatchSignals();
  // The handler removes the name only once mkstemp has made the file ours,
  // never a name it tried and found taken.
  std::memcpy(pendingName, name.c_str(), name.size() + 1);
  const int fd = ::mkstemp(pendingName);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  pending.store(true);
  temporary_ = pendingName;
  // As a file opened for writing would be: readable by whom the umask lets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  stream_ = ::fdopen(fd, "wb");
  if (!stream_) {
    error = path + ": " + std::strerror(errno);
    ::close(fd);
    Discard();
    return false;
  }
  // The render collects several blocks in its own buffer: each batch goes
  // out in one call, not copied through a small buffer and split.
  std::setvbuf(stream_, nullptr, _IONBF, 0);
  path_ = path;
  replace_ = replace;
  return true;
}

bool COutputFile::Commit(std::string& error) {
  if (temporary_.empty() || !stream_) {
    error = path_ + ": nothing written";
    return false;
  }
  FILE* stream = std::exchange(stream_, nullptr);
  struct stat st;
  // A good file is replaced only by one that is on the disk.
  const bool replacing = replace_ && ::lstat(path_.c_str(), &st) == 0;
  bool written = std::fflush(stream) == 0 && (!replacing || ::fsync(fileno(stream)) == 0);
  int why = errno;
  if (std::fclose(stream) != 0 && written) {
    written = false;
    why = errno;
  }
  if (!written) {
    error = path_ + ": " + std::strerror(why);
    Discard();
    return false;
  }
  int result;
  if (replace_) {
    result = ::rename(temporary_.c_str(), path_.c_str());
  } else {
    // The name may have been taken while the song rendered: never replace.
    result = ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
      result = ::link(temporary_.c_str(), path_.c_str());
      if (result == 0) ::unlink(temporary_.c_str());
    }
  }
  if (result != 0) {
    error = errno == EEXIST ? path_ + ": exists (give --force to replace it)"
                            : path_ + ": " + std::strerror(errno);
    Discard();
    return false;
  }
  temporary_.clear();
  pending.store(false);
  return true;
}

void COutputFile::Discard() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  pending.store(false);
}
