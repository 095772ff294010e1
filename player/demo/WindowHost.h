#pragma once
// What the demo manager and the host services need of the main window: its
// timers, its handle, posted messages, the cursor and the window's place,
// the current screen's palette and the error box. The player program's
// window implements it; the tests use a fake that runs timers on demand.
// Window thread only.
#include <cstdint>

extern "C" {
// A timer callback: non-zero keeps the timer running, 0 ends it.
typedef int32_t (*WindowTimerProc)(void* user);
}

class IWindowHost {
 public:
  // Starts a timer that calls callback (user) about every ms milliseconds
  // on the window thread until it answers 0 or is killed; its id, 0 when
  // none could be started. Ids are not reused while the timer runs.
  virtual int32_t AddTimer(WindowTimerProc callback, int32_t ms, void* user) = 0;
  // Stops the timer of that id (also from inside its own callback); 1 when
  // one was running.
  virtual int32_t KillTimer(int32_t id) = 0;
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

 protected:
  ~IWindowHost() = default;
};
