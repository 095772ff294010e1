#include "player/screen/Frame.h"

FrameGlobals Frame;

uint8_t* FrameGlobals::PixelAt(int32_t x, int32_t y) const {
  if (!pixels || y < FrameRowFirst || y > FrameRowLast) return nullptr;
  // Computed as an integer: the address may lie outside the buffer, which
  // the caller's BlockInside then refuses.
  return reinterpret_cast<uint8_t*>(reinterpret_cast<intptr_t>(pixels) + intptr_t(Rows()[y]) + x);
}

bool FrameGlobals::BlockInside(const uint8_t* p, int64_t width, int64_t rows, int64_t step) const {
  if (!p || !bufferBegin || width < 0 || rows < 0) return false;
  if (width == 0 || rows == 0) return true;
  const int64_t first = reinterpret_cast<intptr_t>(p);
  const int64_t last = first + (rows - 1) * step;
  const int64_t low = first < last ? first : last;
  const int64_t high = (first < last ? last : first) + width;
  return low >= reinterpret_cast<intptr_t>(bufferBegin) && high <= reinterpret_cast<intptr_t>(bufferEnd);
}
