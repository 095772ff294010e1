#pragma once
// The SDL2 backend: a borderless window at (0, 0), its events as window
// messages, posted messages and timer ticks as SDL user events, message
// boxes and the tray menu as SDL message boxes, the tray icon a
// StatusNotifierItem whose clicks come back as posted messages.
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/DeferredScreenOutput.h"
#include "platform/window/StatusNotifierItem.h"
#include "platform/window/WindowSystem.h"

union SDL_Event;
struct SDL_Window;

class SdlWindowSystem final : public IWindowSystem {
 public:
  SdlWindowSystem();
  ~SdlWindowSystem() override;
  SdlWindowSystem(const SdlWindowSystem&) = delete;
  SdlWindowSystem& operator=(const SdlWindowSystem&) = delete;

  bool CreateMainWindow(const char* title, int32_t width, int32_t height) override;
  void DestroyMainWindow() override;
  bool HasWindow() const override { return window_ != nullptr; }
  void Show(bool shown) override;
  void Raise() override;
  void GetWindowRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) override;
  void SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void SetIcon(const uint32_t* argb, int32_t width, int32_t height) override;
  void* Handle() override { return window_; }
  IScreenOutput* WindowOutput() override;
  IScreenOutput* FullScreenOutput() override;
  bool GetCursorPos(int32_t* x, int32_t* y) override;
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
  void MessageBox(const char* text, const char* caption, bool error) override;
  void EndBoxes() override;

  void RaiseProcessPriority() override;
  void LowerWindowThreadPriority() override;

 private:
  // Turns one SDL event into the messages it means (none, one or more).
  void Translate(const SDL_Event& event);
  void Key(const SDL_Event& event);
  void Queue(int32_t message, intptr_t wParam, intptr_t lParam);
  intptr_t MouseKeys(uint32_t buttons) const;

  // Global hot keys: grabbed on the X display's root window.
  struct HotKey {
    int32_t id;
    unsigned keycode;
    unsigned modifiers;  // X modifier masks
  };
  void HotKeyEvent(const SDL_Event& event);
  std::vector<HotKey> hotKeys_;
  std::unique_ptr<StatusNotifierItem> tray_;
  StatusNotifierItem::Icon trayIcon_;  // the window's icon, also shown in the tray

  bool videoUp_ = false;
  uint32_t userEvent_ = 0;
  SDL_Window* window_ = nullptr;
  DeferredScreenOutput windowOutput_;
  DeferredScreenOutput fullOutput_;
  std::deque<WindowMessage> queue_;
  std::vector<std::string> drop_;
  bool dropping_ = false;
  bool quit_ = false;
  int32_t quitCode_ = 0;
};
