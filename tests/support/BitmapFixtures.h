#pragma once
// Small 8-bit BMP files built in memory, a resource-pack stand-in that
// serves entries from memory, and a memory screen to draw into: the
// fixtures of the screen, sprite and font tests.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/screen/MemoryScreenOutput.h"
#include "player/resources/ResourceEntries.h"
#include "player/screen/CWindowScreen.h"
#include "player/screen/FrameHook.h"

namespace tolvtest {

struct BmpShape {
  int32_t infoSize = 40;     // information header size
  int32_t colours = 256;     // colour table entries written
  int32_t colourField = -1;  // the header's colour count (-1: as written)
  int32_t bits = 8;
  int32_t compression = 0;
  bool topDown = false;       // negative height
  bool padRows = true;        // rows filled to a multiple of 4 bytes
  int32_t gapAfterTable = 0;  // bytes between the table and the pixels (data offset)
  int32_t cutPixels = 0;      // bytes missing at the end
};

// pixels: width x height, rows from the top. Colour entry i is
// {i, 255 - i, i ^ 0x55, 0} unless colours are given.
inline std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                                    BmpShape shape = {}, const std::vector<uint8_t>* table = nullptr) {
  auto put32 = [](std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  auto put16 = [](std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  const uint32_t stride = shape.padRows ? (uint32_t(width) + 3) & ~3u : uint32_t(width);
  const uint32_t dataOffset =
      14 + uint32_t(shape.infoSize) + uint32_t(shape.colours) * 4 + uint32_t(shape.gapAfterTable);
  std::vector<uint8_t> out = {'B', 'M'};
  put32(out, dataOffset + stride * uint32_t(height));
  put32(out, 0);
  put32(out, dataOffset);
  put32(out, uint32_t(shape.infoSize));
  put32(out, uint32_t(width));
  put32(out, uint32_t(shape.topDown ? -height : height));
  put16(out, 1);
  put16(out, uint32_t(shape.bits));
  put32(out, uint32_t(shape.compression));
  put32(out, stride * uint32_t(height));
  put32(out, 2835);
  put32(out, 2835);
  put32(out, uint32_t(shape.colourField >= 0 ? shape.colourField : shape.colours));
  put32(out, 0);
  out.resize(14 + size_t(shape.infoSize), 0);
  for (int32_t i = 0; i < shape.colours; ++i) {
    if (table) {
      out.insert(out.end(), table->begin() + i * 4, table->begin() + i * 4 + 4);
    } else {
      out.insert(out.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i ^ 0x55), 0});
    }
  }
  out.resize(out.size() + size_t(shape.gapAfterTable), 0xEE);
  for (int32_t r = 0; r < height; ++r) {
    const int32_t y = shape.topDown ? r : height - 1 - r;
    out.insert(out.end(), pixels.begin() + size_t(y) * size_t(width),
               pixels.begin() + size_t(y + 1) * size_t(width));
    out.resize(out.size() + (stride - uint32_t(width)), 0);
  }
  out.resize(out.size() - size_t(shape.cutPixels));
  return out;
}

// Numbered entries from memory; OpenEntry hands out a memory stream.
class MemoryEntries : public IResourceEntries {
 public:
  std::map<int, std::vector<uint8_t>> entries;
  int opens = 0;

  uint8_t* ReadEntry(int index, int32_t* length) override {
    auto it = entries.find(index);
    if (it == entries.end()) return nullptr;
    ++opens;
    uint8_t* block = new uint8_t[it->second.size() + 1];
    if (!it->second.empty()) std::memcpy(block, it->second.data(), it->second.size());
    *length = int32_t(it->second.size());
    return block;
  }
  FILE* OpenEntry(int index, int32_t* length) override {
    auto it = entries.find(index);
    if (it == entries.end()) return nullptr;
    ++opens;
    *length = int32_t(it->second.size());
    // An empty entry still gives a stream.
    static uint8_t empty = 0;
    return fmemopen(it->second.empty() ? &empty : it->second.data(),
                    it->second.empty() ? 1 : it->second.size(), "rb");
  }
};

// A window screen on the memory output, open at the size given; its frame
// is the current frame (Frame.pixels) at once, so drawing code can run
// outside a present. Present() runs `draw` as the frame hook.
class MemoryScreen : public IFrameHook {
 public:
  explicit MemoryScreen(int32_t width = 64, int32_t height = 32) : screen(output) {
    opened = screen.Open(width, height, 8);
    Frame.pixels = screen.FramePixels();
  }
  bool Opened() const { return opened == 1; }
  // Pixel (x, y) of the frame as it stands (not only after a present).
  uint8_t At(int32_t x, int32_t y) const { return screen.FramePixels()[Frame.Rows()[y] + x]; }
  uint8_t* Address(int32_t x, int32_t y) const { return screen.FramePixels() + Frame.Rows()[y] + x; }
  void Clear() {
    for (int32_t y = 0; y < screen.Height(); ++y) std::memset(Address(0, y), 0, size_t(screen.Width()));
  }
  // Counts the frame pixels that are not 0.
  int32_t Inked() const {
    int32_t n = 0;
    for (int32_t y = 0; y < screen.Height(); ++y) {
      for (int32_t x = 0; x < screen.Width(); ++x) n += At(x, y) != 0;
    }
    return n;
  }
  template <typename F>
  void Present(F&& f) {
    draw = std::forward<F>(f);
    screen.SetFrameHook(this);
    screen.Present();
    screen.SetFrameHook(nullptr);
  }
  void OnFrame(uint8_t*) override {
    if (draw) draw();
  }

  MemoryScreenOutput output;
  CWindowScreen screen;
  int32_t opened = 0;
  std::function<void()> draw;
};

}  // namespace tolvtest
