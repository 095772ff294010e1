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
  SpinWait([this] { return TryTake(); }, Sleeps(sleepMs), std::chrono::milliseconds(boundMs), what);
}

bool CSpinFlag::TakeUnless(const std::atomic<int32_t>& abort, int sleepMs, int boundMs, const char* what) {
  if (abort.load()) return false;
  const auto pause = [&abort, sleepMs](int) { return Clock::SleepUnless(sleepMs, abort) || abort.load(); };
  return SpinWait([this] { return TryTake(); }, pause, std::chrono::milliseconds(boundMs), what);
}

void CSpinFlag::WaitClear(int sleepMs, int boundMs, const char* what) const {
  SpinWait([this] { return !Held(); }, Sleeps(sleepMs), std::chrono::milliseconds(boundMs), what);
}
