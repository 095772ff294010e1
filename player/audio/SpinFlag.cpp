/*
 * Implements the blocking ways to take or await a CSpinFlag on top of SpinWait, each counting
 * itself as a waiter for the length of its wait.
 */
#include "player/audio/SpinFlag.h"

#include <chrono>

#include "platform/clock/Clock.h"

namespace {

// A sleep of sleepMs between tries; such a wait never gives up.
auto Sleeps(int sleepMs) {
  return [sleepMs](int) {
    Clock::SleepMs(sleepMs);
    return false;
  };
}

}  // namespace

void CSpinFlag::Take(int sleepMs, int boundMs, const char* what) {
  // A free flag is taken before counting as a waiter, so an uncontended Take never raises
  // waiting_.
  if (TryTakeWord(word_)) return;
  Waiter waiter(waiting_);
  SpinWait([this] { return TryTakeWord(word_); }, Sleeps(sleepMs), std::chrono::milliseconds(boundMs), what);
}

bool CSpinFlag::TakeUnless(const std::atomic<int32_t>& abort, int sleepMs, int boundMs, const char* what) {
  Waiter waiter(waiting_);
  if (abort.load()) return false;
  // The pause reports true, ending the wait, once abort is set during or after the sleep.
  const auto pause = [&abort, sleepMs](int) { return Clock::SleepUnless(sleepMs, abort) || abort.load(); };
  return SpinWait([this] { return TryTakeWord(word_); }, pause, std::chrono::milliseconds(boundMs), what);
}

void CSpinFlag::TakeAfterWaiters(int sleepMs) {
  // Polls through TryTake, which yields to counted waiters; no bound, so nothing is logged.
  SpinWait([this] { return TryTake(); }, Sleeps(sleepMs), std::chrono::milliseconds(0), nullptr);
}

void CSpinFlag::WaitClear(int sleepMs, int boundMs, const char* what) {
  if (!Held()) return;
  Waiter waiter(waiting_);
  SpinWait([this] { return !Held(); }, Sleeps(sleepMs), std::chrono::milliseconds(boundMs), what);
}
