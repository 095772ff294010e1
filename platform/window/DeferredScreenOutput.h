#pragma once
// A screen output that exists before its window: opening it before the
// window is there succeeds (the frame is kept in memory only, as a bitmap
// screen would be), and the real output opens with the same size once the
// window attaches it. Shows before that go nowhere.
#include <memory>
#include <vector>

#include "platform/screen/ScreenOutput.h"

class DeferredScreenOutput final : public IScreenOutput {
 public:
  bool Open(int32_t width, int32_t height) override;
  void SetPalette(const uint8_t* palette) override;
  void Show(const uint8_t* pixels, const int32_t* rows) override;
  void Close() override;
  void SetVsync(bool on) override;
  // The real output's, while it is open.
  void WindowToPicture(int32_t* x, int32_t* y) const override;

  // The window's output from now on; opened at once when this one is open.
  // False when that open fails (this output then counts as closed).
  bool Attach(std::unique_ptr<IScreenOutput> real);
  // Before the window goes: the real output is closed and dropped.
  void Detach();

 private:
  std::unique_ptr<IScreenOutput> real_;
  bool open_ = false;
  int32_t width_ = 0, height_ = 0;
  bool vsync_ = false;
  std::vector<uint8_t> palette_;
};
