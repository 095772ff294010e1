#pragma once
// The headless backend: no display. The window is a record, its screens
// are memory pictures, and its input comes from the script TOLV_SCRIPT
// names (one command a line, '#' comments; docs/headless.md lists them). A line
// runs once every message before it was taken; waits (frames, wait-audio,
// wait-idle) hold the script, and 30 s without progress ends the run with
// status 2, as does a bad line. The end of the script closes the window.
// Timers tick on the monotonic clock.
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/screen/MemoryScreenOutput.h"
#include "platform/window/WindowSystem.h"

class HeadlessWindowSystem final : public IWindowSystem {
 public:
  // scriptPath empty: no input (the run closes once started). A script
  // that cannot be read fails the run.
  explicit HeadlessWindowSystem(const std::string& scriptPath);
  // The script from text (tests).
  static std::unique_ptr<HeadlessWindowSystem> FromText(const std::string& text);
  ~HeadlessWindowSystem() override;

  bool CreateMainWindow(const char* title, int32_t width, int32_t height) override;
  void DestroyMainWindow() override;
  bool HasWindow() const override { return created_; }
  void Show(bool shown) override;
  void Raise() override {}
  void GetWindowRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) override;
  void SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void SetIcon(const uint32_t* argb, int32_t width, int32_t height) override;
  void* Handle() override { return this; }
  IScreenOutput* WindowOutput() override { return &windowOutput_; }
  IScreenOutput* FullScreenOutput() override { return &fullOutput_; }
  bool GetCursorPos(int32_t* x, int32_t* y) override;
  void ShowCursor(bool shown) override { cursorShown_ = shown; }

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

  void RaiseProcessPriority() override {}
  void LowerWindowThreadPriority() override {}

  void SetScriptProbe(IScriptProbe* probe) override { probe_ = probe; }
  int32_t FailureStatus() const override { return failure_; }

  // For tests: what the window is.
  bool Shown() const { return shown_; }
  // The icon last set: its width and its pixels (none: 0 and empty).
  int32_t IconWidth() const { return iconWidth_; }
  const std::vector<uint32_t>& Icon() const { return icon_; }
  bool TrayIconShown() const { return trayMessage_ != 0; }
  bool CursorShown() const { return cursorShown_; }
  const std::vector<uint32_t>& HotKeys() const { return hotKeyMods_; }

 private:
  // A picture that also counts frames and remembers which output showed last.
  class Output final : public MemoryScreenOutput {
   public:
    explicit Output(HeadlessWindowSystem& owner) : owner_(owner) {}
    void Show(const uint8_t* pixels, const int32_t* rows) override;
    uint64_t lastShow = 0;

   private:
    HeadlessWindowSystem& owner_;
  };
  struct Queued {
    WindowMessage message;
    int32_t key = -1;  // the key table change the message carries
    bool down = false;
  };
  struct Timer {
    int32_t id;
    int32_t ms;
    std::chrono::steady_clock::time_point due;
    bool pending;
  };
  enum class Wait { None, Frames, Audio, Idle };

  HeadlessWindowSystem() = default;
  void LoadScript(const std::string& text);
  // Timers due, then script lines while nothing is queued.
  void Advance();
  bool RunLine(const std::string& line);
  bool WaitDone();
  void Fail(const std::string& why);
  void Push(Queued item);
  void PushKey(int32_t vk, bool down);
  void PushMouse(int32_t message);
  intptr_t MouseKeys() const;
  int32_t HotKeyIdFor(uint32_t vk) const;

  Output windowOutput_{*this};
  Output fullOutput_{*this};
  uint64_t shows_ = 0;

  bool created_ = false;
  bool shown_ = false;
  int32_t iconWidth_ = 0;
  std::vector<uint32_t> icon_;
  int32_t x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  int32_t cursorX_ = -1, cursorY_ = -1;
  bool cursorShown_ = true;
  bool leftDown_ = false, rightDown_ = false;

  std::mutex lock_;  // guards queue_ (PostMessage comes from any thread)
  std::deque<Queued> queue_;
  bool quit_ = false;
  int32_t quitCode_ = 0;
  std::vector<Timer> timers_;

  std::vector<std::pair<int32_t, uint32_t>> hotKeys_;  // id, vk
  std::vector<uint32_t> hotKeyMods_;
  int32_t trayMessage_ = 0;
  std::string menuAnswer_ = "none";

  std::vector<std::string> lines_;
  size_t next_ = 0;
  bool ended_ = false;
  int32_t failure_ = 0;
  IScriptProbe* probe_ = nullptr;
  Wait wait_ = Wait::None;
  double waitTarget_ = 0;
  double waitSeen_ = -1;
  std::chrono::steady_clock::time_point waitProgress_;
};
