/*
 * Converts 8-bit frames to 32-bit target rows through a colour table, skipping each row that
 * equals its copy kept from the last frame and reporting the rows written as bands. Reset and a
 * changed colour table set whole, so the next Convert writes every row and then clears whole.
 */
#include "platform/screen/RowConverter.h"

#include <cstddef>
#include <cstring>

namespace {

// Eight pixels from one load: a third fewer loads than one a pixel.
void ConvertRow(const uint8_t* from, uint32_t* to, size_t w, const uint32_t* colours) {
  size_t x = 0;
  // For example, with width 20, two eight-pixel loads cover pixels 0 to 15 and the tail loop does
  // 16 to 19.
  for (; x + 8 <= w; x += 8) {
    uint64_t p;
    std::memcpy(&p, from + x, 8);
    const uint32_t c0 = colours[p & 0xFF], c1 = colours[p >> 8 & 0xFF], c2 = colours[p >> 16 & 0xFF],
                   c3 = colours[p >> 24 & 0xFF], c4 = colours[p >> 32 & 0xFF], c5 = colours[p >> 40 & 0xFF],
                   c6 = colours[p >> 48 & 0xFF], c7 = colours[p >> 56];
    to[x] = c0, to[x + 1] = c1, to[x + 2] = c2, to[x + 3] = c3;
    to[x + 4] = c4, to[x + 5] = c5, to[x + 6] = c6, to[x + 7] = c7;
  }
  for (; x < w; ++x) to[x] = colours[from[x]];
}

// Each pixel `scale` times across; the row's copies below it are the
// caller's.
void ConvertRowScaled(const uint8_t* from, uint32_t* to, size_t w, const uint32_t* colours, size_t scale) {
  for (size_t x = 0; x < w; ++x) {
    const uint32_t c = colours[from[x]];
    for (size_t i = 0; i < scale; ++i) *to++ = c;
  }
}

}  // namespace

void RowConverter::Reset(int32_t w, int32_t h, int32_t s) {
  width = w > 0 ? w : 0;
  height = h > 0 ? h : 0;
  scale = s > 1 ? s : 1;
  last.assign(size_t(width) * size_t(height), 0);
  bands.clear();
  whole = true;
}

void RowConverter::SetColours(const uint32_t* c) {
  // An identical table leaves whole untouched, so setting the same colours again costs no full
  // rewrite.
  if (std::memcmp(colours, c, sizeof colours) == 0) return;
  std::memcpy(colours, c, sizeof colours);
  whole = true;
}

const std::vector<RowConverter::Band>& RowConverter::Convert(const uint8_t* pixels, const int32_t* rows,
                                                             uint8_t* target, int32_t pitch) {
  bands.clear();
  const size_t w = size_t(width);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = pixels + rows[y];
    uint8_t* kept = last.data() + size_t(y) * w;
    // The frame row is kept before conversion, so the next frame is compared against it.
    if (!whole && std::memcmp(kept, from, w) == 0) continue;
    std::memcpy(kept, from, w);
    // Each frame row starts scale target rows below the last. For example, with scale 2 and pitch
    // 2560, row 3 starts at byte 15360.
    uint8_t* row = target + std::ptrdiff_t(y) * scale * pitch;
    if (scale == 1) {
      ConvertRow(from, reinterpret_cast<uint32_t*>(row), w, colours);
    } else {
      ConvertRowScaled(from, reinterpret_cast<uint32_t*>(row), w, colours, size_t(scale));
      // Copies the first scaled line to the scale − 1 lines beneath it.
      for (int32_t i = 1; i < scale; ++i)
        std::memcpy(row + std::ptrdiff_t(i) * pitch, row, w * size_t(scale) * sizeof(uint32_t));
    }
    // A row right below the last band extends it. Once MaxBands bands exist, every later row
    // stretches the last band, which then spans skipped rows too. For example, rows 0 and 1 make
    // one band, and row 3 starts a second.
    if (!bands.empty() && (bands.back().top + bands.back().count == y || bands.size() == MaxBands)) {
      bands.back().count = y + 1 - bands.back().top;
    } else {
      bands.push_back({y, 1});
    }
  }
  // Later frames write only the rows that changed.
  whole = false;
  return bands;
}
