/*
 * Turns a draw record and the host's reported size into a bounded view, then clips boxes and spans
 * against it.
 */
#include "FrameView.h"

#include <algorithm>

namespace {
constexpr int32_t RowTableLast = 1023;  // the draw record's rows reach -1024 ... 1023
}

FrameView FrameView::From(const DemoSurface* surface, const CallBackTable* table) {
  FrameView view;
  // Any missing pointer leaves the default view: null pixels and zero size, so every Contains test
  // fails.
  if (!surface || !surface->pixels || !surface->rows || !table || !table->screenPitch || !table->screenLines)
    return view;
  const int32_t w = *table->screenPitch, h = *table->screenLines;
  if (w <= 0 || h <= 0) return view;
  view.pixels = surface->pixels;
  view.rows = surface->rows;
  view.width = w;
  // A host reporting 1200 lines gives 1024, so rows is read only at 0 ... 1023.
  view.lines = std::min(h, RowTableLast + 1);
  return view;
}

bool FrameView::ContainsBox(int32_t x, int32_t y, int32_t w, int32_t h) const {
  if (w <= 0 || h <= 0) return false;
  // Summed in 64 bits, so an x near INT32_MAX plus w cannot overflow.
  return x >= 0 && y >= 0 && int64_t(x) + w <= width && int64_t(y) + h <= lines;
}

bool FrameView::ClipColumns(int32_t& x0, int32_t& x1) const {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, width);
  return x0 < x1;
}

bool FrameView::ClipRows(int32_t& y0, int32_t& y1) const {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, lines);
  return y0 < y1;
}
