#pragma once
// A track player as plug-ins read it: the channel's volume, expression,
// pitch and pan, its voice list with a polyphony limit, a template voice
// carrying the current program, bank, page and pitch, effect slots, the
// stream position and a loop stack.
//
// The record layout is read by separately built plug-ins: field order and
// integer widths are fixed (1032 bytes with 4-byte references); references
// are native pointers here.
#include <cstddef>
#include <cstdint>

#include "EventStream.h"
#include "VoiceRecord.h"

struct SongRecord;
struct EffectSlotRecord;

struct ChannelLoop {
  int32_t count;  // -1 = endless
  StreamPos resume;
};

struct ChannelRecord {
  // Flag bits; flags is written from two threads (SharedWords.h).
  enum : int32_t { FlagActive = 0x1, FlagMuted = 0x10, FlagMidi = 0x1000 };
  static constexpr int kLoopDepth = 32;

  int32_t reserved0[14] = {};
  int32_t flags = 0;
  int32_t reserved1 = 0;
  int32_t number = 0;
  int32_t reserved2 = 0;
  int32_t samplesPlayed = 0;
  int32_t ticksPlayed = 0;
  // The engine's own: 1 while the piece the song renders goes through the
  // scratch block and the effect slots (decided where the piece begins).
  int32_t pieceThroughSlots = 0;
  int32_t wait = 0;  // frames until the next event
  int32_t volume = 255;
  int32_t expression = 255;
  int32_t pitch = 0;
  int32_t pan = 0;
  int32_t effectSlotCount = 0;
  EffectSlotRecord* effectSlots = nullptr;
  int32_t voiceCapacity = 0;
  int32_t voiceLimit = 0;
  int32_t voiceCount = 0;
  VoiceRecord** voiceList = nullptr;  // voiceCount listed voices of the song's pool
  VoiceRecord templateVoice;
  int32_t reserved4[2] = {};
  StreamPos stream = nullptr;
  int32_t reserved5 = 0;
  SongRecord* song = nullptr;
  int32_t reserved6 = 0;
  int32_t peak = 0;
  int32_t reserved7[3] = {};
  int32_t scratchFrames = 0;
  int32_t* scratch = nullptr;
  int32_t lastWait = 0;
  int32_t loopDepth = -1;
  ChannelLoop loopStack[kLoopDepth] = {};
  int32_t loopPasses = 0;
  int32_t reserved8[12] = {};
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ChannelRecord) == 1032 && offsetof(ChannelRecord, templateVoice) == 128 &&
              offsetof(ChannelRecord, stream) == 676 && offsetof(ChannelRecord, loopStack) == 724);
#else
static_assert(sizeof(ChannelRecord) == 1352);
static_assert(offsetof(ChannelRecord, flags) == 56 && offsetof(ChannelRecord, wait) == 84 &&
              offsetof(ChannelRecord, pan) == 100 && offsetof(ChannelRecord, effectSlots) == 112 &&
              offsetof(ChannelRecord, voiceList) == 136 && offsetof(ChannelRecord, templateVoice) == 144 &&
              offsetof(ChannelRecord, stream) == 720 && offsetof(ChannelRecord, song) == 736 &&
              offsetof(ChannelRecord, peak) == 748 && offsetof(ChannelRecord, scratch) == 768 &&
              offsetof(ChannelRecord, loopStack) == 784 && offsetof(ChannelRecord, loopPasses) == 1296);
#endif
#pragma GCC diagnostic pop
