// The demo plug-in records as designed for a 32-bit target: DemoInfo 120,
// OldDemoInfo 84, DemoSurface 12, StatusMessageStyle 16, FrameStats 28,
// SCROLLINFO 28 and the host services table of 1436 bytes, every entry at
// its designed offset.
#include <cstddef>

#include "DemoPluginApi.h"

// Every offset below assumes four-byte pointers, so a 64-bit build gets this plain reason for
// failing next to the offset mismatches.
static_assert(sizeof(void*) == 4, "compiled for a 32-bit target");

// Between the checked offsets, recordSizes spans bytes 4 to 23, params spans 36 bytes (52 to 87),
// and reserved fills the last 24 bytes (96 to 119).
static_assert(sizeof(DemoInfo) == 120);
static_assert(offsetof(DemoInfo, size) == 0 && offsetof(DemoInfo, recordSizes) == 4 &&
              offsetof(DemoInfo, flags) == 24 && offsetof(DemoInfo, kind) == 28 &&
              offsetof(DemoInfo, title) == 32 && offsetof(DemoInfo, author) == 36 &&
              offsetof(DemoInfo, description) == 40 && offsetof(DemoInfo, width) == 44 &&
              offsetof(DemoInfo, height) == 48 && offsetof(DemoInfo, params) == 52 &&
              offsetof(DemoInfo, messageProc) == 88 && offsetof(DemoInfo, next) == 92 &&
              offsetof(DemoInfo, reserved) == 96);

// The older record starts flags at 4 rather than 24, so title through params sit 20 bytes lower
// than in DemoInfo (title 12 against 32). Its params span keeps the same 36 bytes (32 to 67), and
// ignored fills the last 16.
static_assert(sizeof(OldDemoInfo) == 84);
static_assert(offsetof(OldDemoInfo, flags) == 4 && offsetof(OldDemoInfo, kind) == 8 &&
              offsetof(OldDemoInfo, title) == 12 && offsetof(OldDemoInfo, author) == 16 &&
              offsetof(OldDemoInfo, description) == 20 && offsetof(OldDemoInfo, width) == 24 &&
              offsetof(OldDemoInfo, height) == 28 && offsetof(OldDemoInfo, params) == 32 &&
              offsetof(OldDemoInfo, ignored) == 68);

// Three four-byte words; only the second and third are named here.
static_assert(sizeof(DemoSurface) == 12);
static_assert(offsetof(DemoSurface, pixels) == 4 && offsetof(DemoSurface, rows) == 8);
// duration is the last of the record's four words.
static_assert(sizeof(StatusMessageStyle) == 16 && offsetof(StatusMessageStyle, duration) == 12);
static_assert(sizeof(FrameStats) == 28);
// Only the sizes of these two records are pinned; their fields are not checked.
static_assert(sizeof(SCROLLINFO) == 28);

// Message and result words of the message procedure are 32 bits wide.
static_assert(sizeof(intptr_t) == 4);

// 1436 bytes is 359 four-byte slots. Each reserved entry's number equals its offset divided by
// four; for example reserved77 sits at 308 = 77 × 4. ReplaceAttachment at 1432 is the final slot,
// 358.
static_assert(sizeof(CallBackTable) == 1436);
// The first twelve slots (offsets 0 to 44) are contiguous, with data words and functions
// interleaved.
static_assert(offsetof(CallBackTable, mixGain) == 0 && offsetof(CallBackTable, mixAmplify) == 4 &&
              offsetof(CallBackTable, palette) == 8 && offsetof(CallBackTable, SetScreenPalette) == 12 &&
              offsetof(CallBackTable, PutText) == 16 && offsetof(CallBackTable, PutKanjiText) == 20 &&
              offsetof(CallBackTable, frameStats) == 24 && offsetof(CallBackTable, hostVersion) == 28 &&
              offsetof(CallBackTable, tempDir) == 32 && offsetof(CallBackTable, outputRate) == 36 &&
              offsetof(CallBackTable, screenPitch) == 40 && offsetof(CallBackTable, screenLines) == 44);
// reserved12 fills bytes 48 to 295, 62 slots. reserved77 fills 308 to 559, 63 slots, up to
// PlayFile.
static_assert(offsetof(CallBackTable, reserved12) == 48 && offsetof(CallBackTable, PutTextTo) == 296 &&
              offsetof(CallBackTable, PutKanjiTextTo) == 300 &&
              offsetof(CallBackTable, PutKanjiTabText) == 304 && offsetof(CallBackTable, reserved77) == 308);
// Slots 140 (PlayFile) through 152 (RefreshLoader) are contiguous. reserved153 then covers 57
// slots, from 612 to 839.
static_assert(offsetof(CallBackTable, PlayFile) == 560 && offsetof(CallBackTable, StopPlay) == 564 &&
              offsetof(CallBackTable, PauseToggle) == 568 && offsetof(CallBackTable, GetSong) == 572 &&
              offsetof(CallBackTable, GetPlayingBlock) == 576 &&
              offsetof(CallBackTable, GetBlockLength) == 580 &&
              offsetof(CallBackTable, GetPlayerFlags) == 584 &&
              offsetof(CallBackTable, GetRenderTime) == 588 && offsetof(CallBackTable, ReadScope) == 592 &&
              offsetof(CallBackTable, GetOption) == 596 && offsetof(CallBackTable, SetOption) == 600 &&
              offsetof(CallBackTable, PlayListCommand) == 604 &&
              offsetof(CallBackTable, RefreshLoader) == 608 && offsetof(CallBackTable, reserved153) == 612);
// Slots 210 (FindDemo) through 225 (one) are contiguous. reserved226 then covers 58 slots, from
// 904 to 1135.
static_assert(offsetof(CallBackTable, FindDemo) == 840 && offsetof(CallBackTable, FindDemoHandle) == 844 &&
              offsetof(CallBackTable, GetMainWindow) == 848 &&
              offsetof(CallBackTable, SendDemoMessage) == 852 &&
              offsetof(CallBackTable, GetArchiver) == 856 &&
              offsetof(CallBackTable, ExtractArchiveMember) == 860 &&
              offsetof(CallBackTable, ExtractArchive) == 864 && offsetof(CallBackTable, StartTimer) == 868 &&
              offsetof(CallBackTable, StopTimer) == 872 && offsetof(CallBackTable, LoadGuestDemo) == 876 &&
              offsetof(CallBackTable, GetDemo) == 880 && offsetof(CallBackTable, PutDemo) == 884 &&
              offsetof(CallBackTable, RemoveDemo) == 888 && offsetof(CallBackTable, DeferOpenFile) == 892 &&
              offsetof(CallBackTable, GetCommandQueue) == 896 && offsetof(CallBackTable, one) == 900 &&
              offsetof(CallBackTable, reserved226) == 904);
// Slots 284 (AllocPalette) through 295 (DrawSpriteWindow) are contiguous. reserved296 covers 62
// slots, from 1184 up to ReplaceAttachment.
static_assert(offsetof(CallBackTable, AllocPalette) == 1136 && offsetof(CallBackTable, FreePalette) == 1140 &&
              offsetof(CallBackTable, LoadBmpPalette) == 1144 &&
              offsetof(CallBackTable, NewSprites) == 1148 && offsetof(CallBackTable, DeleteSprites) == 1152 &&
              offsetof(CallBackTable, DrawSprite) == 1156 && offsetof(CallBackTable, DrawSpriteTo) == 1160 &&
              offsetof(CallBackTable, LoadSpriteSheet) == 1164 &&
              offsetof(CallBackTable, CutSprite) == 1168 &&
              offsetof(CallBackTable, BuildSpriteTable) == 1172 &&
              offsetof(CallBackTable, DrawSpriteLeftClip) == 1176 &&
              offsetof(CallBackTable, DrawSpriteWindow) == 1180 &&
              offsetof(CallBackTable, reserved296) == 1184 &&
              offsetof(CallBackTable, ReplaceAttachment) == 1432);
