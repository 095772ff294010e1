#pragma once
// The frame a demo class may draw into: the draw record's pixels and row
// table, bounded by the size the host reports (*screenPitch columns,
// *screenLines rows, and never past the rows the table names). Every
// write and read goes through here, so a class placed anywhere, with any
// size, on any frame, touches only the frame's own bytes.
//
//   FrameView view = FrameView::From(surface, table);
//   view.Put(x, y, 29);                 // dropped outside the frame
//   if (view.ContainsBox(256, 176, 128, 128)) ...
#include <cstdint>

#include "CallBackTable.h"
#include "DemoInfo.h"

struct FrameView {
  uint8_t* pixels = nullptr;
  const int32_t* rows = nullptr;  // rows[y] for y = 0 ... lines - 1
  int32_t width = 0;
  int32_t lines = 0;

  // Empty (every test fails) without a surface, pixels, rows or size.
  static FrameView From(const DemoSurface* surface, const CallBackTable* table);

  bool Contains(int32_t x, int32_t y) const {
    return uint32_t(x) < uint32_t(width) && uint32_t(y) < uint32_t(lines);
  }
  // The whole w x h box at (x, y) lies in the frame (false for an empty box).
  bool ContainsBox(int32_t x, int32_t y, int32_t w, int32_t h) const;
  void Put(int32_t x, int32_t y, uint8_t colour) const {
    if (Contains(x, y)) pixels[rows[y] + x] = colour;
  }
  // 0 outside the frame.
  uint8_t Get(int32_t x, int32_t y) const { return Contains(x, y) ? pixels[rows[y] + x] : 0; }
  // Address of (x, y), which the caller checked with Contains or ContainsBox.
  uint8_t* At(int32_t x, int32_t y) const { return pixels + rows[y] + x; }
  // Clips the span of columns [x0, x1) to the frame; false when none is left.
  bool ClipColumns(int32_t& x0, int32_t& x1) const;
  // The same for rows [y0, y1).
  bool ClipRows(int32_t& y0, int32_t& y1) const;
};
