#pragma once
// The effect plug-in contract. An effect library exports `GetInfo`, which
// returns one of two records told apart by their size word:
//  - EffectInfo (52): the message protocol, everything through one EffectProc;
//  - EffectExportInfo (88): the export protocol, three parameters described in
//    the record and the exports `Create`, `Destroy`, `Effect`, `EffectSt`.
// The host speaks the message protocol to both kinds (it emulates it for the
// export libraries). Blocks are interleaved stereo int32 frames.
//
// Records keep their designed field order and widths; references are at
// pointer width (the 32-bit sizes are 52 and 88).
#include <cstddef>
#include <cstdint>

#include "PluginEntry.h"

// Message procedure: handle is null for messages about the library as a whole.
// a and b carry pointers for some messages (GetProcess answer, Describe
// buffer, Create answer), hence intptr_t.
typedef intptr_t (*EffectProc)(void* handle, int32_t message, intptr_t a, intptr_t b);

// Processes `frames` interleaved stereo frames from src to dst; the host
// always passes the same block as dst and src.
typedef void (*EffectProcessFn)(void* handle, int32_t* dst, int32_t* src, int32_t frames);

// Export-protocol entries.
typedef void* (*EffectCreateFn)();
typedef void (*EffectDestroyFn)(void* handle);
// EffectSt: interleaved stereo; Effect: one channel (stride 1), never called
// by the host but required to be present.
typedef void (*EffectRunFn)(void* handle, int32_t* dst, int32_t* src, int32_t frames, int32_t p0, int32_t p1,
                            int32_t p2);

enum : int32_t {
  EffectInfoSize = 52,
  EffectExportInfoSize = 88,
  EffectExportParamCount = 3,
  EffectExportNameSize = 9,       // zero-padded, not always terminated
  EffectDescribeBufferSize = 64,  // the buffer message 37 writes into
};

enum : int32_t {
  EffectMsgInit = 1,
  EffectMsgGetProcess = 4,      // a = 0 -> EffectProcessFn
  EffectMsgCreate = 16,         // -> handle, 0 on failure
  EffectMsgDestroy = 17,        // handle
  EffectMsgGetParam = 32,       // a = index -> value
  EffectMsgSetParam = 33,       // a = index, b = value (clamped) -> 1
  EffectMsgGetBound = 34,       // a = index, b = EffectBound* -> bound
  EffectMsgGetParamName = 35,   // a = index -> const char*
  EffectMsgGetParamCount = 36,  // -> count
  EffectMsgDescribe = 37,       // a = index, b = 64-byte buffer -> 1 written, 0 host formats
};

enum : int32_t { EffectBoundMin = 0, EffectBoundMax = 1, EffectBoundDefault = 2 };

struct EffectInfo {
  int32_t size;       // 52
  int32_t reserved0;  // 0
  int32_t reserved1;  // 1
  const char* name;
  const char* author;
  const char* description;
  EffectProc proc;
  int32_t reserved[6];  // 0
};

struct EffectParamBounds {
  int32_t min;
  int32_t max;
  int32_t def;
};

struct EffectExportInfo {
  int32_t size;       // 88
  int32_t reserved0;  // 0
  int32_t reserved1;  // 1
  const char* name;
  const char* author;
  const char* description;
  EffectParamBounds params[EffectExportParamCount];
  char paramNames[EffectExportParamCount][EffectExportNameSize];
  char reserved2;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(EffectInfo) == 52);
static_assert(offsetof(EffectInfo, proc) == 24 && offsetof(EffectInfo, reserved) == 28);
static_assert(sizeof(EffectExportInfo) == 88);
static_assert(offsetof(EffectExportInfo, params) == 24);
static_assert(offsetof(EffectExportInfo, paramNames) == 60);
static_assert(offsetof(EffectExportInfo, reserved2) == 87);
#else
static_assert(sizeof(EffectInfo) == 72);
static_assert(offsetof(EffectInfo, name) == 16 && offsetof(EffectInfo, proc) == 40);
static_assert(offsetof(EffectInfo, reserved) == 48);
static_assert(sizeof(EffectExportInfo) == 104);
static_assert(offsetof(EffectExportInfo, params) == 40);
static_assert(offsetof(EffectExportInfo, paramNames) == 76);
static_assert(offsetof(EffectExportInfo, reserved2) == 103);
#endif

// Export-side declarations for a plug-in library.
#define TOLV_EFFECT_EXPORT extern "C" __attribute__((visibility("default")))
