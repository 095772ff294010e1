/*
 * Opens an 8-bit full-screen output at the smallest listed display mode that holds the frame. The
 * frame is placed in a centred column of a guarded surface. At each Present the frame hook draws
 * into that column, and then the surface and row table go to the output. Release undoes both the
 * output and the buffer and is shared by Close and the destructor.
 */
#include "player/screen/CFullScreen.h"

#include <cstring>

#include "player/screen/FrameHook.h"

CFullScreen::CFullScreen(IScreenOutput& out) : output(out) {}

CFullScreen::~CFullScreen() { Release(); }

void CFullScreen::ChooseMode(int32_t w, int32_t h, int32_t* mw, int32_t* mh) {
  static const struct { int32_t width, height; } modes[] = {{320, 200}, {320, 240}, {640, 480}, {800, 600}};
  for (const auto& m : modes) {
    // The first mode that holds both sides wins: 400 x 300 skips 320 x 240 and gets 640 x 480,
    // while 800 x 700 fits none and gets 1024 x 768.
    if (w <= m.width && h <= m.height) {
      *mw = m.width;
      *mh = m.height;
      return;
    }
  }
  *mw = 1024;
  *mh = 768;
}

bool CFullScreen::CanShow(int32_t w, int32_t h, int32_t d) const {
  return CScreen::CanShow(w, h, d) && w <= 1024 && h <= 768;
}

void CFullScreen::SetupRows(int32_t, int32_t, int32_t, int32_t) {
  for (int32_t y = FrameRowFirst; y <= FrameRowLast; ++y) rowTable[1024 + y] = y * pitch;
}

int32_t CFullScreen::Open(int32_t w, int32_t h, int32_t d) {
  if (isOpen || !CanShow(w, h, d)) return 0;
  BaseOpen(w, h, d);
  int32_t modeWidth = 0, modeHeight = 0;
  ChooseMode(w, h, &modeWidth, &modeHeight);
  pitch = modeWidth;
  lines = modeHeight;
  if (!output.Open(modeWidth, modeHeight)) return 0;
  // Set before allocating, so that after a failed allocation Release still closes the output.
  outputOpen = true;
  // Row 0 of the surface follows a guard row and the 1024 rows above it;
  // the frame's horizontal offset stays within the guard row after the last.
  uint8_t* base = AllocateBuffer();
  if (!base) return 0;
  surface = base + size_t(1 - FrameRowFirst) * size_t(pitch);
  SetPalette(Frame.palette);
  SetupRows(w, h, d, pitch);
  PublishLayout();
  return 1;
}

void CFullScreen::Release() {
  if (outputOpen) output.Close();
  outputOpen = false;
  ReleaseBuffer();
  surface = nullptr;
  palettePending = false;
}

int32_t CFullScreen::Close() {
  if (!isOpen) return 0;
  Release();
  BaseClose();
  return 1;
}

void CFullScreen::SetPalette(const uint8_t* p) {
  if (!isOpen || !outputOpen) return;
  palettePending = false;
  if (!p) return;
  std::memcpy(palette, p, sizeof palette);
  palettePending = true;
}

int32_t CFullScreen::FrameColumn() const {
  // With a pitch of 640 and a frame 400 wide, the frame starts at column 120.
  return Frame.displayWidth < pitch ? (pitch - Frame.displayWidth) / 2 : 0;
}

void CFullScreen::WindowToFrame(int32_t* x, int32_t* y) const {
  if (!isOpen || !outputOpen) return;
  output.WindowToPicture(x, y);
  *x -= FrameColumn();
}

void CFullScreen::Present() {
  IFrameHook* hook = frameHook;
  if (!isOpen || !buffer || !hook) return;
  std::memset(surface, 0, size_t(lines) * size_t(pitch));
  const int32_t offset = FrameColumn();
  Frame.pixels = surface + offset;
  hook->OnFrame(surface + offset);
  // The hook may have closed the screen while drawing, so the state is checked again before
  // anything is shown.
  if (!isOpen || !buffer) return;
  if (palettePending) {
    output.SetPalette(palette);
    palettePending = false;
  }
  output.SetVsync(Frame.flipOption != 0);
  output.Show(surface, rowTable + 1024);
}
