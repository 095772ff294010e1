#include "platform/screen/RowConverter.h"

#include <cstddef>
#include <cstring>

void RowConverter::Reset(int32_t w, int32_t h) {
  width = w > 0 ? w : 0;
  height = h > 0 ? h : 0;
  last.assign(size_t(width) * size_t(height), 0);
  bands.clear();
  whole = true;
}

void RowConverter::SetColours(const uint32_t* c) {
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
    if (!whole && std::memcmp(kept, from, w) == 0) continue;
    std::memcpy(kept, from, w);
    uint32_t* to = reinterpret_cast<uint32_t*>(target + std::ptrdiff_t(y) * pitch);
    for (size_t x = 0; x < w; ++x) to[x] = colours[from[x]];
    if (!bands.empty() && (bands.back().top + bands.back().count == y || bands.size() == MaxBands)) {
      bands.back().count = y + 1 - bands.back().top;
    } else {
      bands.push_back({y, 1});
    }
  }
  whole = false;
  return bands;
}
