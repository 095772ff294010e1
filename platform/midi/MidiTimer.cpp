/*
 * Runs each periodic timer on its own thread, keyed by ids handed out under a mutex. Start
 * launches the thread before recording it, and Stop takes it out of the map under the lock, then
 * signals and joins outside the lock.
 */
#include "platform/midi/MidiTimer.h"

#include <chrono>

namespace {
void Run(const std::atomic<int32_t>* stop, int periodMs, MidiTimerProc proc, void* context) {
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::milliseconds(periodMs);
  auto deadline = Clock::now() + period;
  while (!stop->load()) {
    std::this_thread::sleep_until(deadline);
    // Rechecked after waking, so a Stop during the sleep prevents one more call.
    if (stop->load()) break;
    proc(context);
    // Deadlines advance from the first one by whole periods, so call times do not drift with the
    // routine's own run time.
    deadline += period;
    // After a long stall the timer catches up one period at a time, as a
    // periodic multimedia timer does; far behind, it starts afresh.
    if (Clock::now() - deadline > std::chrono::seconds(1)) deadline = Clock::now() + period;
  }
}
}  // namespace

MidiTimers::~MidiTimers() {
  while (!timers_.empty()) Stop(timers_.begin()->first);
}

int32_t MidiTimers::Start(int periodMs, MidiTimerProc proc, void* context) {
  if (periodMs < 1 || !proc) return 0;
  auto t = std::make_unique<Timer>();
  Timer* raw = t.get();
  std::lock_guard<std::mutex> lock(lock_);
  const int32_t id = nextId_++;
  raw->thread = std::thread(Run, &raw->stop, periodMs, proc, context);
  timers_.emplace(id, std::move(t));
  return id;
}

void MidiTimers::Stop(int32_t id) {
  std::unique_ptr<Timer> t;
  {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    t = std::move(it->second);
    timers_.erase(it);
  }
  // The lock is already released, so other timers can be started or stopped while this one's
  // routine finishes.
  t->stop.store(1);
  if (t->thread.joinable()) t->thread.join();
}
