/*
 * Reads the steady clock in milliseconds and microseconds and the calling thread's CPU time, and
 * sleeps. SleepUnless polls an atomic flag in two-millisecond slices until its deadline passes.
 */
#include "platform/clock/Clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

namespace Clock {

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t NowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t ThreadCpuUs() {
  timespec t{};
  // A failing clock_gettime gives 0 rather than an error; nanoseconds are cut to whole
  // microseconds.
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
  return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// Truncated to 32 bits, so the count wraps about every 49.7 days.
uint32_t TickCount() { return uint32_t(NowMs()); }

void SleepMs(int ms) {
  if (ms <= 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool SleepUnless(int ms, const std::atomic<int32_t>& flag) {
  // Short slices: a waiter that must leave at once never oversleeps by much.
  constexpr int kSlice = 2;
  // A negative ms counts as 0: the flag is checked once, and false comes back unless it is already
  // set.
  const int64_t end = NowMs() + std::max(ms, 0);
  while (!flag.load()) {
    const int64_t left = end - NowMs();
    if (left <= 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(left, kSlice)));
  }
  return true;
}

}  // namespace Clock
