#pragma once
// Monotonic time in milliseconds and the sleeps the player's polling waits
// use.
#include <atomic>
#include <cstdint>

namespace Clock {

// Milliseconds on a monotonic clock with an arbitrary origin.
int64_t NowMs();
// Microseconds on the same clock.
int64_t NowUs();
// CPU time (user and system) the calling thread used, in microseconds.
int64_t ThreadCpuUs();
// The same milliseconds, wrapping at 32 bits, for frame counters that keep 32-bit ticks.
uint32_t TickCount();
// Sleeps ms milliseconds; 0 or less yields the rest of the time slice.
void SleepMs(int ms);
// Sleeps up to ms milliseconds, waking early once flag is non-zero; true
// when it woke because of the flag.
bool SleepUnless(int ms, const std::atomic<int32_t>& flag);

}  // namespace Clock
