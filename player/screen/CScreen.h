#pragma once
// A screen back-end that shows the frame: the window screen (CWindowScreen)
// or the full screen (CFullScreen). The window code holds two and calls
// them through this class, in this slot order.
#include <cstddef>
#include <cstdint>

#include "player/screen/Frame.h"
#include "player/screen/FrameHook.h"

class CScreen {
 public:
  // Fills the screen's row table for a frame of that layout.
  virtual void SetupRows(int32_t width, int32_t height, int32_t depth, int32_t pitch) = 0;
  // 1 when the screen opened, else 0.
  virtual int32_t Open(int32_t width, int32_t height, int32_t depth) = 0;
  // 1 when it closed an open screen, else 0.
  virtual int32_t Close() = 0;
  // Applies 256 entries of blue, green, red, 0.
  virtual void SetPalette(const uint8_t* palette) = 0;
  // Clears the frame, has the frame hook draw it, and shows it; nothing
  // without a hook.
  virtual void Present() = 0;
  // Whether Open would take a frame of that size and depth: the window
  // code asks before it closes the current screen, so that a screen that
  // cannot show the display never leaves it without one.
  virtual bool CanShow(int32_t width, int32_t height, int32_t depth) const {
    return SizeAllowed(width, height) && depth == 8;
  }
  // Turns a point of the window (as its mouse events give it) into the
  // frame's pixel shown there; a point beside the frame lies outside it.
  virtual void WindowToFrame(int32_t* x, int32_t* y) const { (void)x, (void)y; }
  virtual ~CScreen() { ReleaseBuffer(); }

  // What every open and close does besides the screen's own work: the
  // requested size goes into the screen and the display globals.
  void BaseOpen(int32_t width, int32_t height, int32_t depth);
  void BaseClose() { isOpen = 0; }

  // What draws the frame at every Present (the demo manager), null: none.
  // Window thread only.
  void SetFrameHook(IFrameHook* hook) { frameHook = hook; }

  int32_t IsOpen() const { return isOpen; }
  int32_t Width() const { return width; }
  int32_t Height() const { return height; }
  int32_t Pitch() const { return pitch; }
  int32_t Lines() const { return lines; }
  // Entry y (-1024 ... 1023) of the screen's own row table.
  int32_t Row(int32_t y) const { return rowTable[1024 + y]; }

  const uint8_t* Buffer() const { return buffer; }
  size_t BufferSize() const { return bufferSize; }

  // Sizes both screens accept: 1 ... 2048 x 1 ... 1024.
  static bool SizeAllowed(int32_t width, int32_t height) {
    return width >= 1 && width <= FrameMaxWidth && height >= 1 && height <= FrameMaxHeight;
  }

 protected:
  // A zeroed buffer of 2050 rows of the screen's pitch: the 2048 rows the
  // row table names and a guard row at each end. Null without memory.
  uint8_t* AllocateBuffer();
  // Frees the buffer and forgets it in the frame globals.
  void ReleaseBuffer();
  // Copies the row table, pitch, lines and buffer bounds into the frame
  // globals (whenever a screen opens).
  void PublishLayout() const;

  int32_t isOpen = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  int32_t pitch = 0;
  int32_t lines = 0;
  int32_t rowTable[FrameRowTableSize] = {};
  uint8_t* buffer = nullptr;
  size_t bufferSize = 0;
  IFrameHook* frameHook = nullptr;
};
