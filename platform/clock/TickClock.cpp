/*
 * Serves the exported GetTickCount from an atomically swappable function pointer, or from
 * steady-clock milliseconds truncated to 32 bits when none is set.
 */
#include "platform/clock/TickClock.h"

#include <atomic>
#include <chrono>

#include "HostExports.h"

namespace {
std::atomic<TickSource> Source{nullptr};

uint32_t MonotonicTicks() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

uint32_t HostTickCount() {
  // Loaded once, so a concurrent SetTickSource cannot change the pointer between the null check
  // and the call.
  const TickSource source = Source.load();
  return source ? source() : MonotonicTicks();
}

void SetTickSource(TickSource source) { Source.store(source); }

// Exported by every host program (cmake/host-exports.list).
extern "C" __attribute__((visibility("default"))) uint32_t GetTickCount(void) { return HostTickCount(); }
