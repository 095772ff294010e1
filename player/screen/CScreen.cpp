/*
 * Bookkeeping shared by both screens: it records the open size in the frame globals, owns the row
 * buffer, and publishes the buffer's layout.
 */
#include "player/screen/CScreen.h"

#include <cstring>
#include <new>

void CScreen::BaseOpen(int32_t w, int32_t h, int32_t d) {
  width = w;
  height = h;
  depth = d;
  Frame.displayWidth = w;
  Frame.displayHeight = h;
  Frame.displayDepth = d;
  isOpen = 1;
}

uint8_t* CScreen::AllocateBuffer() {
  ReleaseBuffer();
  // With a pitch of 640 the buffer holds 2050 * 640 = 1,312,000 bytes.
  bufferSize = size_t(FrameRowTableSize + 2) * size_t(pitch);
  buffer = new (std::nothrow) uint8_t[bufferSize]();
  if (!buffer) {
    bufferSize = 0;
    return nullptr;
  }
  return buffer;
}

void CScreen::ReleaseBuffer() {
  if (!buffer) return;
  // The globals are cleared only when they point at this buffer, since the other screen may have
  // published its own.
  if (Frame.bufferBegin == buffer) {
    Frame.bufferBegin = nullptr;
    Frame.bufferEnd = nullptr;
    Frame.pixels = nullptr;
  }
  delete[] buffer;
  buffer = nullptr;
  bufferSize = 0;
}

void CScreen::PublishLayout() const {
  std::memcpy(Frame.rowTable, rowTable, sizeof rowTable);
  Frame.pitch = pitch;
  Frame.lines = lines;
  Frame.bufferBegin = buffer;
  Frame.bufferEnd = buffer + bufferSize;
}
