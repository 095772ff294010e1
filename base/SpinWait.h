#pragma once
// Waiting for a word another thread holds for a moment: an atomic 32-bit
// word that is 0 while free and 1 while one thread holds it (a render step,
// a song reset, a control call). It is taken by compare-exchange, so two
// threads never both hold it, and released by storing 0.
//
// The waiting rule, one for every waiter: try, and between tries pause the
// way the waiter chooses (yields, sleeps, a deadline, a flag that calls the
// wait off). Only the pause gives up: a waiter whose holder may be using
// memory that it is about to change or free keeps waiting, and past its
// bound says so once on standard error.
//
// Inline, so plug-ins that link none of base can use it too.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>

// One try, never waiting: true when this call took the word.
inline bool TryTakeWord(std::atomic<int32_t>& word) {
  int32_t expected = 0;
  return word.compare_exchange_strong(expected, 1);
}

// Calls tryOnce until it answers true; after the n-th failed try (n from 1)
// calls pause(n), which waits and answers true to give up. Once the wait
// has run longer than reportAfter (zero: no report) it names what (null: no
// report) once on standard error. True when tryOnce succeeded, false when
// the pause gave up.
template <class Try, class Pause>
bool SpinWait(Try tryOnce, Pause pause, std::chrono::milliseconds reportAfter, const char* what) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  bool reported = !what || reportAfter.count() <= 0;
  for (int tries = 1; !tryOnce(); ++tries) {
    if (!reported) {
      const Clock::duration waited = Clock::now() - start;
      if (waited > reportAfter) {
        reported = true;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
        std::fprintf(stderr, "tolv: %s: still waiting after %lld ms\n", what, static_cast<long long>(ms));
      }
    }
    if (pause(tries)) return false;
  }
  return true;
}
