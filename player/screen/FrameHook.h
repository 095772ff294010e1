#pragma once
// What a screen's present runs between clearing and showing the frame: the
// demo manager's frame (every placed instance draws). A screen presents
// nothing while it has no hook (CScreen::SetFrameHook).
#include <cstdint>

class IFrameHook {
 public:
  // pixels: the frame's top-left pixel; rows through Frame.Rows().
  virtual void OnFrame(uint8_t* pixels) = 0;

 protected:
  ~IFrameHook() = default;
};
