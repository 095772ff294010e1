#pragma once
// Reads the picture of an xwd dump (ZPixmap, 24 or 32 bits a pixel, true
// colour) as RGB bytes, three a pixel, top-down.
#include <cstdint>
#include <string>
#include <vector>

namespace x11test {

struct XwdImage {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

namespace detail {
inline uint32_t Shift(uint32_t mask) {
  uint32_t s = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++s;
  return s;
}
inline uint32_t Bits(uint32_t mask) {
  uint32_t n = 0;
  for (; mask; mask >>= 1) n += mask & 1;
  return n;
}
// A channel of pixel scaled to 8 bits.
inline uint8_t Channel(uint32_t pixel, uint32_t mask) {
  const uint32_t bits = Bits(mask);
  if (!bits) return 0;
  const uint32_t v = (pixel & mask) >> Shift(mask);
  return uint8_t(bits >= 8 ? v >> (bits - 8) : v * 255 / ((1u << bits) - 1));
}
}  // namespace detail

// False (with *error) when the bytes are no such dump.
inline bool ReadXwd(const std::string& bytes, XwdImage& image, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  // The header is 25 big-endian words, whatever the image's byte order.
  if (bytes.size() < 100) return fail("shorter than an xwd header");
  auto word = [&](size_t i) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + 4 * i;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
  };
  const uint32_t headerSize = word(0), version = word(1), format = word(2), width = word(4), height = word(5);
  const uint32_t byteOrder = word(7), bpp = word(11), stride = word(12), visual = word(13);
  const uint32_t red = word(14), green = word(15), blue = word(16), colours = word(19);
  if (version != 7) return fail("not xwd version 7");
  if (format != 2) return fail("not a ZPixmap");
  if (bpp != 24 && bpp != 32) return fail("not 24 or 32 bits a pixel");
  if (visual != 4 && visual != 5) return fail("not a true or direct colour visual");
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return fail("bad size");
  if (uint64_t(stride) < uint64_t(width) * (bpp / 8)) return fail("rows shorter than the width");
  const uint64_t at = uint64_t(headerSize) + uint64_t(colours) * 12;
  if (headerSize < 100 || at + uint64_t(stride) * height > bytes.size()) return fail("truncated");
  image.width = width;
  image.height = height;
  image.rgb.resize(size_t(width) * height * 3);
  const size_t step = bpp / 8;
  for (uint32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>(bytes.data()) + at + uint64_t(y) * stride;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + x * step;
      uint32_t pixel = 0;
      for (size_t b = 0; b < step; ++b)
        pixel |= uint32_t(p[b]) << (8 * (byteOrder == 0 ? b : step - 1 - b));  // 0: least significant first
      uint8_t* out = &image.rgb[(size_t(y) * width + x) * 3];
      out[0] = detail::Channel(pixel, red);
      out[1] = detail::Channel(pixel, green);
      out[2] = detail::Channel(pixel, blue);
    }
  }
  return true;
}

}  // namespace x11test
