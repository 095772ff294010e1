// The 8-bit BMP reader (skins, sheets, font sheets, textures) on hostile
// bytes; what it reads is also encoded and drawn into a small frame.
#include <cstddef>
#include <cstdint>

#include "platform/screen/MemoryScreenOutput.h"
#include "player/graphics/CSprite.h"
#include "player/screen/CWindowScreen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryScreenOutput output;
  static CWindowScreen screen(output);
  static const bool opened = screen.Open(64, 48, 8) == 1;
  Frame.pixels = screen.FramePixels();
  uint8_t colours[256 * 4];
  CSprite bitmap;
  if (!bitmap.ReadBmpData(data, size, colours, size ? data[0] : 0, size > 1 ? int8_t(data[1]) : -1)) return 0;
  CSprite sprite;
  const int32_t rect[4] = {0, 0, bitmap.width < 300 ? bitmap.width : 300,
                           bitmap.height < 200 ? bitmap.height : 200};
  if (sprite.Encode(bitmap, rect, 0) && opened) {
    sprite.Draw(-3, -2);
    sprite.DrawTo(screen.FramePixels());
    sprite.DrawWindow(1, 1, 2, 0, 40, 30);
  }
  return 0;
}
