#pragma once
// The main window and its event loop as the window procedure expects them:
// one borderless window, its events as window messages (WinNumbers.h),
// posted messages, timers whose ticks arrive as WM_TIMER, global hot keys,
// a tray icon with its popup menu, message boxes and thread priorities.
// Two backends: SDL2 (the desktop) and headless (memory screens, a script
// of input, deterministic). Window thread only unless a call says so.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IScreenOutput;

// One message for the window procedure. A drop carries its paths.
struct WindowMessage {
  int32_t message = 0;
  intptr_t wParam = 0;
  intptr_t lParam = 0;
  std::vector<std::string> files;
};

// What a headless script waits on; the program answers.
class IScriptProbe {
 public:
  // Seconds of sound the output was given so far.
  virtual double AudioSeconds() = 0;
  // True while no song load runs.
  virtual bool Idle() = 0;

 protected:
  ~IScriptProbe() = default;
};

// A popup menu's items: command numbers and texts; the chosen command, or
// 0 when the menu was dismissed.
struct MenuItem {
  int32_t command;
  const char* text;
};

class IWindowSystem {
 public:
  virtual ~IWindowSystem() = default;

  // --- the window ---
  // Borderless, at (0, 0), width x height, hidden until Show; accepts
  // dropped files; the system's arrow pointer shows over it. False when it
  // cannot be made.
  virtual bool CreateMainWindow(const char* title, int32_t width, int32_t height) = 0;
  // Destroys the window (nothing when there is none); WM_DESTROY follows.
  virtual void DestroyMainWindow() = 0;
  virtual bool HasWindow() const = 0;
  // Shows (raised and focused) or hides it.
  virtual void Show(bool shown) = 0;
  virtual void Raise() = 0;
  virtual void GetWindowRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) = 0;
  virtual void SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  // The window's icon: width x height pixels of 0xAARRGGBB, rows from the
  // top; the backend keeps its own copy. Nothing without a window.
  virtual void SetIcon(const uint32_t* argb, int32_t width, int32_t height) {
    (void)argb, (void)width, (void)height;
  }
  // An opaque handle of the window for plug-ins (never null once made).
  virtual void* Handle() = 0;
  // The window's screen outputs: windowed and full screen. Valid while the
  // window exists (the headless ones for the whole run).
  virtual IScreenOutput* WindowOutput() = 0;
  virtual IScreenOutput* FullScreenOutput() = 0;
  virtual bool GetCursorPos(int32_t* x, int32_t* y) = 0;
  // Shows or hides the system's pointer over the window (while the picture
  // draws a pointer of its own).
  virtual void ShowCursor(bool shown) = 0;

  // --- messages ---
  // True when a message waits (timers due, events, posted messages).
  virtual bool PeekMessage() = 0;
  // Takes the next message, waiting for one; false for WM_QUIT, with the
  // quit code in *code.
  virtual bool GetMessage(WindowMessage& out, int32_t* code) = 0;
  // From any thread.
  virtual void PostMessage(int32_t message, intptr_t wParam, intptr_t lParam) = 0;
  virtual void PostQuitMessage(int32_t code) = 0;

  // --- timers ---
  // Starts timer id (1 ... 64) ticking every ms milliseconds: each tick
  // posts WM_TIMER (wParam id) unless one of that timer is still waiting.
  // False when it cannot be started.
  virtual bool StartTimer(int32_t id, int32_t ms) = 0;
  // Stops it; a tick already posted is dropped.
  virtual void StopTimer(int32_t id) = 0;

  // --- hot keys, tray, menus, boxes ---
  // Registers a global hot key (modifiers: 1 Alt, 2 Ctrl); its presses
  // come as WM_HOTKEY (wParam id). False when refused.
  virtual bool RegisterHotKey(int32_t id, uint32_t modifiers, uint32_t vk) = 0;
  virtual void UnregisterHotKey(int32_t id) = 0;
  // The tray icon; its clicks come as message (lParam 514 left, 517 right).
  virtual bool AddTrayIcon(int32_t message, const char* tip) = 0;
  virtual bool RemoveTrayIcon() = 0;
  virtual int32_t ShowPopupMenu(const MenuItem* items, int32_t count) = 0;
  // A modal box (also on standard error); texts in Shift-JIS.
  virtual void MessageBox(const char* text, const char* caption, bool error) = 0;
  // From any thread: the message box or popup menu that shows now closes
  // (the menu choosing nothing), and none shows from now on: the program
  // is ending.
  virtual void EndBoxes() {}

  // --- priorities (best effort) ---
  virtual void RaiseProcessPriority() = 0;
  virtual void LowerWindowThreadPriority() = 0;

  // --- headless runs ---
  // The script's questions go to probe (null: none).
  virtual void SetScriptProbe(IScriptProbe* probe) { (void)probe; }
  // Non-zero when the run must end with that status (a bad script line or
  // a wait that made no progress).
  virtual int32_t FailureStatus() const { return 0; }
};

// The backend TOLV_PLATFORM chooses (headless, else SDL2).
std::unique_ptr<IWindowSystem> CreateWindowSystem();

// Shift-JIS (code page 932) text as UTF-8; bytes that do not convert are
// kept as '?'.
std::string ShiftJisToUtf8(const char* text);
