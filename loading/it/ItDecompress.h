#pragma once
// Decoder of the compressed sample data of IT modules (the 2.14 scheme and
// its 2.15 variant with second-order sums). Stands alone: no other part of
// the program is needed.
#include <cstddef>
#include <cstdint>

// Decodes `frames` signed 8-bit frames from `source` (`sourceSize` bytes)
// into `destination`. `it215` non-zero selects the 2.15 output. The
// destination is zeroed first, so frames not decoded stay silent.
// Returns 1 when every frame was decoded, 0 on a failure (a block lying
// beyond the source, a bad code width, a null destination).
int DecompressIt8(const uint8_t* source, size_t sourceSize, int8_t* destination, size_t frames, int it215);

// The same for signed 16-bit frames.
int DecompressIt16(const uint8_t* source, size_t sourceSize, int16_t* destination, size_t frames, int it215);
