#pragma once
// A done callback for the audio backend tests: records which buffer came
// back, on which thread and when, and may act on it.
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/WaveDevice.h"

namespace audiotest {

using Steady = std::chrono::steady_clock;

struct Log {
  std::mutex lock;
  std::vector<intptr_t> done;
  std::vector<std::thread::id> threads;
  std::vector<Steady::time_point> times;
  std::function<void(WaveBuffer*)> then;  // runs after each record

  static void Proc(void* context, WaveBuffer* b) {
    Log* log = static_cast<Log*>(context);
    {
      std::lock_guard<std::mutex> hold(log->lock);
      log->done.push_back(b->user);
      log->threads.push_back(std::this_thread::get_id());
      log->times.push_back(Steady::now());
    }
    if (log->then) log->then(b);
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(lock);
    return done.size();
  }
  bool WaitFor(size_t n, int ms = 10000) {
    const auto end = Steady::now() + std::chrono::milliseconds(ms);
    while (Count() < n && Steady::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Count() >= n;
  }
};

}  // namespace audiotest
