#include "player/screen/CScreen.h"

#include <cstring>

#include "player/screen/FrameHook.h"

namespace {
IFrameHook* CurrentFrameHook = nullptr;
}

void SetFrameHook(IFrameHook* hook) { CurrentFrameHook = hook; }
IFrameHook* GetFrameHook() { return CurrentFrameHook; }

void CScreen::BaseOpen(int32_t w, int32_t h, int32_t d) {
  width = w;
  height = h;
  depth = d;
  Frame.displayWidth = w;
  Frame.displayHeight = h;
  Frame.displayDepth = d;
  isOpen = 1;
}

void CScreen::PublishLayout(const uint8_t* begin, const uint8_t* end) const {
  std::memcpy(Frame.rowTable, rowTable, sizeof rowTable);
  Frame.pitch = pitch;
  Frame.lines = lines;
  Frame.bufferBegin = begin;
  Frame.bufferEnd = end;
}

void CScreen::WithdrawLayout(const uint8_t* begin) const {
  if (!begin || Frame.bufferBegin != begin) return;
  Frame.bufferBegin = nullptr;
  Frame.bufferEnd = nullptr;
  Frame.pixels = nullptr;
}
