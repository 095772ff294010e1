#pragma once
// The player program: start-up step by step, the start-up resources, the
// main loop that presents a frame per pass while the window is active and
// moves the playlist on when a song has finished, and the exit order.
// The window system and the other backends are given (the player takes
// audio, CD and MIDI, the archiver bindings the archive reader; those are
// handed to the player and the demo manager). Everything runs on the
// window thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Settings.h"
#include "platform/PlatformBackends.h"
#include "platform/instance/InstanceLock.h"
#include "platform/window/WindowSystem.h"
#include "player/resources/StartupSettings.h"

class CArchiverBindings;
class CMainWindow;
class CModuleCache;
class CPlayer;
class CResourcePack;

constexpr const char* WindowClassName = "halvoran tol player";
constexpr const char* WindowTitle = "halvoran tol player alpha.1";
constexpr const char* ProductName = "tolv";
constexpr const char* ResourcePackName = "tolv.tpk";
// The exit status of a start that failed (no display, no window, no skin,
// no resource pack, no screen); a second instance ends with 0.
constexpr int32_t StartUpFailedStatus = 1;

class CApplication final : public IScriptProbe {
 public:
  CApplication(IWindowSystem& system, const PlatformBackends& backends);
  ~CApplication();
  CApplication(const CApplication&) = delete;
  CApplication& operator=(const CApplication&) = delete;

  // The whole run: start-up, the loop, the exit order; the exit status
  // (the quit code, StartUpFailedStatus when start-up failed, 0 when
  // another player runs, the headless script's status when it failed).
  int32_t WinMain();
  // Non-zero when the program can run.
  int32_t InitInstance();
  // Opens the resource pack and builds the palette from it (nothing when
  // the pack does not open).
  void OpenResourcePack();
  // The fonts, archivers and the palette on the screen; 1, or 0 when the
  // resource pack did not open.
  int32_t CreateResources();
  // The archiver bindings go (lha, zip, rar, cab).
  void DestroyResources();

  // Each start-up and exit step in order, for tests (null: none).
  void SetTrace(std::vector<std::string>* trace) { trace_ = trace; }
  // Called with each of those steps as it is reached (empty: none).
  void SetStepHook(std::function<void(const char*)> hook) { stepHook_ = std::move(hook); }

  CPlayer* Player() const { return player_.get(); }
  CMainWindow* Window() const { return window_.get(); }

  // IScriptProbe
  double AudioSeconds() override;
  bool Idle() override;

 private:
  void Step(const char* what);
  void Loop(int32_t* code);
  void AdvancePlayList();
  // Start-up failed after the window's objects were made: they go in the
  // order of closing the window.
  void Unwind();
  void ExitSequence();

  IWindowSystem& system_;
  PlatformBackends backends_;
  std::vector<std::string>* trace_ = nullptr;
  std::function<void(const char*)> stepHook_;
  InstanceLock lock_;
  bool anotherRuns_ = false;
  CSettings settings_;
  StartupSettings startup_;
  std::unique_ptr<CModuleCache> cache_;
  std::unique_ptr<CPlayer> player_;
  // Made with the resources, gone with them when the window closes.
  std::unique_ptr<CArchiverBindings> archivers_;
  std::unique_ptr<CMainWindow> window_;
  std::unique_ptr<CResourcePack> pack_;
};
