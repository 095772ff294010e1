#pragma once
// The host services table: the one record through which a demo plug-in
// reaches the player. Every class receives its address at class start
// (GetCallBack or DemoMsgSetCallBack) and may keep it; plug-ins call the
// entries on the window thread from their message procedure or a timer
// callback.
//
// The table is 359 pointer-wide slots in a fixed order: separately built
// plug-ins reach an entry by its slot (CallBackSlot), so never insert,
// remove or reorder a member; the reserved runs stay zero. Number slots are
// widened to a slot. Arguments that may carry an address are pointers (or
// intptr_t), plain numbers are int32_t.
//
// Handles: SongRecord, CDemoInstance, SpriteArray, CArchiver and CCommandQueue
// pointers are handles the plug-in passes back to entries (or, for the
// command queue and the archiver binding, to the object's own slots);
// CDemoInstance handles are opaque tokens, never addresses to read. A
// handle of an instance that was removed answers 0 and reaches nothing.
#include <cstddef>
#include <cstdint>

#include "DemoInfo.h"

struct SongRecord;
class CDemoInstance;
class CCommandQueue;
class CArchiver;
struct SpriteArray;

extern "C" {
// A timer callback: runs on the window thread every interval with its
// context; answering 0 ends the timer.
typedef int32_t (*DemoTimerProc)(void* context);
}

struct CallBackTable {
  // --- values and text (slots 0 ... 11) ---
  int32_t* mixGain;    // 65536 / the mixer's amplification
  double* mixAmplify;  // the mixer's amplification
  uint8_t* palette;    // 256 x {blue, green, red, 0}; write entries, then SetScreenPalette
  void (*SetScreenPalette)(uint8_t* palette);
  // Font 1 8 x 8, 2 8 x 16, 3 6 x 8 (sprite fonts in their own colours),
  // 4 the 4 x 7 and any other the 6 x 6 Shift-JIS font (palette index 26).
  int32_t (*PutText)(int32_t x, int32_t y, const char* text, int32_t font);
  // Font 1 5 x 10, 2 4 x 7, 3 3 x 6, 4 6 x 6, any other 6 x 12.
  int32_t (*PutKanjiText)(int32_t x, int32_t y, const char* text, int32_t colour, int32_t font);
  FrameStats* frameStats;  // null until the demo manager is attached to the player
  intptr_t hostVersion;    // 0xAA00
  char* tempDir;           // the temporary folder, ending in '/'
  int32_t* outputRate;     // 44100
  int32_t* screenPitch;    // bytes from one frame row to the next in memory
  int32_t* screenLines;    // rows of the frame
  void* reserved12[62];

  // --- text at pixel addresses (slots 74 ... 76) ---
  int32_t (*PutTextTo)(uint8_t* dst, const char* text, int32_t font);
  int32_t (*PutKanjiTextTo)(uint8_t* dst, const char* text, int32_t colour, int32_t font);
  int32_t (*PutKanjiTabText)(int32_t x, int32_t y, const char* text, int32_t colour, int32_t font);
  void* reserved77[63];

  // --- player (slots 140 ... 152; nothing happens and 0 or null while no
  // player is attached, but PlayFile answers 1) ---
  // Plays a file ("\n" archive "\n" member names an archive member); -> 0,
  // or 1 when it does not play: it does not load (the song that plays then
  // plays on), or no player is attached. A null path plays nothing: 0.
  int32_t (*PlayFile)(const char* path, int32_t formatId);
  void (*StopPlay)(int32_t mode);  // 0 close the output, 1 halt, 9 stop the song, 10 fade out
  void (*PauseToggle)(void);
  SongRecord* (*GetSong)(void);
  // The last rendered chunk's 16-bit stereo frames while playing, else null.
  const int16_t* (*GetPlayingBlock)(void);
  int32_t (*GetBlockLength)(void);
  int32_t (*GetPlayerFlags)(void);  // 0x10: line-in capture on
  int32_t (*GetRenderTime)(void);
  int32_t (*ReadScope)(int16_t* dst, int32_t count, int32_t step, int32_t channel);
  // Index 0 ... 63: value stored and 1; else 0, value untouched.
  int32_t (*GetOption)(int32_t index, int32_t* value);
  int32_t (*SetOption)(int32_t index, int32_t value);
  // 8 next, 16 clear, 20 add (0 when refused: a name over 255 bytes, a
  // full list), 32 load (flag non-zero appends), 33 save (1 written, 0 not;
  // flag non-zero: path is a name the caller chose itself, not the user,
  // and a symbolic link under it is not followed: the save is refused).
  int32_t (*PlayListCommand)(int32_t command, const char* path, int32_t flag);
  void (*RefreshLoader)(void);
  void* reserved153[57];

  // --- instances, timers and archives (slots 210 ... 225) ---
  // Exact name, or '@' and a name prefix; null when none.
  CDemoInstance* (*FindDemo)(const char* name, int32_t reserved);
  void* (*FindDemoHandle)(const char* name, int32_t reserved);  // the class's own handle
  void* (*GetMainWindow)(void);                                 // an opaque window handle
  intptr_t (*SendDemoMessage)(CDemoInstance* instance, int32_t message, intptr_t a, intptr_t b);
  CArchiver* (*GetArchiver)(int32_t kind);  // 1 lha, 2 zip, 3 rar, 4 cab
  // memberPath "\n" archive "\n" member -> out (1024 bytes) or null.
  const char* (*ExtractArchiveMember)(const char* memberPath, char* out);
  const char* (*ExtractArchive)(char* path);
  int32_t (*StartTimer)(DemoTimerProc callback, int32_t milliseconds, void* context);
  int32_t (*StopTimer)(DemoTimerProc callback);
  int32_t (*LoadGuestDemo)(const char* path);
  CDemoInstance* (*GetDemo)(int32_t index);
  int32_t (*PutDemo)(int32_t slot, int32_t x, int32_t y);  // -> list index or -1
  int32_t (*RemoveDemo)(int32_t index);                    // -1 removes all; -> 1
  // Opened before the next frame (".skin" as a skin); paths of 260 bytes
  // or more are refused (0).
  int32_t (*DeferOpenFile)(const char* path);
  CCommandQueue* (*GetCommandQueue)(void);
  intptr_t one;  // 1
  void* reserved226[58];

  // --- palette and sprites (slots 284 ... 295) ---
  int32_t (*AllocPalette)(int32_t count);  // -> 256 - count for 1 ... 255, else -1
  void (*FreePalette)(int32_t first);
  int32_t (*LoadBmpPalette)(const char* path, uint8_t* dst, int32_t pixelOffset, int32_t count);
  SpriteArray* (*NewSprites)(int32_t count);
  void (*DeleteSprites)(SpriteArray* sprites);
  void (*DrawSprite)(SpriteArray* sprites, int32_t index, int32_t x, int32_t y);
  void (*DrawSpriteTo)(SpriteArray* sprites, int32_t index, uint8_t* dst);
  int32_t (*LoadSpriteSheet)(const char* path, int32_t paletteOffset);
  // rect {x0, y0, x1, y1}, x1 and y1 exclusive.
  int32_t (*CutSprite)(SpriteArray* sprites, int32_t index, int32_t* rect, int32_t paletteOffset);
  int32_t (*BuildSpriteTable)(SpriteArray* sprites, int32_t* rows);
  void (*DrawSpriteLeftClip)(SpriteArray* sprites, int32_t index, int32_t x, int32_t y, int32_t limit,
                             int32_t maxRows);
  void (*DrawSpriteWindow)(SpriteArray* sprites, int32_t index, int32_t x, int32_t y, int32_t left,
                           int32_t firstRow, int32_t right, int32_t lastRow);
  void* reserved296[62];

  // --- voice renderers (slot 358) ---
  int32_t (*ReplaceAttachment)(int32_t slot, const char* path);  // -1 without such a slot
};

// Slot numbers (designed offset / 4), for callers that go through the
// table by index.
enum CallBackSlot : int32_t {
  CbSlotMixGain = 0,
  CbSlotMixAmplify,
  CbSlotPalette,
  CbSlotSetScreenPalette,
  CbSlotPutText,
  CbSlotPutKanjiText,
  CbSlotFrameStats,
  CbSlotHostVersion,
  CbSlotTempDir,
  CbSlotOutputRate,
  CbSlotScreenPitch,
  CbSlotScreenLines,
  CbSlotPutTextTo = 74,
  CbSlotPutKanjiTextTo,
  CbSlotPutKanjiTabText,
  CbSlotPlayFile = 140,
  CbSlotStopPlay,
  CbSlotPauseToggle,
  CbSlotGetSong,
  CbSlotGetPlayingBlock,
  CbSlotGetBlockLength,
  CbSlotGetPlayerFlags,
  CbSlotGetRenderTime,
  CbSlotReadScope,
  CbSlotGetOption,
  CbSlotSetOption,
  CbSlotPlayListCommand,
  CbSlotRefreshLoader,
  CbSlotFindDemo = 210,
  CbSlotFindDemoHandle,
  CbSlotGetMainWindow,
  CbSlotSendDemoMessage,
  CbSlotGetArchiver,
  CbSlotExtractArchiveMember,
  CbSlotExtractArchive,
  CbSlotStartTimer,
  CbSlotStopTimer,
  CbSlotLoadGuestDemo,
  CbSlotGetDemo,
  CbSlotPutDemo,
  CbSlotRemoveDemo,
  CbSlotDeferOpenFile,
  CbSlotGetCommandQueue,
  CbSlotOne,
  CbSlotAllocPalette = 284,
  CbSlotFreePalette,
  CbSlotLoadBmpPalette,
  CbSlotNewSprites,
  CbSlotDeleteSprites,
  CbSlotDrawSprite,
  CbSlotDrawSpriteTo,
  CbSlotLoadSpriteSheet,
  CbSlotCutSprite,
  CbSlotBuildSpriteTable,
  CbSlotDrawSpriteLeftClip,
  CbSlotDrawSpriteWindow,
  CbSlotReplaceAttachment = 358,
  CallBackSlotCount = 359,
};

constexpr intptr_t CallBackHostVersion = 0xAA00;
// DeferOpenFile's limit: paths of this many bytes or more are refused.
constexpr int32_t DeferOpenPathMax = 260;

#define TOLV_CALLBACK_AT(field, slot) static_assert(offsetof(CallBackTable, field) == (slot) * sizeof(void*))
TOLV_CALLBACK_AT(mixGain, CbSlotMixGain);
TOLV_CALLBACK_AT(screenLines, CbSlotScreenLines);
TOLV_CALLBACK_AT(reserved12, 12);
TOLV_CALLBACK_AT(PutTextTo, CbSlotPutTextTo);
TOLV_CALLBACK_AT(PutKanjiTabText, CbSlotPutKanjiTabText);
TOLV_CALLBACK_AT(reserved77, 77);
TOLV_CALLBACK_AT(PlayFile, CbSlotPlayFile);
TOLV_CALLBACK_AT(RefreshLoader, CbSlotRefreshLoader);
TOLV_CALLBACK_AT(reserved153, 153);
TOLV_CALLBACK_AT(FindDemo, CbSlotFindDemo);
TOLV_CALLBACK_AT(GetCommandQueue, CbSlotGetCommandQueue);
TOLV_CALLBACK_AT(one, CbSlotOne);
TOLV_CALLBACK_AT(reserved226, 226);
TOLV_CALLBACK_AT(AllocPalette, CbSlotAllocPalette);
TOLV_CALLBACK_AT(DrawSpriteWindow, CbSlotDrawSpriteWindow);
TOLV_CALLBACK_AT(reserved296, 296);
TOLV_CALLBACK_AT(ReplaceAttachment, CbSlotReplaceAttachment);
#undef TOLV_CALLBACK_AT
static_assert(sizeof(CallBackTable) == CallBackSlotCount * sizeof(void*));
