#pragma once
// GetInfo, the one export every plug-in library has, whatever its kind (a
// loader, a demo, an effect, a voice renderer), and the one type it has in
// every library. A host may be handed a library of another kind under its
// name (a file renamed, a name given to the wrong kind): it calls that
// library's GetInfo the same way, correctly typed, and refuses the library
// by the record's first word, which it reads before anything else (a
// loader's version 256, a demo's size 120 or 84, an effect's 52 or 88, a
// voice renderer's 96).
//
// Every host passes 0. A voice renderer reads it as its designed argument;
// the other kinds' records take none and ignore it (the C calling
// convention makes the extra argument harmless to a library built for
// none). The declaration below makes a definition of another type a
// compile error.
#include <cstdint>

#define TOLV_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
typedef const void* (*PluginGetInfoFn)(int32_t zero);
}

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t zero);

// The first 32-bit word of a record a GetInfo returned (its version or
// size), or -1 for none.
inline int32_t PluginRecordWord(const void* record) {
  return record ? *static_cast<const int32_t*>(record) : -1;
}
