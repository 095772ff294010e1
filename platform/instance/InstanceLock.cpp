/*
 * Keeps one running instance per user by holding an exclusive, non-blocking flock on a per-user
 * file whose descriptor stays open until the object is destroyed, when closing it drops the lock.
 */
#include "platform/instance/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/Folders.h"

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::string InstanceLock::LockPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The runtime folder is used only when it is set, non-empty and writable; otherwise the
  // temporary folder is used, and the uid in the file name keeps users who share it apart.
  if (runtime && *runtime && ::access(runtime, W_OK) == 0) return std::string(runtime) + "/tolv.lock";
  const char* temp = std::getenv("TMPDIR");
  return InFolder(temp && *temp ? temp : P_tmpdir, "tolv-" + std::to_string(::getuid()) + ".lock");
}

bool InstanceLock::Take() {
  if (fd_ >= 0) return true;
  const std::string path = LockPath();
  // O_NOFOLLOW: a link planted under the name is not followed.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    fprintf(stderr, "tolv: cannot make the lock file %s\n", path.c_str());
    return true;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Only EWOULDBLOCK, meaning another process holds it, gives false; any other flock failure
    // lets the program run without the lock.
    const bool taken = errno == EWOULDBLOCK;
    ::close(fd);
    return !taken;
  }
  fd_ = fd;
  return true;
}
