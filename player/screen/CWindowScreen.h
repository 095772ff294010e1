#pragma once
// The windowed screen: the frame lives in a bottom-up buffer (pitch =
// width, row y at -y * pitch from row 0) and is shown through an output
// (the SDL window, or memory when headless). Every row the row table names
// lies in the buffer, with a guard row at each end; only the frame's rows
// are cleared and shown.
#include "platform/screen/ScreenOutput.h"
#include "player/screen/CScreen.h"

class CWindowScreen : public CScreen {
 public:
  explicit CWindowScreen(IScreenOutput& output);
  ~CWindowScreen() override;
  CWindowScreen(const CWindowScreen&) = delete;
  CWindowScreen& operator=(const CWindowScreen&) = delete;

  void SetupRows(int32_t width, int32_t height, int32_t depth, int32_t pitch) override;
  // 0 for sizes outside 1 ... 2048 x 1 ... 1024, depths other than 8 or an
  // output that cannot open. Opening again releases the earlier buffer.
  int32_t Open(int32_t width, int32_t height, int32_t depth) override;
  int32_t Close() override;
  // Only while open. The 256 entries are copied: the caller's memory (a
  // plug-in's own, which may be unloaded before the next frame) is never
  // read again. Null shows black until the next palette. Given the shared
  // palette (Frame.palette), the screen shows it as it is at every present,
  // also after a close and open: start-up code and plug-ins change it in
  // place.
  void SetPalette(const uint8_t* palette) override;
  void Present() override;
  // As the output shows the frame: 1:1 at the window's top-left.
  void WindowToFrame(int32_t* x, int32_t* y) const override { output.WindowToPicture(x, y); }

  // Told at every open what the window should measure: the window
  // message's size type (SIZE_RESTORED, 0) and width | height << 16.
  using SizeNotify = void (*)(void* context, int32_t sizeType, int32_t size);
  void SetSizeNotify(SizeNotify notify, void* context);

  // Row 0 of the frame.
  uint8_t* FramePixels() const { return rowZero; }

 private:
  void Release();

  IScreenOutput& output;
  uint8_t* rowZero = nullptr;
  uint8_t palette[256 * 4] = {};
  bool followsShared = false;  // the last palette given was Frame.palette
  SizeNotify sizeNotify = nullptr;
  void* sizeContext = nullptr;
};
