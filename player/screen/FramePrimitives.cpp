/*
 * Draws solid rows, columns, rectangles and bevelled frames into the current frame through the row
 * table, with every coordinate widened to 64 bits so that sums such as x + width cannot overflow.
 * Each public function forwards to an internal one. Every fill checks its whole block with
 * Frame.BlockInside before writing, so a fill that reaches outside the screen's buffer is dropped
 * whole rather than clipped.
 */
#include "player/screen/FramePrimitives.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "player/screen/Frame.h"

// Coordinates are widened first: x + width and the like never overflow,
// and a row outside the row table is simply not drawn.
namespace {

bool RowInTable(int64_t y) { return y >= FrameRowFirst && y <= FrameRowLast; }

void Row(int64_t x, int64_t y, int64_t length, int32_t colour) {
  // PixelAt takes int32, so an x such as INT32_MAX + 1 (Frame3D's x + 1) is refused rather than
  // wrapped.
  if (length <= 0 || !RowInTable(y) || x < INT32_MIN || x > INT32_MAX) return;
  uint8_t* p = Frame.PixelAt(int32_t(x), int32_t(y));
  if (!Frame.BlockInside(p, length, 1)) return;
  std::memset(p, uint8_t(colour), size_t(length));
}

void Column(int64_t x, int64_t y, int64_t length, int32_t colour) {
  if (length <= 0 || !RowInTable(y) || x < INT32_MIN || x > INT32_MAX) return;
  uint8_t* p = Frame.PixelAt(int32_t(x), int32_t(y));
  const int32_t step = Frame.Rows()[1];
  // The step is row-table entry 1, which is negative for a bottom-up frame; BlockInside orders the
  // first and last pixels itself.
  if (!Frame.BlockInside(p, 1, length, step)) return;
  for (int64_t i = 0; i < length; ++i, p += step) *p = uint8_t(colour);
}

void Rect(int64_t x, int64_t y, int64_t width, int64_t height, int32_t colour) {
  if (width <= 0 || height <= 0) return;
  // Rows are clamped to the table before the loop, so even a huge height costs at most 2048 Row
  // calls.
  const int64_t top = std::max<int64_t>(y, FrameRowFirst);
  for (int64_t row = std::min<int64_t>(y + height - 1, FrameRowLast); row >= top; --row) {
    Row(x, row, width, colour);
  }
}

void Frame3D(int64_t x, int64_t y, int64_t width, int64_t height, int32_t light, int32_t dark,
             int32_t corner) {
  // For a 10 x 4 frame at (0, 0), this draws the following. Light: the top row x 0-8 and the left
  // column y 1-2. Dark: the right column y 1-3 and the bottom row x 1-8. Corner colour: (9, 0) and
  // (0, 3).
  Row(x, y, width - 1, light);
  Row(x + width - 1, y, 1, corner);
  Column(x + width - 1, y + 1, height - 1, dark);
  Row(x + 1, y + height - 1, width - 2, dark);
  Row(x, y + height - 1, 1, corner);
  Column(x, y + 1, height - 2, light);
}

}  // namespace

void FillRow(int32_t x, int32_t y, int32_t length, int32_t colour) { Row(x, y, length, colour); }

void FillColumn(int32_t x, int32_t y, int32_t length, int32_t colour) { Column(x, y, length, colour); }

void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour) {
  Rect(x, y, width, height, colour);
}

void DrawFrame3D(int32_t x, int32_t y, int32_t width, int32_t height, int32_t light, int32_t dark,
                 int32_t corner) {
  Frame3D(x, y, width, height, light, dark, corner);
}

void DrawPanel(int32_t x, int32_t y, int32_t width, int32_t height, int32_t fill, int32_t light, int32_t dark,
               int32_t corner) {
  Frame3D(x, y, width, height, light, dark, corner);
  // The inside starts one pixel in and is two smaller each way, so a 10 x 4 panel fills 8 x 2. A
  // panel less than 3 wide or high gets no fill.
  Rect(int64_t(x) + 1, int64_t(y) + 1, int64_t(width) - 2, int64_t(height) - 2, fill);
}
