// The IT sample decompressor alone: the first bytes choose the width, the
// 2.15 mode and the frame count; the rest is the compressed stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ByteOrder.h"
#include "loading/it/ItDecompress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool wide = data[0] & 1;
  const int it215 = data[0] & 2;
  // Up to 3 blocks' worth of frames, so block boundaries are reached.
  const size_t frames = size_t(ReadLe16(data + 1)) * 2;
  // An exact copy: any read past the source is caught.
  std::vector<uint8_t> source(data + 3, data + size);
  if (wide) {
    std::vector<int16_t> out(frames);
    DecompressIt16(source.data(), source.size(), out.data(), frames, it215);
  } else {
    std::vector<int8_t> out(frames);
    DecompressIt8(source.data(), source.size(), out.data(), frames, it215);
  }
  return 0;
}
