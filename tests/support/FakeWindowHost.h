#pragma once
// A main window for the demo host's tests: the window's timer table, whose
// timers run only when the test says so, the keyboard state plug-ins read through GetKeyState, a
// settable clock behind GetTickCount, and a record of every posted message,
// move, palette and error box. A palette goes on to the screen, when one
// is set, as the main window hands it to its current screen.
#include <cstdint>
#include <string>
#include <vector>

#include "player/demo/WindowHost.h"

class CScreen;

namespace tolvtest {

class FakeWindowHost : public IWindowHost {
 public:
  // Clears the key table and puts the clock at 0 (SetTicks moves it).
  FakeWindowHost();
  // The key table cleared, the monotonic clock back.
  ~FakeWindowHost();
  FakeWindowHost(const FakeWindowHost&) = delete;
  FakeWindowHost& operator=(const FakeWindowHost&) = delete;

  CTimerTable& Timers() override { return timers_; }
  void* GetMainWindow() override { return this; }
  int32_t PostMessage(int32_t message, intptr_t wParam, intptr_t lParam) override;
  bool GetCursorPos(int32_t* x, int32_t* y) override;
  int32_t MoveWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t repaint) override;
  void SetScreenPalette(const uint8_t* palette) override;
  void ErrorBox(const char* text, const char* caption) override;

  // One timer pass: every timer running when it starts whose interval is
  // ms (0: any interval) is called once, unless stopped meanwhile; those
  // that answer 0 end. The number of callbacks made.
  int RunTimers(int32_t ms = 0);
  int TimerCount() const;

  // Keyboard state (GetKeyState) and the clock (GetTickCount).
  void SetKey(int32_t key, bool down);
  static void SetTicks(uint32_t ms);

  struct Posted {
    int32_t message;
    intptr_t wParam, lParam;
  };
  std::vector<Posted> posted;
  std::vector<std::string> moves;   // "x y w h repaint"
  std::vector<std::string> errors;  // "caption: text"
  int palettes = 0;
  CScreen* screen = nullptr;
  int32_t cursorX = 0, cursorY = 0;

 private:
  // The platform's part: every timer starts; its ticks are RunTimers.
  CTimerTable timers_{[](int32_t, int32_t) { return true; }, [](int32_t) {}};
};

}  // namespace tolvtest
