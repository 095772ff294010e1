#pragma once
// A flag one thread at a time holds, taken by compare-exchange so that two
// threads never both take it (base/SpinWait.h). Waits poll with sleeps; a
// wait that runs past its bound keeps waiting (whoever holds the flag may
// be using memory the waiter is about to change) and says so once on
// standard error.
#include <atomic>
#include <cstdint>

#include "base/SpinWait.h"

class CSpinFlag {
 public:
  bool TryTake() { return TryTakeWord(word_); }
  // Takes the flag, sleeping sleepMs between tries (0: yielding). Past
  // boundMs (0: no bound) it logs `what` once.
  void Take(int sleepMs, int boundMs = 0, const char* what = nullptr);
  // As Take, but gives up and answers false once abort is non-zero.
  bool TakeUnless(const std::atomic<int32_t>& abort, int sleepMs, int boundMs = 0,
                  const char* what = nullptr);
  // Waits until nobody holds the flag, without taking it.
  void WaitClear(int sleepMs, int boundMs = 0, const char* what = nullptr) const;
  void Release() { word_.store(0); }
  bool Held() const { return word_.load() != 0; }

 private:
  std::atomic<int32_t> word_{0};
};
