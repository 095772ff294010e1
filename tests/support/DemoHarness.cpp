/*
 * Sets up a demo manager on fakes around a real window screen that draws into memory. The
 * constructor attaches the fake player's faces, makes the manager the screen's frame hook, opens
 * the screen and starts the fake clock; the destructor detaches the window and closes the screen.
 * Frame moves that clock before each present, and Pixel reads what the last present left in the
 * memory output.
 */
#include "support/DemoHarness.h"

#include "player/fonts/Fonts.h"
#include "player/resources/ResourcePack.h"
#include "support/TestPaths.h"

namespace tolvtest {

DemoHarness::DemoHarness(int32_t width, int32_t height) {
  manager.AttachPlayer(player.Faces());
  screen.SetFrameHook(&manager);
  screen.Open(width, height, 8);
  window.screen = &screen;
  FakeWindowHost::SetTicks(ticks_);
}

DemoHarness::~DemoHarness() {
  window.screen = nullptr;
  screen.Close();
}

bool DemoHarness::LoadResources() {
  CResourcePack pack;
  if (!pack.Open((RunDir() + "/tolv.tpk").c_str())) return false;
  const bool palette = BuildPalette(pack);
  LoadFonts(pack);
  // ::Frame is the global frame, not this class's Frame method; its palette reaches the screen
  // even when BuildPalette fails.
  screen.SetPalette(::Frame.palette);
  return palette;
}

void DemoHarness::Frame(uint32_t stepMs) {
  ticks_ += stepMs;
  FakeWindowHost::SetTicks(ticks_);
  screen.Present();
}

int32_t DemoHarness::Key(int32_t key, bool hold) {
  window.SetKey(key, true);
  const int32_t answer = manager.OnKeyDown(key, 1);
  if (!hold) {
    window.SetKey(key, false);
    manager.OnKeyUp(key, int32_t(0xC0000001u));
  }
  return answer;
}

void DemoHarness::Click(int32_t x, int32_t y) {
  // x goes in the low 16 bits and y in the high 16: (3, 5) packs to 0x00050003.
  const int32_t position = int32_t((uint32_t(x) & 0xFFFF) | (uint32_t(y) << 16));
  manager.OnMouse(WM_LBUTTONDOWN, MK_LBUTTON, position);
  manager.OnMouse(WM_LBUTTONUP, 0, position);
}

uint8_t DemoHarness::Pixel(int32_t x, int32_t y) const {
  // Out-of-range points, and any point before the first present (empty picture), read as 0.
  if (x < 0 || y < 0 || x >= output.Width() || y >= output.Height() || output.Picture().empty()) return 0;
  return output.Picture()[size_t(y) * size_t(output.Width()) + size_t(x)];
}

}  // namespace tolvtest
