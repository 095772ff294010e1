/*
 * Implements the memory screen output. Open records the size, and Show copies each row from its
 * offset into a packed picture and counts shows. WritePng passes that picture to WriteIndexedPng
 * with a stride equal to width.
 */
#include "platform/screen/MemoryScreenOutput.h"

#include <cstring>

#include "platform/screen/IndexedPng.h"

bool MemoryScreenOutput::Open(int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return false;
  open = true;
  width = w;
  height = h;
  // Drops the earlier picture, so WritePng fails until a Show at the new size.
  picture.clear();
  return true;
}

void MemoryScreenOutput::SetPalette(const uint8_t* p) {
  if (p) {
    palette.assign(p, p + 256 * 4);
  } else {
    palette.clear();
  }
}

void MemoryScreenOutput::Show(const uint8_t* pixels, const int32_t* rows) {
  if (!open || !pixels || !rows) return;
  picture.resize(size_t(width) * size_t(height));
  for (int32_t y = 0; y < height; ++y) {
    std::memcpy(picture.data() + size_t(y) * size_t(width), pixels + rows[y], size_t(width));
  }
  ++shows;
}

void MemoryScreenOutput::Close() { open = false; }

bool MemoryScreenOutput::WritePng(const std::string& path, std::string* error) const {
  if (picture.empty()) {
    if (error) *error = path + ": nothing was shown";
    return false;
  }
  return WriteIndexedPng(path, picture.data(), width, height, width,
                         palette.empty() ? nullptr : palette.data(), error);
}
