#pragma once
// One loaded effect library of either protocol, as plug-ins read it.
// Embedded in the song record (the master effect) and held in its array of
// 32, so the layout is fixed (820 bytes on 32-bit); the two operations keep
// their slot order. The table is a plain pointer rather than C++ virtuals:
// the song record holds its master effect by value.
#include <cstddef>
#include <cstdint>

#include "EffectInfo.h"
#include "PluginEntry.h"

struct EffectPluginRecord;
struct EffectSlotUsers;   // the program's list of slots bound to the plug-in, opaque here
class IDynamicLibraries;  // the program's library layer, opaque here

// A plug-in that reports more parameters is held to this many, so that a
// hostile count cannot stall binding or overrun a description.
constexpr int32_t EffectMaxParams = 16;

// The plug-in's operations, in this order (EffectSlotCalls.h).
struct EffectPluginOperations {
  // which: EffectBoundMin, EffectBoundMax or EffectBoundDefault.
  int32_t (*getParamBound)(EffectPluginRecord* plugin, int32_t index, int32_t which);
  const char* (*getParamName)(EffectPluginRecord* plugin, int32_t index);
};

struct EffectPluginRecord {
  const EffectPluginOperations* operations = nullptr;
  int32_t loaded = 0;
  char displayName[128];
  char fileName[260];  // base name
  void* module = nullptr;
  EffectInfo info;
  EffectExportInfo exportInfo;  // size word 0 for message libraries
  PluginGetInfoFn getInfo = nullptr;
  EffectRunFn effect = nullptr;
  EffectRunFn effectSt = nullptr;
  EffectCreateFn create = nullptr;
  EffectDestroyFn destroy = nullptr;
  EffectProcessFn process = nullptr;
  EffectSlotUsers* users = nullptr;  // slots bound to this plug-in
  // What module is open through: the cache, or the system's libraries for
  // an export library.
  IDynamicLibraries* libraries = nullptr;
  // The export record's parameter names, always terminated.
  char exportParamNames[EffectExportParamCount][EffectExportNameSize + 1];
  char reserved[256 - 2 * 4 - EffectExportParamCount * (EffectExportNameSize + 1)];
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(EffectPluginRecord) == 820);
#else
static_assert(sizeof(EffectPluginRecord) == 896);
#endif
