#pragma once
// The command line of tolv-demo-render.
#include <cstdint>
#include <string>
#include <vector>

struct DemoRenderKey {
  int32_t frame;  // pressed before this frame is drawn (0 = the first)
  int32_t key;    // virtual-key code
  bool ctrl;
};

struct DemoRenderOptions {
  std::string skin = "startup.skin";
  std::string song;
  double toneHz = 0;  // used when no song is given; 0 = silence
  int32_t frames = 100;
  int32_t every = 1;
  std::vector<DemoRenderKey> keys;
  std::string outDir;
  bool help = false;
};

extern const char* const DemoRenderUsage;

// false with error set for anything malformed.
bool ParseDemoRenderOptions(int argc, char** argv, DemoRenderOptions& opt, std::string& error);
// A key name: one letter or digit, "space", "pgup", "pgdn", "up", "down",
// "left", "right", "enter", "tab", "esc", "f1" ... "f12", or a key code
// 1..255 as a number of two or more decimal digits (33) or in hexadecimal
// (0x21); -1 when unknown.
int32_t ParseKeyName(const std::string& name);
