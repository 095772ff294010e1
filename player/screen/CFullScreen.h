#pragma once
// The full screen: the frame sits in a top-down surface of the display
// mode the requested size falls into (row y at y * pitch, pitch = the
// mode's width), centred horizontally, and the output shows the whole
// surface over the desktop. Every row the row table names lies in the
// surface's buffer.
#include "platform/screen/ScreenOutput.h"
#include "player/screen/CScreen.h"

class CFullScreen : public CScreen {
 public:
  explicit CFullScreen(IScreenOutput& output);
  ~CFullScreen() override;
  CFullScreen(const CFullScreen&) = delete;
  CFullScreen& operator=(const CFullScreen&) = delete;

  // The display mode for a requested size: 320 x 200, 320 x 240, 640 x 480,
  // 800 x 600, else 1024 x 768.
  static void ChooseMode(int32_t width, int32_t height, int32_t* modeWidth, int32_t* modeHeight);

  // Sizes of 1 ... 1024 x 1 ... 768 (a larger display would start the
  // frame before its row and run past the surface) at depth 8.
  bool CanShow(int32_t width, int32_t height, int32_t depth) const override;

  void SetupRows(int32_t width, int32_t height, int32_t depth, int32_t pitch) override;
  // 0 when already open, for what it cannot show, or for an output that
  // cannot open (the screen then counts as open until closed).
  int32_t Open(int32_t width, int32_t height, int32_t depth) override;
  int32_t Close() override;
  // Only while open: the palette is copied and applied at the next
  // present; null releases it and applies none.
  void SetPalette(const uint8_t* palette) override;
  void Present() override;
  // Through the output's scale and centring of the mode's surface, then
  // the frame's place in it.
  void WindowToFrame(int32_t* x, int32_t* y) const override;

  bool PalettePending() const { return palettePending; }
  // Row 0 of the mode's surface.
  uint8_t* Surface() const { return surface; }

 private:
  void Release();
  // The frame's first column in the surface's rows: centred in a wider
  // mode, never before the row's start.
  int32_t FrameColumn() const;

  IScreenOutput& output;
  bool outputOpen = false;
  uint8_t* surface = nullptr;
  bool palettePending = false;
  uint8_t palette[256 * 4] = {};
};
