#pragma once
// A hold on a busy word (base/SpinWait.h), such as the song's `busy`: a
// block is rendered, the song is reset, or a live-device call from the
// window changes its channels. It is released when the hold ends.
//
// Its pace: a holder keeps the word for one render step or one control
// call, so a waiter first tries again with a yield between tries, then
// sleeps 1 ms between tries. A wait without a deadline never gives up and
// reports itself past a second. A wait with a deadline (the window thread,
// which must not stall) gives up when the deadline passes and then holds
// nothing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "base/SpinWait.h"

class CBusyHold {
 public:
  using Clock = std::chrono::steady_clock;
  // Tries with a yield between them before the waiter sleeps.
  static constexpr int SpinTries = 64;
  static constexpr std::chrono::milliseconds SleepStep{1};
  // A wait without a deadline reports itself once past this.
  static constexpr std::chrono::milliseconds ReportAfter{1000};

  // Takes the word, waiting as long as it takes; `what` names the wait in
  // the report.
  CBusyHold(std::atomic<int32_t>& word, const char* what) : word_(&word) {
    Wait([&word] { return TryTake(word); }, what);
  }
  // Takes the word unless that takes longer than limit; Held() tells.
  CBusyHold(std::atomic<int32_t>& word, std::chrono::milliseconds limit) : word_(&word) {
    if (!WaitUntil([&word] { return TryTake(word); }, Clock::now() + limit)) word_ = nullptr;
  }
  ~CBusyHold() { Release(); }
  CBusyHold(const CBusyHold&) = delete;
  CBusyHold& operator=(const CBusyHold&) = delete;

  bool Held() const { return word_ != nullptr; }
  // Ends the hold early; the destructor then does nothing.
  void Release() {
    if (word_) word_->store(0);
    word_ = nullptr;
  }

  // One try, never waiting: true when this call took the word.
  static bool TryTake(std::atomic<int32_t>& word) { return TryTakeWord(word); }

  // The pace for a word that another owner takes (tryTake answers true once
  // it has taken it): waits without a deadline.
  template <class Try>
  static void Wait(Try tryTake, const char* what) {
    if (tryTake()) return;
    const auto pause = [](int tries) {
      if (tries < SpinTries)
        std::this_thread::yield();
      else
        std::this_thread::sleep_for(SleepStep);
      return false;
    };
    SpinWait(tryTake, pause, ReportAfter, what);
  }
  // The same pace up to a deadline: false, and nothing taken, once it has
  // passed.
  template <class Try>
  static bool WaitUntil(Try tryTake, Clock::time_point deadline) {
    const auto pause = [deadline](int tries) {
      const Clock::time_point now = Clock::now();
      if (now >= deadline) return true;
      if (tries <= SpinTries)
        std::this_thread::yield();
      else
        std::this_thread::sleep_for(std::min<Clock::duration>(SleepStep, deadline - now));
      return false;
    };
    return SpinWait(tryTake, pause, std::chrono::milliseconds(0), nullptr);
  }

 private:
  std::atomic<int32_t>* word_;
};
