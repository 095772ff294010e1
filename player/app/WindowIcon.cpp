/*
 * Reads an 8-bit BMP into a WindowIcon of 32-bit pixels and picks where that file is looked for.
 * LoadWindowIcon turns each palette index into an opaque colour, except index 0, which becomes
 * fully transparent. WindowIconPath looks in the working directory first and then in the start
 * directory.
 */
#include "player/app/WindowIcon.h"

#include <unistd.h>

#include "player/graphics/CSprite.h"

bool LoadWindowIcon(const std::string& path, WindowIcon& icon) {
  // Cleared first, so every false return leaves the icon empty.
  icon = WindowIcon{};
  CSprite sheet;
  uint8_t colours[256 * 4] = {};
  if (!sheet.LoadBmp(path.c_str(), colours, 0, -1) || sheet.IsRuns() || sheet.width <= 0 || sheet.height <= 0)
    return false;
  // Window managers take icons of a few hundred pixels a side at most.
  if (sheet.width > 256 || sheet.height > 256) return false;
  icon.width = sheet.width;
  icon.height = sheet.height;
  icon.argb.resize(size_t(sheet.width) * size_t(sheet.height));
  for (int32_t y = 0; y < sheet.height; ++y) {
    for (int32_t x = 0; x < sheet.width; ++x) {
      const uint8_t v = sheet.PixelAt(x, y);
      const uint8_t* c = &colours[v * 4];  // blue, green, red, 0
      // Index 0 gives 0, fully transparent; any other index is opaque. Example: an entry with blue
      // 0x10, green 0x20 and red 0x30 gives 0xFF302010.
      icon.argb[size_t(y) * size_t(sheet.width) + size_t(x)] =
          v == 0 ? 0u : 0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[0]);
    }
  }
  return true;
}

std::string WindowIconPath(const std::string& startDirectory) {
  // The working directory is checked with access(); an empty start directory gives the bare name.
  if (::access(WindowIconName, R_OK) == 0 || startDirectory.empty()) return WindowIconName;
  return startDirectory + "/" + WindowIconName;
}
