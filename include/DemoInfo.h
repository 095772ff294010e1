#pragma once
// The demo plug-in contract: the class record a demo library returns from
// its export GetInfo (DemoInfo, or the older OldDemoInfo), the message
// procedure with every message number, the draw record and the small
// records several plug-ins share.
//
// A demo library has two levels. The class level is the library (or one
// chained record of it), started when a slot of the player's demo manager
// takes it and ended when the slot is emptied; its messages carry the
// instance argument 0. The instance level is one placed copy: the class
// creates a handle for it, and every later message carries that handle.
// A plug-in answers 0 to every message it does not handle.
//
// The records keep their designed field order and 32-bit integer widths;
// references are pointer wide, so the native sizes are larger than the
// designed ones while the size word still says 120 (or 84).
#include <cstddef>
#include <cstdint>

#include "PluginEntry.h"

struct CallBackTable;

// Exports are plain C symbols with default visibility; everything else in a
// plug-in stays hidden.
#define TOLV_DEMO_EXPORT extern "C" __attribute__((visibility("default")))

// The message procedure of a class. Packed pairs (x | y << 16) stay 32-bit
// values in a and b; a, b and the result are pointer wide because they may
// carry addresses.
extern "C" {
typedef intptr_t (*DemoMessageProc)(void* instance, int32_t message, intptr_t a, intptr_t b);
}

// Demo messages (the Windows numbers of WinNumbers.h are used for destroy,
// move, size, keys and mouse). C = class level (instance 0), I = instance.
enum DemoMessage : int32_t {
  DemoMsgStaticCreate = 0x10000001,   // C; a: the skin line's argument text or null -> 0 refuses
  DemoMsgStaticDestroy = 0x10000002,  // C; also sent after a refusal, before any start
  DemoMsgSetCallBack = 0x10000003,    // C; a: CallBackTable*
  DemoMsgGetName = 0x10000008,        // C and I; a: char buffer, b: 16 (copy at most 16 bytes)
  DemoMsgCreate = 0x10000110,         // C; a: create argument (null from the player) -> handle, 0 fails
  DemoMsgDestroy = 0x10000111,        // I
  DemoMsgDraw = 0x10000114,           // I; a: DemoSurface*
  DemoMsgActivate = 0x10000115,       // I; a: 1 activate, 0 deactivate -> 0 accepts, non-zero refuses
  DemoMsgMouseMove = 0x10000116,      // I; a: mouse key state, b: screen x | y << 16
  DemoMsgSetParam = 0x10000200,       // I; a: parameter 0 ... 2, b: value
  DemoMsgLoadTexture = 0x10000201,    // I; a: texture file path
  DemoMsgStatusMessage = 0x10000300,  // I; a: Shift-JIS text, b: StatusMessageStyle* or null
  DemoMsgTick = 0x10000400,           // I; every 40 ms
  DemoMsgInserted = 0x10000410,       // I; a: the instance's own list index
  DemoMsgSetButtonKind = 0x10000510,  // I; a: button kind (built-in button)
  DemoMsgSetNotify = 0x10000511,      // I; a: message sent on click, b: list index of the receiver
  DemoMsgShow = 0x20000000,           // I; a: 1 show, 0 hide
  DemoMsgUser = 0x20000100,           // I; this and above: class-private
};

// Bytes the answer to DemoMsgGetName may fill (the receiver's buffer is
// one byte longer and ends with 0).
constexpr int32_t DemoNameSize = 16;

// The designed sizes the record's size word holds.
constexpr int32_t DemoInfoSize = 120;
constexpr int32_t OldDemoInfoSize = 84;

// flags of DemoInfo.
enum DemoInfoFlag : uint32_t {
  // Bit k (k = 0 ... 4) asks the player to compare recordSizes[k] with its
  // own size of SongRecord, ChannelRecord, VoiceRecord, InstrumentRecord, SampleRecord.
  DemoFlagCheckSong = 0x001,
  DemoFlagCheckChannel = 0x002,
  DemoFlagCheckVoice = 0x004,
  DemoFlagCheckInstrument = 0x008,
  DemoFlagCheckSample = 0x010,
  DemoFlagCheckAll = 0x01F,
  // A guest of this class goes to the last list place (under everything).
  DemoFlagGuestAtEnd = 0x200,
};

// Range and default of one instance parameter.
struct DemoParam {
  int32_t min;
  int32_t max;
  int32_t def;
};

// Returned by GetInfo; the player copies it and never writes the library's
// copy. Texts and procedures stay owned by the library while it is loaded.
struct DemoInfo {
  int32_t size;            // DemoInfoSize; OldDemoInfoSize marks OldDemoInfo
  int32_t recordSizes[5];  // sizeof SongRecord, ChannelRecord, VoiceRecord, InstrumentRecord, SampleRecord
                           // when flags ask
  uint32_t flags;          // DemoInfoFlag bits, other bits 0
  int32_t kind;            // class code of the plug-in's choosing; copied, not read
  const char* title;       // Shift-JIS display title
  const char* author;
  const char* description;  // may be empty
  int32_t width;            // initial size of a new instance; -1 when none
  int32_t height;
  DemoParam params[3];
  DemoMessageProc messageProc;  // used when the library exports no MessageProc
  const DemoInfo* next;         // the next class record of the same library, or null
  int32_t reserved[6];          // 0
};

// The older record: no record sizes, no message procedure, no chain; such a
// class works through the exported entries.
struct OldDemoInfo {
  int32_t size;  // OldDemoInfoSize
  uint32_t flags;
  int32_t kind;
  const char* title;
  const char* author;
  const char* description;
  int32_t width;
  int32_t height;
  DemoParam params[3];
  int32_t ignored[4];
};

// The draw record of DemoMsgDraw (a). Pixel (x, y) of the frame is the byte
// at pixels + rows[y] + x; rows is valid for y = -1024 ... 1023 and rows[1]
// is the signed step from one row to the next. Only rows 0 ... height - 1
// and columns 0 ... width - 1 of the display lie inside the frame.
struct DemoSurface {
  int32_t reserved;  // 0
  uint8_t* pixels;
  int32_t* rows;
};

// b of DemoMsgStatusMessage; a null pointer means colour 27, now, 4000 ms.
struct StatusMessageStyle {
  int32_t reserved;
  int32_t colour;     // palette index
  int32_t startTick;  // -1 = now
  int32_t duration;   // milliseconds
};

// The demo manager's frame counters (CallBackTable::frameStats).
struct FrameStats {
  int32_t framesPerSecond;
  int32_t frameCount;
  int32_t frameCountAtUpdate;  // frame count at the last per-second update
  int32_t reserved;
  int32_t tick;          // GetTickCount of this frame
  int32_t updateTick;    // tick of the last per-second update
  int32_t previousTick;  // tick of the previous frame
};

// Export names, looked up in this order when a library loads, and their
// forms. GetInfo is required; a class needs a message procedure or a Draw
// export (Draw is looked up, never called).
#define DEMO_EXPORT_GETINFO "GetInfo"
#define DEMO_EXPORT_STATICCREATE "StaticCreate"
#define DEMO_EXPORT_GETCALLBACK "GetCallBack"
#define DEMO_EXPORT_MESSAGEPROC "MessageProc"
#define DEMO_EXPORT_CREATE "Create"
#define DEMO_EXPORT_DRAW "Draw"
#define DEMO_EXPORT_DESTROY "Destroy"
#define DEMO_EXPORT_STATICDESTROY "StaticDestroy"

extern "C" {
typedef int32_t (*DemoStaticCreateFn)(void);                  // 0 refuses; replaces DemoMsgStaticCreate
typedef void (*DemoGetCallBackFn)(CallBackTable* table);      // replaces DemoMsgSetCallBack
typedef void* (*DemoCreateFn)(void* argument, int32_t zero);  // replaces DemoMsgCreate
typedef void (*DemoDrawFn)(void);                             // never called
typedef void (*DemoDestroyFn)(void* instance);                // replaces DemoMsgDestroy
typedef void (*DemoStaticDestroyFn)(void);                    // replaces DemoMsgStaticDestroy
}

static_assert(sizeof(DemoParam) == 12);
static_assert(sizeof(StatusMessageStyle) == 16);
static_assert(sizeof(FrameStats) == 28);
static_assert(offsetof(FrameStats, tick) == 16 && offsetof(FrameStats, previousTick) == 24);
static_assert(offsetof(DemoInfo, recordSizes) == 4 && offsetof(DemoInfo, flags) == 24 &&
              offsetof(DemoInfo, kind) == 28 && offsetof(DemoInfo, title) == 32);
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(DemoInfo) == 120);
static_assert(offsetof(DemoInfo, width) == 44 && offsetof(DemoInfo, params) == 52 &&
              offsetof(DemoInfo, messageProc) == 88 && offsetof(DemoInfo, next) == 92 &&
              offsetof(DemoInfo, reserved) == 96);
static_assert(sizeof(OldDemoInfo) == 84);
static_assert(offsetof(OldDemoInfo, title) == 12 && offsetof(OldDemoInfo, width) == 24 &&
              offsetof(OldDemoInfo, params) == 32 && offsetof(OldDemoInfo, ignored) == 68);
static_assert(sizeof(DemoSurface) == 12);
#else
static_assert(sizeof(DemoInfo) == 144);
static_assert(offsetof(DemoInfo, author) == 40 && offsetof(DemoInfo, description) == 48 &&
              offsetof(DemoInfo, width) == 56 && offsetof(DemoInfo, params) == 64 &&
              offsetof(DemoInfo, messageProc) == 104 && offsetof(DemoInfo, next) == 112 &&
              offsetof(DemoInfo, reserved) == 120);
static_assert(sizeof(OldDemoInfo) == 104);
static_assert(offsetof(OldDemoInfo, title) == 16 && offsetof(OldDemoInfo, width) == 40 &&
              offsetof(OldDemoInfo, params) == 48 && offsetof(OldDemoInfo, ignored) == 84);
static_assert(sizeof(DemoSurface) == 24);
static_assert(offsetof(DemoSurface, pixels) == 8 && offsetof(DemoSurface, rows) == 16);
#endif
