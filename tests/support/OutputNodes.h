#pragma once
// What an output name may hold besides files, for the tests of writers: a
// FIFO with a reader that collects what comes through it, and a character
// device node made in a private folder (the null device's numbers, so that
// writes go nowhere). Making a node needs root; the tests that need one
// skip without it.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

namespace tolvtest {

// A FIFO at path, read on a thread of its own from construction until its
// writer closes it. The reader holds the FIFO open from the start, so a
// writer that replaced the name instead of writing through it leaves the
// read without a writer: Finish then ends it.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path) {
    made_ = ::mkfifo(path.c_str(), 0600) == 0;
    if (!made_) return;
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    reader_ = std::thread([this] {
      char buffer[65536];
      while (fd_ >= 0) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready == 0) {
          if (finishing_.load()) break;  // no writer came
          continue;
        }
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0)
          bytes_.append(buffer, size_t(n));
        else if (n == 0 || errno != EAGAIN)
          break;  // the writer closed it
      }
    });
  }
  ~FifoReader() { Finish(); }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  bool Made() const { return made_; }
  // After the writer is done: what came through.
  const std::string& Finish() {
    finishing_.store(true);
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return bytes_;
  }

 private:
  bool made_ = false;
  int fd_ = -1;
  std::string bytes_;
  std::atomic<bool> finishing_{false};
  std::thread reader_;
};

// Why a test that needs a device node is skipped when none can be made.
constexpr const char* NoDeviceNodes =
    "no device node can be made here (needs root and a file system with devices)";

// A character device node with the null device's numbers at path; false
// when it cannot be made (not root, or a file system without devices).
inline bool MakeNullDeviceNode(const std::string& path) {
  return ::geteuid() == 0 && ::mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
}

inline bool IsCharacterDevice(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

inline bool IsFifo(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

}  // namespace tolvtest
