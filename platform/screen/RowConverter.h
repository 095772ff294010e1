#pragma once
// Turns 8-bit frames into a 32-bit picture through a 256-entry colour
// table, writing only what changed. Frames are cleared and drawn whole
// every time, so what changed is found by comparing each row with the
// row converted before (kept here): an unchanged row is neither converted
// nor shown again. A new colour table, a new target or a lost picture
// (Invalidate) converts every row once more. A scale above 1 writes each
// pixel as a square of scale x scale target pixels (the full screen's
// whole multiples). Window thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

class RowConverter {
 public:
  // Rows top, ..., top + count - 1 are to be shown again: every written
  // row is in a band; only the last of MaxBands also holds rows that were
  // not written (the target has them from before).
  struct Band {
    int32_t top;
    int32_t count;
    bool operator==(const Band&) const = default;
  };
  // More bands than this become one that reaches to the last written row.
  static constexpr size_t MaxBands = 8;

  // Frames of width x height pixels from now on, each pixel shown scale
  // times in both directions (below 1 counts as 1); forgets the last one.
  void Reset(int32_t width, int32_t height, int32_t scale = 1);
  // Colours in the target's own pixel format; a table that differs from
  // the last one rewrites every row at the next Convert.
  void SetColours(const uint32_t* colours);
  // The target no longer holds the last picture: every row is rewritten.
  void Invalidate() { whole = true; }

  // Writes the rows of the frame (row y at pixels + rows[y], rows pointing
  // at the entry of row 0) that differ from the last frame into the target
  // (row y at target + y * scale * pitch, scale rows of width * scale
  // pixels) and answers the bands to show in frame rows, top to bottom;
  // empty when nothing changed. The target keeps the rows of the last
  // picture that were not written.
  const std::vector<Band>& Convert(const uint8_t* pixels, const int32_t* rows, uint8_t* target,
                                   int32_t pitch);

  int32_t Width() const { return width; }
  int32_t Height() const { return height; }
  int32_t Scale() const { return scale; }
  const uint32_t* Colours() const { return colours; }

 private:
  int32_t width = 0;
  int32_t height = 0;
  int32_t scale = 1;
  bool whole = true;
  uint32_t colours[256] = {};
  std::vector<uint8_t> last;  // the last frame converted, width x height
  std::vector<Band> bands;
};
