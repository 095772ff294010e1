#pragma once
// One sounding note as plug-ins read it: sample position and step, volume,
// pan, pitch, the three envelope cursors and the voice renderer it plays
// through. The song status viewer reads this record directly, so its layout
// is fixed (540 bytes on the 32-bit design). The record starts with its
// operation table (two slots, in this order); it is a plain pointer rather
// than C++ virtuals so that a library reading voice records needs nothing of
// the program's type data.
#include <cstddef>
#include <cstdint>

#include "EnvelopeRecord.h"

struct SongRecord;
struct ChannelRecord;
struct SampleRecord;
struct InstrumentRecord;
struct VoiceRecord;
class CAttachment;  // the program's voice-renderer slot, opaque here

enum : int32_t {
  VoiceStateFree = 0,
  VoiceStateStarted = 1,
  VoiceStateMidi = 0x1000,  // state bit: the voice is routed to MIDI output
};

constexpr int32_t VoiceFullFade = 0x10000;
constexpr int32_t VoiceStartAge = 0x40000000;

struct VoiceOperations {
  // Slot 0: the song's instrument for program, bank and page, or null.
  InstrumentRecord* (*getInstrument)(VoiceRecord* voice);
  // Slot 1: the sample the instrument maps to the current note, or null.
  SampleRecord* (*getSample)(VoiceRecord* voice);
};

struct VoiceRecord {
  const VoiceOperations* operations;
  uint8_t reserved4[28];
  int32_t state;  // VoiceState*; written from two threads (SharedWords.h)
  int32_t reserved36;
  int32_t samplePos;  // frames
  uint32_t sampleFrac;
  int32_t step;  // 16.16 per output frame, negative backwards
  uint8_t reserved52[128];
  int32_t envelopeClock;  // output frames towards the next envelope tick
  int32_t playNote;       // note + song transpose
  int32_t outVolume;      // 0..255, read by the renderer
  int32_t outPitch;       // 1/8192 octave
  int32_t outPan;         // -128..127, read by the renderer
  int32_t fadeLevel;      // 16.16
  int32_t volumeEnvValue;
  int32_t pitchEnvValue;
  int32_t panEnvValue;
  EnvelopeCursorRecord volumeCursor;
  EnvelopeCursorRecord pitchCursor;
  EnvelopeCursorRecord panCursor;
  uint8_t reserved300[52];
  int32_t program;  // -1 = none
  int32_t bank;
  int32_t page;  // instrument library
  int32_t age;
  int32_t note;
  int32_t released;
  int32_t pitch;   // 1/8192 octave
  int32_t volume;  // 0..255
  int32_t fading;  // 1 while a note fade runs (SampleReleaseFade, SampleReleaseFromLevel)
  int32_t pan;     // not clamped
  int32_t resync;
  int32_t pitchDirty;
  SongRecord* song;
  ChannelRecord* channel;
  SampleRecord* sample;
  InstrumentRecord* instrument;
  CAttachment* renderer;
  uint8_t reserved420[120];

  // The two operations, through the table.
  InstrumentRecord* GetInstrument() { return operations->getInstrument(this); }
  SampleRecord* GetSample() { return operations->getSample(this); }
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(VoiceRecord) == 540);
#else
static_assert(sizeof(VoiceRecord) == 568);
static_assert(offsetof(VoiceRecord, operations) == 0 && offsetof(VoiceRecord, state) == 36 &&
              offsetof(VoiceRecord, samplePos) == 44 && offsetof(VoiceRecord, step) == 52 &&
              offsetof(VoiceRecord, envelopeClock) == 184 && offsetof(VoiceRecord, outVolume) == 192 &&
              offsetof(VoiceRecord, outPan) == 200 && offsetof(VoiceRecord, volumeCursor) == 220 &&
              offsetof(VoiceRecord, program) == 356 && offsetof(VoiceRecord, pan) == 392 &&
              offsetof(VoiceRecord, pitchDirty) == 400 && offsetof(VoiceRecord, song) == 408 &&
              offsetof(VoiceRecord, renderer) == 440 && offsetof(VoiceRecord, reserved420) == 448);
#endif
