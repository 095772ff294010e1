#pragma once
// A flag one thread at a time holds, taken by compare-exchange so that two
// threads never both take it (base/SpinWait.h). Waits poll with sleeps; a
// wait that runs past its bound keeps waiting (whoever holds the flag may
// be using memory the waiter is about to change) and says so once on
// standard error.
//
// A thread that waits for the flag (Take, TakeUnless, WaitClear) is counted
// while it waits, and TryTake leaves the flag to it: a render step that
// takes the flag back the moment it released it would otherwise keep a
// load polling every 100 ms from ever finding it free. The waiter has it at
// its first poll after the holder's next release.
#include <atomic>
#include <cstdint>

#include "base/SpinWait.h"

class CSpinFlag {
 public:
  // Takes the flag when it is free and nobody waits for it.
  bool TryTake() { return waiting_.load() == 0 && TryTakeWord(word_); }
  // Takes the flag, sleeping sleepMs between tries (0: yielding). Past
  // boundMs (0: no bound) it logs `what` once.
  void Take(int sleepMs, int boundMs = 0, const char* what = nullptr);
  // As Take, but gives up and answers false once abort is non-zero.
  bool TakeUnless(const std::atomic<int32_t>& abort, int sleepMs, int boundMs = 0,
                  const char* what = nullptr);
  // Takes the flag as TryTake does, sleeping sleepMs between tries: after
  // every waiter (for a holder that takes it again and again).
  void TakeAfterWaiters(int sleepMs);
  // Waits until nobody holds the flag, without taking it.
  void WaitClear(int sleepMs, int boundMs = 0, const char* what = nullptr);
  void Release() { word_.store(0); }
  bool Held() const { return word_.load() != 0; }
  // Threads waiting for the flag now.
  int32_t Waiting() const { return waiting_.load(); }

 private:
  // Counts a waiter for as long as it lives.
  class Waiter {
   public:
    explicit Waiter(std::atomic<int32_t>& count) : count_(count) { count_.fetch_add(1); }
    ~Waiter() { count_.fetch_sub(1); }
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

   private:
    std::atomic<int32_t>& count_;
  };

  std::atomic<int32_t> word_{0};
  std::atomic<int32_t> waiting_{0};
};
