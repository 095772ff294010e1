#pragma once
// A thread with a stack of a chosen size (at least MinStack), owned and
// joined by the object that started it. Every started thread is counted
// until it is joined, so tests can check that none is left behind.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

class Thread {
 public:
  static constexpr size_t MinStack = size_t(1) << 20;
  static constexpr size_t DefaultStack = size_t(8) << 20;

  Thread() = default;
  // Joins a thread still running.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts body on a new thread; false when it cannot be started or one is
  // already started and not yet joined.
  bool Start(std::function<void()> body, size_t stackBytes = DefaultStack);
  // Waits for the body to return; nothing when none was started.
  void Join();
  bool Started() const { return started_; }
  // True on the thread this object started.
  bool IsCurrent() const;

  // Threads started and not yet joined, program-wide.
  static int32_t Unjoined();
  // For tests: after `skip` more starts, the next `count` fail as a start
  // fails when the system has no thread to give.
  static void FailStarts(int32_t skip, int32_t count);

 private:
  uintptr_t handle_ = 0;
  bool started_ = false;
  std::atomic<uintptr_t> self_{0};  // set by the new thread itself
};
