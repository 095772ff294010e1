#pragma once
// Where a screen's 8-bit frame is shown. One interface, three backends: a
// memory picture (tests, headless runs), an SDL window and that window in
// full screen (SdlScreenOutput.h). Window thread only.
#include <cstdint>

class IScreenOutput {
 public:
  virtual ~IScreenOutput() = default;
  // Prepares to show pictures of width x height pixels; false when the
  // backend cannot (nothing stays open then).
  virtual bool Open(int32_t width, int32_t height) = 0;
  // 256 entries of blue, green, red, 0; applies to the next Show. Null
  // releases the palette: pictures show black until the next one.
  virtual void SetPalette(const uint8_t* palette) = 0;
  // Shows rows 0 ... height - 1 of a picture: row y starts at
  // pixels + rows[y] (rows points at the entry of row 0). Only while open;
  // width and height are those given to Open.
  virtual void Show(const uint8_t* pixels, const int32_t* rows) = 0;
  virtual void Close() = 0;
  // Whether Show waits for the display's vertical sync (full screen's
  // flip option); backends without one ignore it.
  virtual void SetVsync(bool on) { (void)on; }
  // Turns a point of the window (pixels from its top-left, as its mouse
  // events give them) into the point of the picture shown there, undoing
  // the output's scale and centring. A point over the bands around the
  // picture lies outside it (below 0, or at its width or height and past).
  // Unchanged where the picture is shown 1:1 at the window's top-left.
  virtual void WindowToPicture(int32_t* x, int32_t* y) const { (void)x, (void)y; }
};
