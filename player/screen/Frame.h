#pragma once
// The frame globals: the one 8-bit frame that every screen shows and all
// drawing code writes, described by the screen opened last. Plug-ins get
// the addresses of pitch, lines, the palette and the middle of the row
// table; everything here runs on the window thread.
#include <cstdint>

constexpr int32_t FrameRowTableSize = 2048;  // rows -1024 ... 1023
constexpr int32_t FrameRowFirst = -1024;
constexpr int32_t FrameRowLast = 1023;
// The sizes a screen accepts (the row table names 1024 rows below row 0).
constexpr int32_t FrameMaxWidth = 2048;
constexpr int32_t FrameMaxHeight = 1024;

struct FrameGlobals {
  // The size the skin asked for and the size of the last screen opened.
  int32_t displayWidth = 640;
  int32_t displayHeight = 480;
  int32_t displayDepth = 8;
  // Bytes from one frame row to the next, and the frame's rows.
  int32_t pitch = 0;
  int32_t lines = 0;
  // Entry 1024 + y: byte offset of row y from the frame's top-left pixel.
  int32_t rowTable[FrameRowTableSize] = {};
  // The top-left pixel of the frame being drawn (set at every present).
  uint8_t* pixels = nullptr;
  // 256 entries of blue, green, red, 0.
  uint8_t palette[256 * 4] = {};
  // Set when the palette was rebuilt; the window screen applies it at its
  // next present and clears it.
  int32_t paletteChanged = 0;
  // Settings [video] DXFlip: the full screen waits for vertical sync.
  int32_t flipOption = 0;
  // The current screen's whole buffer: every row the table names lies in
  // it. Drawing by address checks against it.
  const uint8_t* bufferBegin = nullptr;
  const uint8_t* bufferEnd = nullptr;

  int32_t* Rows() { return rowTable + 1024; }
  const int32_t* Rows() const { return rowTable + 1024; }
  // Address of pixel (x, y) of the current frame, or null when y lies
  // outside the row table or there is no frame.
  uint8_t* PixelAt(int32_t x, int32_t y) const;
  // True when every byte of a block of `rows` rows of `width` bytes whose
  // first row starts at p, each row `step` bytes after the one before, lies
  // in the current screen's buffer. Nothing lies inside while no screen is
  // open.
  bool BlockInside(const uint8_t* p, int64_t width, int64_t rows, int64_t step) const;
  // The same for the frame's own row step (row table entry 1).
  bool BlockInside(const uint8_t* p, int64_t width, int64_t rows) const {
    return BlockInside(p, width, rows, Rows()[1]);
  }
};

extern FrameGlobals Frame;
