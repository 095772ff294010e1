#pragma once
// One effect instance bound to a channel's effect slot or to a song's master
// slot, as plug-ins read it. Embedded in the song record and held by the
// channel records; demo plug-ins read the bound flag and the plug-in and
// call DescribeParams through the operation table, so the layout and the
// order of the four operations are fixed (32 bytes on the 32-bit design).
// The table is a plain pointer rather than C++ virtuals: the song record
// holds its master slot by value.
#include <cstddef>
#include <cstdint>

struct EffectPluginRecord;
struct EffectSlotRecord;

// DescribeParams writes at most this many bytes, terminator included.
constexpr int32_t EffectDescribeTextSize = 256;

// The slot's operations, in this order (EffectSlotCalls.h).
struct EffectSlotOperations {
  intptr_t (*setParam)(EffectSlotRecord* slot, int32_t index, int32_t value);
  int32_t (*getParamSpan)(EffectSlotRecord* slot, int32_t index);
  // text must hold EffectDescribeTextSize bytes; "NOTHING" when unbound.
  void (*describeParams)(EffectSlotRecord* slot, char* text);
  intptr_t (*message)(EffectSlotRecord* slot, int32_t message, intptr_t a, intptr_t b);
};

struct EffectSlotRecord {
  const EffectSlotOperations* operations = nullptr;
  int32_t bound = 0;
  int32_t tag = 0;  // given at binding: plug-in index, -1 or rate / 8
  EffectPluginRecord* plugin = nullptr;
  void* handle = nullptr;         // the plug-in's instance
  int32_t values[3] = {0, 0, 0};  // parameter values kept for export-protocol instances
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(EffectSlotRecord) == 32);
#else
static_assert(sizeof(EffectSlotRecord) == 48);
#endif
