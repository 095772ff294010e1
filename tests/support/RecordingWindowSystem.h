#pragma once
// A window system that writes every call it takes, in order, as one line
// of text into `log` ("CreateMainWindow halvoran tol player alpha.1 640 480",
// "window.Open 640 480", "RegisterHotKey 4 3 190", ...), answers from
// fields the test sets (a window, a screen, a timer or a hot key that
// fails), and hands out the messages the test queued. When they are used
// up the window is closed (WM_CLOSE), as the end of a headless script does.
// Start-up's own steps go into the same log (CApplication::SetTrace), so
// the platform calls show where each step makes them. One thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/screen/ScreenOutput.h"
#include "platform/window/WindowSystem.h"

namespace tolvtest {

// A screen output whose calls are logged as "<name>.Open w h",
// "<name>.SetPalette", "<name>.Show", "<name>.Close".
class RecordingScreenOutput final : public IScreenOutput {
 public:
  RecordingScreenOutput(std::vector<std::string>& log, std::string name)
      : log_(log), name_(std::move(name)) {}
  bool Open(int32_t width, int32_t height) override;
  void SetPalette(const uint8_t* palette) override;
  void Show(const uint8_t* pixels, const int32_t* rows) override;
  void Close() override;
  // As if the picture were shown scale times with its top-left at (left,
  // top) of the window (a full screen's placement), rounding down.
  void WindowToPicture(int32_t* x, int32_t* y) const override;

  bool failOpen = false;  // Open answers false
  int32_t left = 0, top = 0, scale = 1;
  bool open = false;
  int shows = 0;
  // The last picture shown, row by row (width x height).
  std::vector<uint8_t> picture;
  int32_t width = 0, height = 0;

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

class RecordingWindowSystem final : public IWindowSystem {
 public:
  RecordingWindowSystem();

  // --- input ---
  void Queue(WindowMessage message) { input_.push_back({false, std::move(message), {}}); }
  void Queue(int32_t message, intptr_t wParam = 0, intptr_t lParam = 0) {
    Queue({message, wParam, lParam, {}});
  }
  // PeekMessage answers false once here: the main loop presents a frame.
  void QueueIdle() { input_.push_back({true, {}, {}}); }
  // Runs call when the loop takes this place in the queue (handing out
  // message 0, which the window ignores):
  // a test acts or looks in the middle of a run.
  void QueueCall(std::function<void()> call) { input_.push_back({false, {}, std::move(call)}); }
  // One WM_TIMER for every running timer without one waiting, by id.
  void QueueTicks();
  // The messages queued, idle passes left out.
  std::vector<int32_t> QueuedMessages() const;
  // Every line of the log that starts with prefix.
  std::vector<std::string> Lines(const std::string& prefix) const;

  // --- answers ---
  bool failCreateWindow = false;
  bool refuseTimers = false;
  std::set<uint32_t> refusedHotKeys;  // by virtual key
  int32_t menuAnswer = 0;             // the popup menu's choice
  int32_t cursorX = 0, cursorY = 0;

  // --- state ---
  std::vector<std::string> log;
  std::map<int32_t, int32_t> timers;  // running: id -> ms
  bool trayIcon = false;
  bool shown = false;
  bool cursorShown = true;
  // Set when GetMessage found nothing to hand out without a window: a real
  // loop would wait for ever there.
  bool starved = false;

  RecordingScreenOutput windowOutput{log, "window"};
  RecordingScreenOutput fullOutput{log, "full"};

  // IWindowSystem
  bool CreateMainWindow(const char* title, int32_t width, int32_t height) override;
  void DestroyMainWindow() override;
  bool HasWindow() const override { return window_; }
  void Show(bool shown) override;
  void Raise() override;
  void GetWindowRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) override;
  void SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void* Handle() override { return this; }
  IScreenOutput* WindowOutput() override { return &windowOutput; }
  IScreenOutput* FullScreenOutput() override { return &fullOutput; }
  bool GetCursorPos(int32_t* x, int32_t* y) override;
  // Logged as "ShowCursor 1" or "ShowCursor 0".
  void ShowCursor(bool shown) override;
  bool PeekMessage() override;
  bool GetMessage(WindowMessage& out, int32_t* code) override;
  void PostMessage(int32_t message, intptr_t wParam, intptr_t lParam) override;
  void PostQuitMessage(int32_t code) override;
  bool StartTimer(int32_t id, int32_t ms) override;
  void StopTimer(int32_t id) override;
  bool RegisterHotKey(int32_t id, uint32_t modifiers, uint32_t vk) override;
  void UnregisterHotKey(int32_t id) override;
  bool AddTrayIcon(int32_t message, const char* tip) override;
  bool RemoveTrayIcon() override;
  int32_t ShowPopupMenu(const MenuItem* items, int32_t count) override;
  // Logged as "MessageBox <caption>: <text in UTF-8>" with " (error)".
  void MessageBox(const char* text, const char* caption, bool error) override;
  void RaiseProcessPriority() override;
  void LowerWindowThreadPriority() override;

 private:
  struct Input {
    bool idle;
    WindowMessage message;
    std::function<void()> call;
  };
  std::deque<Input> input_;
  bool window_ = false;
  bool closeSent_ = false;
  bool quit_ = false;
  int32_t quitCode_ = 0;
  int32_t x_ = 0, y_ = 0, width_ = 0, height_ = 0;
};

}  // namespace tolvtest
