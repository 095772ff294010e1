#pragma once
// The 64-byte boot ROM mapped at $FFC0-$FFFF.
#include <cstdint>

namespace apudeck {

inline constexpr uint16_t kIplRomBase = 0xFFC0;
inline constexpr uint32_t kIplRomSize = 64;

// A stand-in image, not the sound unit's own boot program: 0xFF bytes with the
// reset vector $FFC0 in the last two bytes. Instructions are always fetched from
// main RAM, so only data reads of $FFC0-$FFFF while the ROM is mapped see it.
extern const uint8_t kIplRom[kIplRomSize];

}  // namespace apudeck
