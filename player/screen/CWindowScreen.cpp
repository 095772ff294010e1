/*
 * Keeps an 8-bit frame in a buffer whose rows run bottom-up from rowZero, and hands each finished
 * frame to an IScreenOutput. Open lays out the rows and allocates the buffer before it opens the
 * output, and undoes both if either fails. Present clears the frame's rows, runs the frame hook,
 * brings the palette up to date and shows the result. Release drops the output and buffer
 * together.
 */
#include "player/screen/CWindowScreen.h"

#include <cstring>

#include "player/screen/FrameHook.h"

namespace {
constexpr int32_t SizeRestored = 0;  // the window message's SIZE_RESTORED
}

CWindowScreen::CWindowScreen(IScreenOutput& out) : output(out) {}

CWindowScreen::~CWindowScreen() { Release(); }

void CWindowScreen::SetupRows(int32_t, int32_t h, int32_t, int32_t p) {
  pitch = p;
  lines = h;
  Frame.pitch = p;
  Frame.lines = h;
  // Row y lies -y * pitch bytes from row 0, so with pitch 640 row 1 starts 640 bytes before row 0
  // and entry 1 holds -640.
  for (int32_t y = FrameRowFirst; y <= FrameRowLast; ++y) rowTable[1024 + y] = -y * p;
}

int32_t CWindowScreen::Open(int32_t w, int32_t h, int32_t d) {
  if (!CanShow(w, h, d)) return 0;
  // Start-up opens this screen twice; the second open replaces the first.
  Release();
  BaseOpen(w, h, d);
  SetupRows(w, h, d, w);
  // Rows 1023 ... -1024 lie bottom-up between two guard rows.
  uint8_t* base = AllocateBuffer();
  // Row 1023 lies 1023 pitches before row 0, so putting row 0 1024 pitches in leaves the first row
  // of the buffer below it.
  rowZero = base ? base + size_t(1 + FrameRowLast) * size_t(pitch) : nullptr;
  if (!rowZero || !output.Open(w, h)) {
    ReleaseBuffer();
    rowZero = nullptr;
    BaseClose();
    return 0;
  }
  PublishLayout();
  // For 640 x 480 the size argument is 640 | 480 << 16 = 0x01E00280.
  if (sizeNotify) sizeNotify(sizeContext, SizeRestored, w | h << 16);
  return 1;
}

void CWindowScreen::Release() {
  if (!buffer) return;
  output.Close();
  ReleaseBuffer();
  rowZero = nullptr;
}

int32_t CWindowScreen::Close() {
  Release();
  BaseClose();
  return 1;
}

void CWindowScreen::SetPalette(const uint8_t* p) {
  if (!isOpen || !buffer) return;
  // This is recorded before the null check, so a null palette also stops following the shared one.
  followsShared = p == Frame.palette;
  if (!p) {
    output.SetPalette(nullptr);
    return;
  }
  std::memcpy(palette, p, sizeof palette);
  output.SetPalette(palette);
}

void CWindowScreen::Present() {
  IFrameHook* hook = frameHook;
  if (!isOpen || !buffer || !hook) return;
  // This clears rows lines-1 down to 0. Row lines-1 has the lowest address, and lines * pitch
  // bytes from there end with row 0.
  std::memset(rowZero - size_t(lines - 1) * size_t(pitch), 0, size_t(lines) * size_t(pitch));
  Frame.pixels = rowZero;
  hook->OnFrame(rowZero);
  // A frame that closed this screen shows nothing.
  if (!isOpen || !buffer) return;
  if (Frame.paletteChanged) {
    SetPalette(Frame.palette);
    Frame.paletteChanged = 0;
  } else if (followsShared && std::memcmp(palette, Frame.palette, sizeof palette) != 0) {
    std::memcpy(palette, Frame.palette, sizeof palette);
    output.SetPalette(palette);
  }
  output.Show(rowZero, rowTable + 1024);
}

void CWindowScreen::SetSizeNotify(SizeNotify notify, void* context) {
  sizeNotify = notify;
  sizeContext = context;
}
