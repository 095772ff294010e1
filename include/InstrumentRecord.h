#pragma once
// An instrument as plug-ins read it: a 128-key map to samples, other
// programs, other instruments or MIDI keys. The song status viewer reads
// this record directly, so its layout is fixed (1600 bytes on the 32-bit
// design).
#include <cstddef>
#include <cstdint>

struct SongRecord;

// Kind word: low four bits the entry kind, plus flag bits.
enum : int32_t {
  KeyKindEmpty = 0,
  KeyKindSample = 1,      // sample = song sample index, key = step-table key
  KeyKindProgram = 2,     // sample = program | bank << 16
  KeyKindInstrument = 3,  // sample = song instrument index
  KeyKindMidi = 12,       // key = MIDI note to send
  KeyKindMask = 0x0F,
  KeyFixedStep = 0x20,  // key holds the voice's 16.16 step itself
  KeySilent = 0x1000,   // voices on this key render nothing
};

struct KeyMapEntry {
  int32_t kind;
  int32_t key;
  int32_t sample;
};

enum : int32_t { InstrumentNormal = 0, InstrumentPlaceholder = 1 };

struct InstrumentRecord {
  char name[32];
  int32_t kind;  // InstrumentNormal or InstrumentPlaceholder
  int32_t inUse;
  int32_t reserved40;
  KeyMapEntry keys[128];
  int32_t readerWords[4];
  SongRecord* song;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(InstrumentRecord) == 1600);
#else
static_assert(sizeof(InstrumentRecord) == 1608 && offsetof(InstrumentRecord, song) == 1600);
#endif
static_assert(offsetof(InstrumentRecord, kind) == 32 && offsetof(InstrumentRecord, keys) == 44 &&
              offsetof(InstrumentRecord, readerWords) == 1580 && sizeof(KeyMapEntry) == 12);
