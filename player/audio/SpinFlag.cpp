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
  CWaitReport report(boundMs, what);
  while (!TryTake()) {
    report.Tick();
    Clock::SleepMs(sleepMs);
  }
}

bool CSpinFlag::TakeUnless(const std::atomic<int32_t>& abort, int sleepMs, int boundMs, const char* what) {
  CWaitReport report(boundMs, what);
  for (;;) {
    if (abort.load()) return false;
    if (TryTake()) return true;
    report.Tick();
    if (Clock::SleepUnless(sleepMs, abort)) return false;
  }
}

void CSpinFlag::WaitClear(int sleepMs, int boundMs, const char* what) const {
  CWaitReport report(boundMs, what);
  while (Held()) {
    report.Tick();
    Clock::SleepMs(sleepMs);
  }
}
