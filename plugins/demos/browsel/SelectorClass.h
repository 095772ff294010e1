#pragma once
// The selector class: its message procedure (class and instance messages)
// and the one probe timer of the library. Every live selector that has
// entries to probe is served by that timer in turn, 50 ms of probing per
// 100 ms tick in all; a selector that is destroyed leaves the walk, and the
// timer ends when no selector needs it.
#include <cstdint>

namespace selector {

constexpr int32_t ProbeIntervalMs = 100;
constexpr uint32_t ProbeBudgetMs = 50;

extern "C" intptr_t FileSelectorProc(void* instance, int32_t message, intptr_t a, intptr_t b);
extern "C" int32_t ProbeTimerProc(void* context);

// Makes sure the probe timer runs (a listing has entries to probe).
void StartProbe();
bool ProbeTimerRunning();
int32_t LiveSelectorCount();

}  // namespace selector
