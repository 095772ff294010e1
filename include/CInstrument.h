#pragma once
// An instrument: a 128-key map to samples, other programs, other
// instruments or MIDI keys. The song status viewer reads this record
// directly, so its layout is fixed (1600 bytes on the 32-bit design).
#include <cstddef>
#include <cstdint>

class CSample;
class CSong;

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

class CInstrument {
 public:
  char name[32];
  int32_t kind;
  int32_t inUse;
  int32_t reserved40;
  KeyMapEntry keys[128];
  int32_t readerWords[4];
  CSong* song;

  CInstrument() { Reset(); }
  void SetSong(CSong* owner) { song = owner; }

  // The entry for a key; keys outside 0..127 read as an empty entry.
  const KeyMapEntry& Entry(int key) const;
  // Follows redirections; null when the key plays nothing.
  CSample* GetSampleForKey(int key) const;
  // key < 0 maps every key; playKey < 0 plays each key at its own step.
  // 0, or -1 for a bad sample index or key.
  int MapSample(int sample, int key, int playKey);
  // Distinct sample indexes of the sample entries, in key order; buffer
  // holds 128 (null uses an internal one). Returns the count.
  int ListSamples(int32_t* buffer) const;
  void FreeSamples();
  void SetPlaceholder(const char* name);
  void Reset();
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(CInstrument) == 1600);
#else
static_assert(sizeof(CInstrument) == 1608 && offsetof(CInstrument, song) == 1600);
#endif
static_assert(offsetof(CInstrument, kind) == 32 && offsetof(CInstrument, keys) == 44 &&
              offsetof(CInstrument, readerWords) == 1580 && sizeof(KeyMapEntry) == 12);
