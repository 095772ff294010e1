#pragma once
// The extra exports of the test loader plug-in (testloader.so), looked up by
// name by the tests.
#include <cstdint>

#include "LoaderInfo.h"

struct TestLoaderLogEntry {
  int32_t message;
  intptr_t a;
  intptr_t b;
};

struct TestLoaderConfig {
  int32_t version;          // what GetInfo reports (256)
  int32_t hasProc;          // 0: GetInfo reports a null procedure
  int32_t streaming;        // LoaderInfo.streaming
  int32_t formatId;         // answer to LoaderMsgGetFormat
  int32_t loadResult;       // answer to LoaderMsgLoad
  int32_t probeResult;      // answer to LoaderMsgProbeFile (fills formatId and title)
  int32_t recordOnLoad;     // 1: LoaderMsgLoad records the example song through the record device
  int32_t renderFrames;     // answer to LoaderMsgRender: 0 = all frames asked
  int32_t renderSleepUs;    // time spent inside LoaderMsgRender
  int32_t suspendInRender;  // 1: LoaderMsgRender calls SuspendChannels(1) on its device
};

// What the library does until it is configured: a converting loader that
// loads and probes nothing.
inline constexpr TestLoaderConfig TestLoaderDefaults = {
    .version = LoaderInfoVersion,
    .hasProc = 1,
    .streaming = 0,
    .formatId = 0x747374,
    .loadResult = 0,
    .probeResult = 0,
    .recordOnLoad = 0,
    .renderFrames = 0,
    .renderSleepUs = 0,
    .suspendInRender = 0,
};

// Device kinds for TestLoaderCallSlot.
enum : int32_t { TestDeviceLive = 0, TestDeviceRecord = 1 };

extern "C" {
typedef void (*TestLoaderConfigureFn)(const TestLoaderConfig* config);
typedef const TestLoaderLogEntry* (*TestLoaderLogFn)(int32_t* count);
typedef void (*TestLoaderClearFn)();
// The most threads that were inside the procedure at once.
typedef int32_t (*TestLoaderMaxInsideFn)();
// Calls slot `slot` of device through its table of operations, with the
// slot's own argument types taken from args (and amplify for slot 48).
// Integer results are returned sign-extended, object results as addresses.
typedef intptr_t (*TestLoaderCallSlotFn)(void* device, int32_t kind, int32_t slot, const intptr_t* args,
                                         double amplify);
}
