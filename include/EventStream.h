#pragma once
// The byte layout of a track's event stream: code bytes, argument widths and
// the variable-length numbers used for deltas, loop counts, the polyphony
// value and the meta length. Readers trust their streams, so every writer
// must produce well-formed bytes (notes and velocities below 0x80, tempo
// kinds 0..3, a TrackEnd at the end).
#include <cstdint>

#include "ByteOrder.h"

namespace EventCode {
enum : uint8_t {
  // 0x00..0x7F are note numbers (note on)
  TrackEnd = 0x80,
  SetTempo = 0x81,
  Loop = 0x84,
  NoOperation = 0x90,
  KeyOff = 0x91,
  SelectNote = 0x92,
  SlideNote = 0x93,
  SetPitchW = 0x94,
  SetPitchB = 0x95,
  SlidePitchW = 0x96,
  SlidePitchB = 0x97,
  Moduration = 0x98,
  ModurationEx = 0x99,
  SampleOffset = 0x9C,
  tofEfNoteCut = 0x9E,
  SelectFirstVoice = 0x9F,
  SetVolume = 0xA0,
  SlideVolume = 0xA1,
  Expression = 0xA2,
  Release = 0xA3,
  Instrument = 0xA8,
  Bank = 0xA9,
  Page = 0xAA,
  Pan = 0xAC,
  SlidePan = 0xAD,
  Vibration = 0xBD,
  SetPolyphony = 0xC0,
  AttachmentControl = 0xC8,
  SetEffect = 0xE0,
  SetEffectParam = 0xE1,
  MidiMeta = 0xF0,
};
}  // namespace EventCode

// Kinds of SetTempo and Loop events.
enum : uint8_t {
  TempoKindTempo = 0,
  TempoKindBase = 1,
  TempoKindEnvelopeTempo = 2,
  TempoKindEnvelopeBase = 3
};
enum : uint8_t { LoopKindStart = 0, LoopKindEnd = 1 };

// Largest value a variable-length number carries.
constexpr int32_t kMaxVarLen = 0x0FFFFFFF;

// A channel's stream position: null = no stream, all ones = parked (its
// voices render, no event is read).
using StreamPos = const uint8_t*;
inline StreamPos ParkedStream() { return reinterpret_cast<StreamPos>(~uintptr_t(0)); }
inline bool IsStreamPosition(StreamPos p) { return p != nullptr && p != ParkedStream(); }

// Reads a variable-length number and advances p: bytes are taken while bit 7
// is set, at most four; the fourth byte is added whole.
inline int32_t ReadVarLen(StreamPos& p) {
  uint32_t v = 0;
  for (int i = 0; i < 3; ++i) {
    uint8_t b = *p++;
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) return int32_t(v);
  }
  v = (v << 7) + *p++;
  return int32_t(v & 0x7FFFFFFF);
}

// Writes v (clamped to 0..kMaxVarLen) into dst, which has room for 4 bytes;
// returns the number of bytes written.
inline int WriteVarLen(uint8_t* dst, int64_t value) {
  uint32_t v = value < 0 ? 0u : value > kMaxVarLen ? uint32_t(kMaxVarLen) : uint32_t(value);
  if (v < 0x80) {
    dst[0] = uint8_t(v);
    return 1;
  }
  if (v < 0x4000) {
    dst[0] = uint8_t(0x80 | (v >> 7));
    dst[1] = uint8_t(v & 0x7F);
    return 2;
  }
  if (v < 0x200000) {
    dst[0] = uint8_t(0x80 | (v >> 14));
    dst[1] = uint8_t(0x80 | ((v >> 7) & 0x7F));
    dst[2] = uint8_t(v & 0x7F);
    return 3;
  }
  dst[0] = uint8_t(0x80 | (v >> 21));
  dst[1] = uint8_t(0x80 | ((v >> 14) & 0x7F));
  dst[2] = uint8_t(0x80 | ((v >> 7) & 0x7F));
  dst[3] = uint8_t(v & 0x7F);
  return 4;
}

// Little-endian argument reads.
inline int16_t ReadInt16(StreamPos& p) {
  const int16_t v = ReadLeSigned16(p);
  p += 2;
  return v;
}
inline uint16_t ReadUInt16(StreamPos& p) {
  const uint16_t v = ReadLe16(p);
  p += 2;
  return v;
}
inline int32_t ReadInt32(StreamPos& p) {
  const int32_t v = int32_t(ReadLe32(p));
  p += 4;
  return v;
}
