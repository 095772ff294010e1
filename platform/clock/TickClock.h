#pragma once
// The millisecond tick count behind the exported GetTickCount
// (HostExports.h) and the demo manager's frame counters: a monotonic clock,
// or a source of the caller's own (tests step it by hand).
#include <cstdint>

using TickSource = uint32_t (*)();

// Milliseconds, wrapping at 32 bits.
uint32_t HostTickCount();
// null: the monotonic clock again.
void SetTickSource(TickSource source);
