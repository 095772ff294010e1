#pragma once
// Polls a condition that another thread or process makes true: tests wait
// for what they need, never for a fixed time.
#include <chrono>
#include <functional>
#include <thread>

namespace tolvtest {

// True once done() holds; false when ms milliseconds pass first. Polls
// every pollMs.
inline bool WaitUntil(const std::function<bool()>& done, int ms, int pollMs = 5) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
}

}  // namespace tolvtest
