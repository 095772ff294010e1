#pragma once
// The engine's instruments (include/InstrumentRecord.h): mapping samples to
// keys and following a key's entry through programs and other instruments
// to the sample that sounds.
#include <cstdint>

#include "InstrumentRecord.h"

class CSample;
class CSong;

class CInstrument final : public InstrumentRecord {
 public:
  CInstrument() { Reset(); }
  void SetSong(SongRecord* owner) { song = owner; }
  // The song that owns the instrument (defined with CSong, engine/song/Song.h).
  inline CSong* Song() const;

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

static_assert(sizeof(CInstrument) == sizeof(InstrumentRecord));
