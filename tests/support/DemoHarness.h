#pragma once
// A demo manager on fakes, with a real window screen drawing into memory:
// what a demo plug-in's tests load it into. Typical use:
//
//   tolvtest::DemoHarness h;                       // 640 x 480, player attached
//   h.LoadResources();                             // palette and fonts of tolv.tpk
//   int slot = h.manager.LoadDemo(-1, path, nullptr);
//   int index = h.manager.PutDemo(slot, 10, 20, -1);
//   h.Frame();                                     // one frame drawn
//   EXPECT_EQ(h.Pixel(12, 22), 27);
//   h.Key('F');                                    // key down and up
//   h.WritePng(dir + "/shot.png");
//
// Plug-ins read GetKeyState and GetTickCount from the fake window's key
// table and clock (h.window.SetKey, FakeWindowHost::SetTicks).
#include <cstdint>
#include <string>

#include "WinNumbers.h"
#include "platform/screen/MemoryScreenOutput.h"
#include "player/demo/DemoManager.h"
#include "player/demo/HostServices.h"
#include "player/screen/CWindowScreen.h"
#include "support/FakePlayer.h"
#include "support/FakeWindowHost.h"

namespace tolvtest {

class DemoHarness {
 public:
  explicit DemoHarness(int32_t width = 640, int32_t height = 480);
  ~DemoHarness();
  DemoHarness(const DemoHarness&) = delete;
  DemoHarness& operator=(const DemoHarness&) = delete;

  // The program's palette and fonts from the resource pack of the run
  // directory, as at start-up; false when the pack cannot be read.
  bool LoadResources();
  // One frame: cleared, every instance drawn, shown (the clock moves by
  // stepMs first).
  void Frame(uint32_t stepMs = 20);
  // Key down (and up, unless held) as the window forwards them, the key
  // table kept; the down message's answer.
  int32_t Key(int32_t key, bool hold = false);
  // A left click (down and up) at window pixel (x, y).
  void Click(int32_t x, int32_t y);
  // Pixel (x, y) of the last frame shown.
  uint8_t Pixel(int32_t x, int32_t y) const;
  bool WritePng(const std::string& path) const { return output.WritePng(path); }

  FakePlayer player;
  FakeWindowHost window;
  MemoryScreenOutput output;
  CWindowScreen screen{output};
  CDemoManager manager{&window};
  // The test stands where a plug-in's code runs: host services it calls
  // reach this manager.
  CHostServicesScope services{manager};

 private:
  uint32_t ticks_ = 1000;
};

}  // namespace tolvtest
