/*
 * Driver side of a window. Create makes the private folder if needed and listens on the class's
 * socket, replacing a stale one. The driver then calls NextLine, which accepts one connection and
 * reads one line, and replies through Answer, which hangs up afterwards. NextLine first hangs up
 * any earlier peer, so at most one peer is held. Remove closes both sockets and unlinks the path.
 */
#include "platform/driver/DriverWindowHost.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/driver/DriverNames.h"
#include "platform/driver/DriverWindow.h"

namespace {

int Listen(const sockaddr_un& address) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
    // close may change errno, so it is saved for Create's EADDRINUSE check.
    const int why = errno;
    ::close(fd);
    errno = why;
    return -1;
  }
  return fd;
}

}  // namespace

bool DriverWindowHost::Create(const char* windowClass) {
  Remove();
  if (windowClass == nullptr || *windowClass == 0 || std::strchr(windowClass, '/') != nullptr) return false;
  const std::string folder = DriverSocketFolder();
  // An existing folder is kept only if the next check finds it private.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  if (!IsPrivateDriverFolder(folder)) return false;
  const std::string path = DriverSocketPath(windowClass);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = Listen(address);
  if (fd < 0 && errno == EADDRINUSE) {
    // A name left by a driver that died is replaced; a live window stays.
    struct stat st;
    // Unlinked only when no live window answers and the path is itself a socket, never a file of
    // another kind.
    if (FindDriverWindow(windowClass) || ::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
      return false;
    ::unlink(path.c_str());
    fd = Listen(address);
  }
  if (fd < 0) return false;
  listen_ = fd;
  path_ = path;
  return true;
}

bool DriverWindowHost::NextLine(int timeoutMs, std::string& line) {
  HangUp();
  line.clear();
  if (listen_ < 0) return false;
  pollfd p = {listen_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return false;
  peer_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
  if (peer_ < 0) return false;
  // A caller that only looks for the window hangs up without a line.
  using Clock = std::chrono::steady_clock;
  // The 500 ms bound keeps a connected caller that sends nothing from holding up the driver's
  // loop.
  const auto until = Clock::now() + std::chrono::milliseconds(500);
  char buffer[DriverLineBytes];
  size_t used = 0;
  // A line with its line feed must fit in DriverLineBytes; a longer one fills the buffer and the
  // peer is hung up.
  while (used < sizeof buffer) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) break;
    pollfd q = {peer_, POLLIN, 0};
    if (::poll(&q, 1, int(left)) <= 0) continue;
    const ssize_t got = ::recv(peer_, buffer + used, sizeof buffer - used, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    used += size_t(got);
    if (void* end = std::memchr(buffer, '\n', used)) {
      // The line excludes its line feed, and bytes after it are discarded.
      line.assign(buffer, size_t(static_cast<char*>(end) - buffer));
      return true;
    }
  }
  HangUp();
  return false;
}

void DriverWindowHost::Answer(const char* text) {
  if (peer_ >= 0) {
    std::string out = std::string(text) + "\n";
    // A reply longer than DriverLineBytes with its line feed is not sent, but the peer is still
    // hung up.
    if (out.size() <= DriverLineBytes) (void)::send(peer_, out.data(), out.size(), MSG_NOSIGNAL);
  }
  HangUp();
}

void DriverWindowHost::HangUp() {
  if (peer_ >= 0) ::close(peer_);
  peer_ = -1;
}

void DriverWindowHost::Remove() {
  HangUp();
  if (listen_ >= 0) {
    ::close(listen_);
    ::unlink(path_.c_str());
  }
  listen_ = -1;
  path_.clear();
}
