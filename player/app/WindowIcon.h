#pragma once
// The window's icon: the project's 8-bit sheet "tolv-icon.bmp" (working
// directory first, then the start directory) as 32-bit pixels, pixel
// value 0 transparent.
#include <cstdint>
#include <string>
#include <vector>

struct WindowIcon {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> argb;  // 0xAARRGGBB, rows from the top
};

constexpr const char* WindowIconName = "tolv-icon.bmp";

// False, leaving icon empty, when the file is missing or no 8-bit BMP.
bool LoadWindowIcon(const std::string& path, WindowIcon& icon);
// The icon's path: WindowIconName in the working directory, else in the
// start directory.
std::string WindowIconPath(const std::string& startDirectory);
