/*
 * Maps the driver's shared block from both sides. The host creates it exclusively, forces mode
 * 0600, sizes it and frees its lock word. A client opens only an existing name, maps it only after
 * AcceptableSize's owner, permission and size checks, and repeats those checks through StillValid.
 * Each object owns one descriptor and one mapping, and the host also owns the name it unlinks.
 * Open and Create release whatever the object held first.
 */
#include "platform/driver/DriverBlock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "DriverSharedBlock.h"
#include "platform/driver/DriverNames.h"

namespace {

// The block's size when it may be used, else 0.
size_t AcceptableSize(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return 0;
  // Mode 0640, a file of another user, or a non-regular file all give 0.
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) return 0;
  if (st.st_size < off_t(DriverBlock::MinSize) || st.st_size > off_t(DriverBlock::MaxSize)) return 0;
  return size_t(st.st_size);
}

}  // namespace

bool DriverBlockView::Open(const char* blockName) {
  Close();
  const std::string name = DriverShmName(blockName);
  // There is no O_CREAT, so a client never makes the block; a missing one fails here.
  const int fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) return false;
  const size_t size = AcceptableSize(fd);
  void* view = size != 0 ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  if (view == MAP_FAILED) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  view_ = static_cast<uint8_t*>(view);
  size_ = size;
  return true;
}

bool DriverBlockView::StillValid() {
  if (view_ == nullptr) return false;
  const size_t size = AcceptableSize(fd_);
  // A refused block gives 0, which is below any mapped size, so it closes too. A block grown
  // beyond the mapping stays valid through the first size_ bytes.
  if (size < size_) {
    Close();
    return false;
  }
  return true;
}

void DriverBlockView::Close() {
  if (view_ != nullptr) ::munmap(view_, size_);
  if (fd_ >= 0) ::close(fd_);
  view_ = nullptr;
  fd_ = -1;
  size_ = 0;
}

bool DriverBlockHost::Create(const char* blockName, size_t size) {
  Remove();
  const std::string name = DriverShmName(blockName);
  // name_ must hold the name and its terminator for Remove's later unlink.
  if (name.size() >= sizeof name_ || size == 0) return false;
  int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) {
    // Left by a driver that died; another user's cannot be removed.
    ::shm_unlink(name.c_str());
    fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }
  if (fd < 0) return false;
  void* view = MAP_FAILED;
  // The umask may strip bits from the 0600 given to shm_open; fchmod sets the mode exactly before
  // ftruncate sizes the block.
  if (::fchmod(fd, 0600) == 0 && ::ftruncate(fd, off_t(size)) == 0)
    view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    ::close(fd);
    ::shm_unlink(name.c_str());
    return false;
  }
  fd_ = fd;
  view_ = static_cast<uint8_t*>(view);
  size_ = size;
  std::memcpy(name_, name.c_str(), name.size() + 1);
  int32_t* lock = reinterpret_cast<int32_t*>(view_ + DriverBlock::Lock);
  // The lock word starts free; the release store is for clients that read it with acquire
  // ordering.
  std::atomic_ref<int32_t>(*lock).store(DriverLockFree, std::memory_order_release);
  return true;
}

void DriverBlockHost::Remove() {
  if (view_ != nullptr) ::munmap(view_, size_);
  if (fd_ >= 0) ::close(fd_);
  if (name_[0] != 0) ::shm_unlink(name_);
  view_ = nullptr;
  fd_ = -1;
  size_ = 0;
  name_[0] = 0;
}
