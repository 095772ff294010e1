#pragma once
// Numbers stored as bytes, in either order: little-endian (the event
// stream's arguments, WAVE, bitmaps, the tracker formats, the resource pack,
// SPC and LHA headers) and big-endian (standard MIDI files, the sample
// headers of MOD). The one place a number is put together from its bytes or
// taken apart into them; p points at as many bytes as the number has.
//
// Inline and self-contained, so the program and every plug-in use the same.
#include <cstdint>

inline uint16_t ReadLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline int16_t ReadLeSigned16(const uint8_t* p) { return int16_t(ReadLe16(p)); }
inline uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t ReadBe16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t ReadBe24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
inline uint32_t ReadBe32(const uint8_t* p) { return uint32_t(p[0]) << 24 | ReadBe24(p + 1); }

inline void WriteLe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void WriteLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
