#pragma once
// What the demo manager and the host services need of the main window: its
// timers, its handle, posted messages, the cursor and the window's place,
// the current screen's palette, the error box and whether a piece draws
// the pointer. The player program's window implements it; the tests use a
// fake that runs timers on demand. Window thread only.
#include <cstdint>

#include "player/demo/TimerTable.h"

class IWindowHost {
 public:
  // The window's one timer table: callbacks on the window thread.
  virtual CTimerTable& Timers() = 0;
  // The platform's handle of the main window, opaque to plug-ins.
  virtual void* GetMainWindow() = 0;
  // Posts a window message (the Windows numbers of WinNumbers.h).
  virtual int32_t PostMessage(int32_t message, intptr_t wParam, intptr_t lParam) = 0;
  // The cursor's position on the desktop; false when unknown.
  virtual bool GetCursorPos(int32_t* x, int32_t* y) = 0;
  virtual int32_t MoveWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t repaint) = 0;
  // Applies 256 entries of blue, green, red, 0 to the current screen.
  virtual void SetScreenPalette(const uint8_t* palette) = 0;
  // A modal error box (standard error when headless); Shift-JIS texts.
  virtual void ErrorBox(const char* text, const char* caption) = 0;
  // A piece of the skin draws the mouse pointer in the frame being drawn:
  // the system's stays hidden over the window until a frame draws none.
  virtual void DrawsPointer() {}

 protected:
  ~IWindowHost() = default;
};
