/*
 * Stands in for the window's screen output. It keeps the size of the last successful Open, the
 * last palette and the vsync wish, and forwards each call to the attached output when there is
 * one. Attach replays all three onto a new output, so a picture opened before the window exists
 * shows on the window once it comes.
 */
#include "platform/window/DeferredScreenOutput.h"

bool DeferredScreenOutput::Open(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  if (real_ && !real_->Open(width, height)) {
    open_ = false;
    return false;
  }
  open_ = true;
  width_ = width;
  height_ = height;
  return true;
}

void DeferredScreenOutput::SetPalette(const uint8_t* palette) {
  if (palette) {
    palette_.assign(palette, palette + 256 * 4);
  } else {
    palette_.clear();
  }
  if (real_) real_->SetPalette(palette);
}

void DeferredScreenOutput::Show(const uint8_t* pixels, const int32_t* rows) {
  if (real_ && open_) real_->Show(pixels, rows);
}

void DeferredScreenOutput::Close() {
  if (real_ && open_) real_->Close();
  open_ = false;
}

void DeferredScreenOutput::SetVsync(bool on) {
  vsync_ = on;
  if (real_) real_->SetVsync(on);
}

void DeferredScreenOutput::WindowToPicture(int32_t* x, int32_t* y) const {
  if (real_ && open_) real_->WindowToPicture(x, y);
}

// Any earlier output is closed and dropped first. Vsync and the palette go in before Open, so the
// first frame shown already has them.
bool DeferredScreenOutput::Attach(std::unique_ptr<IScreenOutput> real) {
  Detach();
  real_ = std::move(real);
  if (!real_) return false;
  real_->SetVsync(vsync_);
  if (!palette_.empty()) real_->SetPalette(palette_.data());
  if (open_ && !real_->Open(width_, height_)) {
    open_ = false;
    return false;
  }
  return true;
}

void DeferredScreenOutput::Detach() {
  if (real_ && open_) real_->Close();
  real_.reset();
}
