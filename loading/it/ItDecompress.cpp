/*
 * Decodes IT-compressed sample data block by block. Each block is a 16-bit byte count followed by
 * an LSB-first bit stream of variable-width deltas, which are summed once, or twice for 2.15, into
 * the output frames. SourceReader hands out a whole block only when it fits in the source, and
 * BitReader reads codes only inside that block, so a corrupt count ends decoding rather than
 * reading past the input.
 */
#include "loading/it/ItDecompress.h"

#include <cstring>

#include "base/ByteView.h"

namespace {

// Reads bytes from the source only while they lie inside it.
struct SourceReader {
  const uint8_t* start;
  size_t position;
  size_t size;

  bool Take(size_t n, const uint8_t** out) {
    // Compares against the bytes left instead of computing position + n, so a huge count cannot
    // wrap around.
    if (n > size - position) return false;
    *out = start + position;
    position += n;
    return true;
  }
};

// Least-significant-bit-first reader over one block. Bits past the block's
// own bytes read as 0; nothing beyond the block is ever touched.
struct BitReader {
  const uint8_t* data;
  size_t size;
  size_t bitPos = 0;

  uint32_t Read(int n) {
    size_t byte = bitPos >> 3;
    int shift = int(bitPos & 7);
    uint32_t word = 0;
    // Fast path when four whole bytes remain; near the block's end, missing bytes count as zero.
    if (byte + 4 <= size) {
      word = ReadLe32(data + byte);
    } else {
      for (int i = 0; i < 4; i++)
        if (byte + i < size) word |= uint32_t(data[byte + i]) << (8 * i);
    }
    bitPos += n;
    // n is at most 17 and shift at most 7, so the code always fits in the 32-bit word.
    return (word >> shift) & ((1u << n) - 1);
  }
};

// B = bits per frame (8 or 16). Widths run from 1 to B + 1.
template <int B, typename Out>
int Decompress(const uint8_t* source, size_t sourceSize, Out* destination, size_t frames, int it215) {
  if (!destination) return 0;
  std::memset(destination, 0, frames * sizeof(Out));
  if (!source) sourceSize = 0;

  constexpr int kTopWidth = B + 1;
  constexpr size_t kBlockFrames = B == 8 ? 0x8000 : 0x4000;
  constexpr int kChangeBits = B == 8 ? 3 : 4;
  constexpr uint32_t kFrameMask = (1u << B) - 1;
  constexpr uint32_t kRange = B == 8 ? 8 : 16;

  SourceReader reader{source, 0, sourceSize};
  size_t done = 0;
  while (done < frames) {
    const uint8_t* countBytes;
    if (!reader.Take(2, &countBytes)) return 0;
    size_t count = ReadLe16(countBytes);
    const uint8_t* block;
    if (!reader.Take(count, &block)) return 0;

    // A block covers at most 0x8000 (8-bit) or 0x4000 (16-bit) frames; the last block covers only
    // what remains.
    size_t blockFrames = frames - done < kBlockFrames ? frames - done : kBlockFrames;
    BitReader bits{block, count};
    // The width and both sums restart at every block.
    int width = kTopWidth;
    uint32_t d1 = 0, d2 = 0;
    size_t i = 0;
    while (i < blockFrames) {
      uint32_t v = bits.Read(width);
      int newWidth = -1;
      if (width < 7) {
        if (v == 1u << (width - 1)) {
          newWidth = int(bits.Read(kChangeBits)) + 1;
          // The current width is skipped, so the 3 or 4 bits can reach one more width.
          if (newWidth >= width) newWidth++;
        }
      } else if (width < kTopWidth) {
        // For B = 8 and width 7: 255 >> 2 = 63, minus 4 gives 59, so codes 60..67 select widths
        // 1..8, bumped past 7.
        uint32_t border = (kFrameMask >> (kTopWidth - width)) - kRange / 2;
        if (v > border && v <= border + kRange) {
          newWidth = int(v - border);
          if (newWidth >= width) newWidth++;
        }
      } else if (v & (1u << B)) {
        // At the top width a code with bit B set is a width change: for B = 8, v = 256 gives width
        // 1.
        newWidth = int((v + 1) & 0xFF);
      }
      if (newWidth >= 0) {
        // A width of 0 or one above the top width cannot be decoded.
        if (newWidth == 0 || newWidth > kTopWidth) {
          done += i;
          return 0;
        }
        width = newWidth;
        // A width change consumes no frame, so i stays put.
        continue;
      }
      int32_t value;
      if (width < B) {
        int shift = 32 - width;
        // Sign-extends the narrow code: width 4 with v = 14 gives -2.
        value = int32_t(v << shift) >> shift;
      } else {
        value = int32_t(v & kFrameMask);
      }
      d1 = (d1 + uint32_t(value)) & kFrameMask;
      // d2 sums d1 again, which is the second-order output 2.15 selects.
      d2 = (d2 + d1) & kFrameMask;
      uint32_t frame = it215 ? d2 : d1;
      // Stored as the signed value of the low B bits.
      destination[done + i] =
          Out(frame >= (1u << (B - 1)) ? int32_t(frame) - int32_t(1u << B) : int32_t(frame));
      i++;
    }
    done += blockFrames;
  }
  return 1;
}

}  // namespace

int DecompressIt8(const uint8_t* source, size_t sourceSize, int8_t* destination, size_t frames, int it215) {
  return Decompress<8>(source, sourceSize, destination, frames, it215);
}

int DecompressIt16(const uint8_t* source, size_t sourceSize, int16_t* destination, size_t frames, int it215) {
  return Decompress<16>(source, sourceSize, destination, frames, it215);
}
