#pragma once
// The memory backend: keeps the last picture shown (top-down, width bytes a
// row) and the last palette applied, and writes them as an indexed PNG.
// Shows are not paced.
#include <string>
#include <vector>

#include "platform/screen/ScreenOutput.h"

class MemoryScreenOutput : public IScreenOutput {
 public:
  bool Open(int32_t width, int32_t height) override;
  void SetPalette(const uint8_t* palette) override;
  void Show(const uint8_t* pixels, const int32_t* rows) override;
  void Close() override;

  bool IsOpen() const { return open; }
  int32_t Width() const { return width; }
  int32_t Height() const { return height; }
  int32_t ShowCount() const { return shows; }
  // The picture of the last Show (empty before one), pixel (x, y) at
  // y * Width() + x.
  const std::vector<uint8_t>& Picture() const { return picture; }
  // The last palette applied, in blue, green, red, 0 order; empty when none
  // was applied or it was released.
  const std::vector<uint8_t>& Palette() const { return palette; }
  // Writes the last picture with the last palette (black without one) as
  // an 8-bit indexed PNG, never over path with a half-written file. False,
  // with *error set when given, on failure.
  bool WritePng(const std::string& path, std::string* error = nullptr) const;

 private:
  bool open = false;
  int32_t width = 0;
  int32_t height = 0;
  int32_t shows = 0;
  std::vector<uint8_t> picture;
  std::vector<uint8_t> palette;
};
