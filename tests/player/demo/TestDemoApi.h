#pragma once
// The test demo libraries and the tests that load them share one log in a
// library of its own (libtestdemolog.so), which the test programs link and
// so keeps loaded while fixture libraries come and go: every call a
// fixture receives is recorded there, and the tests put there what a
// fixture should answer and do (calls into the host services included).
#include <cstdint>

#include "DemoInfo.h"

// Pseudo message numbers for the exported entries and timer callbacks.
enum TestDemoCall : int32_t {
  TestCallGetInfo = -1,
  TestCallStaticCreate = -2,
  TestCallGetCallBack = -3,
  TestCallCreate = -4,
  TestCallDestroy = -5,
  TestCallStaticDestroy = -6,
  TestCallTimer = -7,
  TestCallWrongProc = -8,  // the record's procedure where the export should be used
  TestCallKeyState = -9,   // GetKeyState (a) gave b
};

// What a fixture does when it receives a message.
enum TestDemoActionKind : int32_t {
  ActAnswer = 1,   // answer arg1
  ActRemoveSelf,   // RemoveDemo (its own list index)
  ActRemoveIndex,  // RemoveDemo (arg1)
  ActRemoveNamed,  // RemoveDemo (the index of instance `text`)
  ActLoadGuest,    // LoadGuestDemo (text)
  ActPutDemo,      // PutDemo (arg1, arg2, arg3)
  ActStartTimer,   // StartTimer (the fixture's callback, arg1 ms, the instance)
  ActStopTimer,    // StopTimer (the fixture's callback)
  ActSendNamed,    // SendDemoMessage (FindDemo (text), arg1, arg2, arg3)
  ActReadKey,      // GetKeyState (arg1) into the log
  ActSendStale,    // SendDemoMessage to the handle kept by ActKeepHandle
  ActKeepHandle,   // keeps FindDemo (text)
  ActFileHere,     // 1 when a file named text can be read in the working directory
  ActRemoveAll,    // RemoveDemo (-1)
  ActOwnPalette,   // SetScreenPalette (a palette in the fixture's own data: entry byte i = arg1 + i)
};

constexpr int32_t TestDemoMaxEvents = 8192;
constexpr int32_t TestDemoMaxActions = 32;

struct TestDemoEvent {
  char source[16];   // the fixture's name
  int32_t message;   // a demo message or a TestDemoCall
  int32_t instance;  // the fixture's own instance number, 0 at class level
  intptr_t a, b;
};

struct TestDemoAction {
  int32_t used;
  int32_t trigger;   // the message (or TestDemoCall) that sets it off
  char source[16];   // only this fixture ("" any)
  int32_t instance;  // only this instance number (0 any)
  int32_t kind;
  intptr_t arg1, arg2, arg3;
  char text[64];
  int32_t times;  // how often it may still fire (-1 always)
};

// Applied by a fixture's GetInfo to its record before returning it.
struct TestDemoRecordOverride {
  int32_t used;
  char source[16];
  int32_t size;  // 0: keep
  uint32_t flags;
  int32_t recordSize2;  // recordSizes[2]
  int32_t width, height;
  DemoParam params[3];
  char className[20];     // "" keeps the fixture's own
  char instanceName[20];  // "" keeps the fixture's own (followed by the instance number)
};

struct TestDemoLog {
  int32_t count;
  TestDemoEvent events[TestDemoMaxEvents];
  TestDemoAction actions[TestDemoMaxActions];
  TestDemoRecordOverride record;
  int32_t colour;         // the colour instances fill their rectangle with (0: the fixture's own)
  char argument[64];      // the text of the last class start's argument
  int32_t argumentGiven;  // 1 when it was not null
};

extern "C" {
__attribute__((visibility("default"))) TestDemoLog* TestDemoSharedLog();
__attribute__((visibility("default"))) void TestDemoRecord(const char* source, int32_t message,
                                                           int32_t instance, intptr_t a, intptr_t b);
// Every fixture also exports TestDemoGetLog, the same log.
typedef TestDemoLog* (*TestDemoGetLogFn)(void);
}
