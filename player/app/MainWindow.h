#pragma once
// The player's one window: its procedure, the commands of the key map it
// carries out itself (Esc, F2, F9, F12, the task hot key) with every other
// key handed to the demo manager, the mouse in frame pixels, the system's
// pointer where the skin draws none, the timer table (one platform timer
// per entry), the two screen slots, the tray, the four global hot keys,
// opening files and skins, and the order of work when the window closes.
// Window thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/WindowSystem.h"
#include "player/demo/WindowHost.h"
#include "player/faces/PlayerFaces.h"
#include "player/keys/KeyMap.h"

class CScreen;
class CDemoManager;

// Window numbers of the player's own.
constexpr int32_t TrayCallbackMsg = 1312;
constexpr int32_t TrayIconId = 510;
constexpr int32_t MenuExit = 32771;
constexpr int32_t MenuBackToRealWindow = 32772;
constexpr int32_t MenuKeepTaskBar = 32773;
// The hot keys' modifiers.
constexpr uint32_t HotKeyAlt = 1, HotKeyControl = 2;

class CMainWindow final : public IWindowHost {
 public:
  static constexpr int32_t ScreenSlots = 2;
  static constexpr int32_t HotKeyCount = 4;

  // A hot key of the key map and its registration.
  struct HotKeyEntry {
    const char* name;
    uint32_t modifiers;
    uint32_t vk;
    uint16_t id;  // 0 while unregistered
  };

  // The player's faces ({}: no player); startupScript and
  // startDirectory: what F2 reloads, and from where.
  CMainWindow(IWindowSystem& system, const PlayerFaces& player, std::string startDirectory,
              std::string startupScript);
  ~CMainWindow();
  CMainWindow(const CMainWindow&) = delete;
  CMainWindow& operator=(const CMainWindow&) = delete;

  // The window procedure; the message's result.
  intptr_t MainWindowProc(const WindowMessage& message);
  // The work of closing, in order: the tray icon (when hidden), the demo
  // manager and the resources, the current screen, both screens, the
  // window itself (WM_DESTROY follows).
  void Close();
  // Each closing step for tests (null: none).
  void SetTrace(std::vector<std::string>* trace) { trace_ = trace; }

  // --- demo manager ---
  // Creates it over the window's services and attaches the player's faces;
  // it draws every frame. The demo-parts folder goes to it.
  CDemoManager* CreateDemoManager(const std::string& demoParts);
  // Deletes it, then runs the resources' teardown.
  void DestroyDemoManager();
  CDemoManager* DemoManager() const { return demo_.get(); }
  // Runs when the demo manager is gone (DestroyResources).
  void SetResourceTeardown(std::function<void()> teardown) { teardown_ = std::move(teardown); }

  // --- screens ---
  int32_t AddScreen(CScreen* screen);
  // 0 without closing the current screen when index is no slot or its
  // screen cannot show that size; else closes the current one (0 when that
  // fails) and answers the new one's open.
  int32_t SwitchScreen(int32_t index, int32_t width, int32_t height, int32_t depth);
  // F12: the next slot, else slot 0.
  void NextScreen();
  int32_t GetCurrentScreen() const { return current_; }
  int32_t OpenCurrentScreen(int32_t width, int32_t height, int32_t depth);
  int32_t PresentCurrentScreen();
  CScreen* Screen(int32_t slot) const;

  // --- files ---
  // A name ending in ".skin" (longer than that) loads as the skin; 0 when
  // it failed. Anything else goes to the player: 1.
  int32_t OpenFile(const char* path);

  // --- tray and hot keys ---
  void HideToTray();
  int32_t ShowFromTray();
  // setting: the hotkey key (2 Ctrl only, other non-zero Ctrl+Alt).
  void RegisterHotKeys(int32_t first, int32_t end, int32_t setting);
  void UnregisterHotKeys(int32_t first, int32_t end);
  const HotKeyEntry& HotKey(int32_t i) const { return hotKeys_[size_t(i)]; }

  // --- state ---
  bool Active() const { return active_; }
  bool KeepRunning() const { return keepRunning_; }
  bool Hidden() const { return hidden_; }

  // --- IWindowHost ---
  // One platform timer per entry, whose WM_TIMER runs that entry.
  CTimerTable& Timers() override { return timers_; }
  void* GetMainWindow() override { return system_.Handle(); }
  int32_t PostMessage(int32_t message, intptr_t wParam, intptr_t lParam) override;
  bool GetCursorPos(int32_t* x, int32_t* y) override { return system_.GetCursorPos(x, y); }
  int32_t MoveWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t repaint) override;
  void SetScreenPalette(const uint8_t* palette) override;
  void ErrorBox(const char* text, const char* caption) override { system_.MessageBox(text, caption, true); }
  void DrawsPointer() override { pointerDrawn_ = true; }

 private:
  int32_t CloseCurrentScreen();
  // A mouse message's position (x | y << 16, window pixels) in frame
  // pixels: the current screen shows the frame scaled and centred in full
  // screen.
  intptr_t FramePosition(intptr_t position) const;
  void DeleteScreens();
  // The first path of a drop, as OpenFile; a dropped file that does not
  // load leaves the song that plays as it was and shows "Load Song Error!"
  // on the status line.
  void OpenDroppedFiles(const WindowMessage& drop);
  void OnTrayMessage(intptr_t lParam);
  void ShowTrayMenu();
  void OnHotKey(intptr_t id);
  void OnTimer(intptr_t id);
  void OnKeyDown(intptr_t key, intptr_t keyData);
  // A command of the window's own; false for any other (nothing done).
  bool RunWindowCommand(KeyCommand command);
  void ReloadStartupSkin();
  void CannotOpen(const char* path);

  void Step(const char* what) {
    if (trace_) trace_->push_back(what);
  }

  IWindowSystem& system_;
  std::vector<std::string>* trace_ = nullptr;
  PlayerFaces player_;
  std::string startDirectory_;
  std::string startupScript_;
  std::unique_ptr<CDemoManager> demo_;
  std::function<void()> teardown_;

  CTimerTable timers_{[this](int32_t id, int32_t ms) { return system_.StartTimer(id, ms); },
                      [this](int32_t id) { system_.StopTimer(id); }};
  std::array<CScreen*, ScreenSlots> screens_{};
  int32_t screenCount_ = 0;
  int32_t current_ = -1;
  // The system's pointer shows wherever no piece of the skin draws one: it
  // is hidden after a frame in which one did, shown after one without.
  bool pointerDrawn_ = false;
  bool cursorShown_ = true;  // a new window shows it

  std::array<HotKeyEntry, HotKeyCount> hotKeys_{};
  bool active_ = false;
  bool keepRunning_ = false;
  bool hidden_ = false;
};
