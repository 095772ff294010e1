#include "player/audio/SpinFlag.h"

#include <cstdio>

#include "platform/clock/Clock.h"

CWaitReport::CWaitReport(int boundMs, const char* what)
    : start_(Clock::NowMs()), boundMs_(boundMs), what_(what) {}

void CWaitReport::Tick() {
  if (reported_ || boundMs_ <= 0 || !what_) return;
  const int64_t waited = Clock::NowMs() - start_;
  if (waited <= boundMs_) return;
  reported_ = true;
  fprintf(stderr, "tolv: %s: still waiting after %lld ms\n", what_, (long long)waited);
}

void CSpinFlag::Take(int sleepMs, int boundMs, const char* what) {
  if (Grab()) return;
  Waiter waiter(waiting_);
  CWaitReport report(boundMs, what);
  while (!Grab()) {
    report.Tick();
    Clock::SleepMs(sleepMs);
  }
}

bool CSpinFlag::TakeUnless(const std::atomic<int32_t>& abort, int sleepMs, int boundMs, const char* what) {
  Waiter waiter(waiting_);
  CWaitReport report(boundMs, what);
  for (;;) {
    if (abort.load()) return false;
    if (Grab()) return true;
    report.Tick();
    if (Clock::SleepUnless(sleepMs, abort)) return false;
  }
}

void CSpinFlag::TakeAfterWaiters(int sleepMs) {
  while (!TryTake()) Clock::SleepMs(sleepMs);
}

void CSpinFlag::WaitClear(int sleepMs, int boundMs, const char* what) {
  if (!Held()) return;
  Waiter waiter(waiting_);
  CWaitReport report(boundMs, what);
  while (Held()) {
    report.Tick();
    Clock::SleepMs(sleepMs);
  }
}
