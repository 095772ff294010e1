#pragma once
// One player per user: an exclusive flock on $XDG_RUNTIME_DIR/tolv.lock
// (else tolv-<uid>.lock in the system temporary folder), held while the
// object lives.
#include <string>

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when this process holds the lock now; false when another one
  // does. A lock file that cannot be made at all does not stop the
  // program (true, nothing held).
  bool Take();
  static std::string LockPath();

 private:
  int fd_ = -1;
};
