#include "platform/midi/MidiTimer.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {
struct Timer {
  std::atomic<int32_t> stop{0};
  std::thread thread;
};

std::mutex timersLock;
std::map<int32_t, std::unique_ptr<Timer>> timers;
int32_t nextId = 1;

void Run(Timer* t, int periodMs, MidiTimerProc proc, void* context) {
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::milliseconds(periodMs);
  auto deadline = Clock::now() + period;
  while (!t->stop.load()) {
    std::this_thread::sleep_until(deadline);
    if (t->stop.load()) break;
    proc(context);
    deadline += period;
    // After a long stall the timer catches up one period at a time, as a
    // periodic multimedia timer does; far behind, it starts afresh.
    if (Clock::now() - deadline > std::chrono::seconds(1)) deadline = Clock::now() + period;
  }
}
}  // namespace

int32_t StartMidiTimer(int periodMs, MidiTimerProc proc, void* context) {
  if (periodMs < 1 || !proc) return 0;
  auto t = std::make_unique<Timer>();
  Timer* raw = t.get();
  std::lock_guard<std::mutex> lock(timersLock);
  const int32_t id = nextId++;
  raw->thread = std::thread(Run, raw, periodMs, proc, context);
  timers.emplace(id, std::move(t));
  return id;
}

void StopMidiTimer(int32_t id) {
  std::unique_ptr<Timer> t;
  {
    std::lock_guard<std::mutex> lock(timersLock);
    auto it = timers.find(id);
    if (it == timers.end()) return;
    t = std::move(it->second);
    timers.erase(it);
  }
  t->stop.store(1);
  if (t->thread.joinable()) t->thread.join();
}
