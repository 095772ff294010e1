/*
 * Client side of driver windows: connects to a window's Unix socket only after checking the class
 * name, the privacy of the folder and the listener's user id. FindDriverWindow connects and hangs
 * up at once. CloseDriverWindow sends one "close" line and reads until a line feed arrives, the
 * deadline passes, the peer hangs up or the buffer fills.
 */
#include "platform/driver/DriverWindow.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/driver/DriverNames.h"

namespace {

// A connected socket to the window of the class, checked; -1 for none.
int ConnectWindow(const char* windowClass) {
  // A '/' in the class would let the socket path leave the driver folder.
  if (windowClass == nullptr || *windowClass == 0 || std::strchr(windowClass, '/') != nullptr) return -1;
  if (!IsPrivateDriverFolder(DriverSocketFolder())) return -1;
  const std::string path = DriverSocketPath(windowClass);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // sun_path needs room for the terminator, so a path of exactly its size is refused.
  if (path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Non-blocking, so connect fails at once instead of waiting when the listener cannot take the
  // connection.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  ucred peer = {};
  socklen_t size = sizeof peer;
  // SO_PEERCRED gives the listener's credentials, so a socket bound by another user counts as no
  // window.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool IsPrivateDriverFolder(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool FindDriverWindow(const char* windowClass) {
  const int fd = ConnectWindow(windowClass);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool CloseDriverWindow(const char* windowClass, int timeoutMs) {
  const int fd = ConnectWindow(windowClass);
  if (fd < 0) return false;
  bool ok = false;
  if (::send(fd, "close\n", 6, MSG_NOSIGNAL) == 6) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char line[DriverLineBytes];
    size_t used = 0;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) break;
      pollfd p = {fd, POLLIN, 0};
      // A poll timeout or error loops back, and the time left is computed again.
      if (::poll(&p, 1, int(left)) <= 0) continue;
      const ssize_t got = ::recv(fd, line + used, sizeof line - used, 0);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) break;
      used += size_t(got);
      void* end = std::memchr(line, '\n', used);
      if (end != nullptr) {
        // Only a first line of exactly "ok" counts; "ok2" or "OK" give false.
        ok = static_cast<char*>(end) - line == 2 && std::memcmp(line, "ok", 2) == 0;
        break;
      }
      if (used == sizeof line) break;
    }
  }
  ::close(fd);
  return ok;
}
