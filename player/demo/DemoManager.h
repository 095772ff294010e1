#pragma once
// The one owner of everything drawn in the window: 64 plug-in slots, the
// list of placed instances, the display size, the frame counters plug-ins
// read, the guest plug-in and the skin's registrations (file selector, wave
// views). The screens drive it once per frame (IFrameHook), the window
// feeds it keys, mouse and ticks, the skin script fills it, and plug-ins
// reach it through the host services table. Window thread only.
//
// Plug-ins call the host services from inside any message, so every entry
// that runs plug-in code is a dispatch: an instance removed or a slot
// emptied meanwhile is unlinked at once and never reached again. Its
// destroy (or class end and library release) runs at once when no code of
// its library is running, else when the outermost dispatch returns; its
// memory is freed then in either case.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CallBackTable.h"
#include "DemoInfo.h"
#include "platform/library/DynamicLibrary.h"
#include "player/demo/DemoInstance.h"
#include "player/demo/DemoList.h"
#include "player/demo/DemoPlugin.h"
#include "player/demo/HostServices.h"
#include "player/demo/SkinReader.h"
#include "player/demo/WindowHost.h"
#include "player/faces/PlayerFaces.h"
#include "player/screen/FrameHook.h"

class CArchiverBindings;

class CDemoManager final : public IFrameHook, private ISkinTarget, private ITimerRunner {
 public:
  static constexpr int32_t SlotCount = 64;
  static constexpr int32_t GuestSlot = 15;
  static constexpr int32_t MaxWaveViews = 16;
  static constexpr int32_t TickMs = 40;
  static constexpr int32_t SkinListCapacity = 64;
  // Display mode bits 4 ... 7: the cycle of key P.
  static constexpr int32_t DisplayModeAllActive = 0x10, DisplayModeGuestOnly = 0x20;

  // window: timers, the error box and the window's services (null: none;
  // errors go to standard error). libraries: how slots load libraries.
  // Starts the 40 ms tick. The host services reach the manager while it
  // runs plug-in code (each dispatch).
  explicit CDemoManager(IWindowHost* window, IDynamicLibraries& libraries = SystemLibraries());
  // Stops the timers, removes every instance, empties the slots.
  ~CDemoManager();
  CDemoManager(const CDemoManager&) = delete;
  CDemoManager& operator=(const CDemoManager&) = delete;

  // Links the player's faces (until then no player's: the frame draws,
  // renders nothing and runs no command); the host services' frameStats
  // points at this manager's counters from now on.
  void AttachPlayer(const PlayerFaces& player);
  const PlayerFaces& Player() const { return player_; }
  IWindowHost* Window() const { return window_; }
  // The archiver bindings the host services' archive entries use, which
  // outlive their use here (null: none; the start).
  void SetArchivers(const CArchiverBindings* archivers) { archivers_ = archivers; }
  const CArchiverBindings* Archivers() const { return archivers_; }
  // Where a library that is not found as named is looked for (settings
  // `paths` key `demoparts`, absolute).
  void SetDemoPartsDirectory(const std::string& dir) { demoParts_ = dir; }
  // A class record inside the player that every skin registers in its
  // slot before its lines run (the built-in widgets).
  void RegisterBuiltin(int32_t slot, const DemoInfo* record);

  // --- slots ---
  // slot >= 64 -> -1; slot < 0 -> the first empty slot. What the slot held
  // goes first (its instances, the classes chained from it, the timers of
  // its library). The library loads as named (a bare name: from the
  // working directory), else from the demo-parts directory, working there
  // while the class starts (then the program's directory). -> slot or -1.
  int32_t LoadDemo(int32_t slot, const char* path, const char* argument) override;
  // A record inside the player into slot (as LoadDemo for the number).
  int32_t CreateSlot(int32_t slot, const DemoInfo* record, const char* argument);
  // The next record of fromSlot's class into slot; -1 when fromSlot is
  // empty or is (or depends on) the slot being replaced.
  int32_t LoadChained(int32_t slot, int32_t fromSlot, const char* argument) override;
  int32_t FindFreeSlot() const;
  CDemoPlugin* GetPlugin(int32_t slot) const;
  // The first valid slot whose class name equals name byte for byte.
  int32_t FindSlotByName(const char* name) const;
  // Everything of the slot goes (as LoadDemo does first).
  void EmptySlot(int32_t slot);

  // --- instances ---
  // A new instance of the slot at (x, y) at place (< 0: the first free);
  // WM_MOVE before and DemoMsgInserted after it is added. -> its index, -1
  // for a slot outside 0 ... 63 (or when it removed itself meanwhile).
  // While an instance of a slot takes its DemoMsgInserted, that slot is not
  // put again (-1): an instance that places others on insertion (the file
  // selector its scrollbar and buttons, slots 3 and 4) never reaches a
  // class like itself, whatever a skin loaded into those slots.
  int32_t PutDemo(int32_t slot, int32_t x, int32_t y, int32_t place) override;
  int32_t PutDemoByName(const char* name, int32_t x, int32_t y, int32_t place) override;
  // -1 removes every instance. -> 1.
  int32_t RemoveDemo(int32_t index);
  CDemoInstance* GetInstance(int32_t index) const override { return list_.Get(index); }
  CDemoList& List() { return list_; }
  // The instance's Message inside a dispatch; 0 for a stale handle.
  intptr_t SendDemoMessage(CDemoInstance* handle, int32_t message, intptr_t a, intptr_t b);
  // text (Shift-JIS) on the status line, in its default style, as the file
  // selector posts it: to the first instance whose name begins with
  // "STATUSMESSAGE"; nothing without one.
  void ShowStatusMessage(const char* text);
  // The current guest goes; slot 15 loads path; its instance goes to the
  // last place when its class is 640 wide or asks for it, else to the
  // skin's guest place. -> 1/0.
  int32_t LoadGuestDemo(const char* path);

  // --- the skin ---
  // Reads a skin script: the previous skin goes (instances, then chained
  // slots, then the rest, highest first), the built-ins are registered and
  // the lines run (RunSkinScript). 0, changing nothing, for an empty path
  // or a file that cannot be read. Called between frames, never from
  // inside a message (plug-ins ask for a skin through DeferOpenFile).
  int32_t LoadSkin(const char* path);
  // End of every skin: display mode 0, the display size (and the frame
  // globals), file selector shown, no guest placed.
  void ResetDisplay(int32_t width, int32_t height);
  void SetFileSelector(CDemoInstance* instance) override;
  // At most 16; null or a removed instance is ignored.
  void AddWaveView(CDemoInstance* instance) override;
  void SetGuestPlace(int32_t place) override { guestPlace_ = place; }

  // --- frame, keys, mouse, ticks ---
  void OnFrame(uint8_t* pixels) override;
  // Window keys other than the window's own (Esc, F2, F9, F12): the
  // manager's commands and the player's of the key map, then the key to
  // the instances. 1 when an instance took it.
  int32_t OnKeyDown(int32_t key, intptr_t keyData);
  int32_t OnKeyUp(int32_t key, intptr_t keyData);
  // Window messages 513 ... 518; position x | y << 16 in window pixels.
  void OnMouse(int32_t message, int32_t keyState, int32_t position);
  void OnMouseMove(int32_t keyState, int32_t position);
  int32_t OnTick();

  // --- host services ---
  // Plug-in timers in the window's timer table (64 with the tick); each
  // callback runs inside a dispatch, and its timer ends with the library
  // the callback lies in.
  int32_t StartTimer(DemoTimerProc callback, int32_t ms, void* context);
  int32_t StopTimer(DemoTimerProc callback);
  // Paths of DeferOpenPathMax bytes or more, and null, are refused (0).
  int32_t DeferOpenFile(const char* path);
  // The main loop takes the deferred open before the next frame.
  bool DeferredOpenPending() const { return deferredOpen_; }
  std::string TakeDeferredOpen();

  // --- state ---
  int32_t DisplayMode() const { return displayMode_; }
  int32_t DisplayWidth() const { return displayWidth_; }
  int32_t DisplayHeight() const { return displayHeight_; }
  int32_t FileSelectorState() const { return fileSelectorState_; }
  CDemoInstance* FileSelector() const { return fileSelector_; }
  const std::vector<CDemoInstance*>& WaveViews() const { return waveViews_; }
  int32_t CurrentWaveView() const { return currentWaveView_; }
  int32_t GuestPlace() const { return guestPlace_; }
  CDemoInstance* GuestInstance() const { return guest_; }
  int32_t GuestIndex() const { return list_.IndexOf(guest_); }
  FrameStats& Stats() { return stats_; }

 private:
  friend class CDemoDispatch;
  int32_t SlotFor(int32_t slot) const;
  // The instance a host services handle names, null when stale.
  CDemoInstance* FromHandle(const CDemoInstance* handle) const;
  // The library path of each LoadDemo attempt.
  int32_t LoadLibraryInto(CDemoPlugin& plugin, const char* path, const char* argument);
  bool PendingLibrary(ModuleHandle library) const;
  void RetireInstance(CDemoInstance* instance);
  void RetirePlugin(int32_t slot);
  void StopTimersOf(const CDemoPlugin& plugin);
  void Drain();
  void TearDownSkin();
  // A skin line that failed: the window's error box, else standard error.
  void ErrorBox(const char* text, const char* caption) override;
  // Keys of the manager's own.
  void ToggleFileSelector();
  void NextWaveView();
  void CycleDisplayMode();
  void ShowWaveViews(int32_t show);
  static int32_t TickProc(void* manager);
  // A plug-in timer's callback; owner: the slot whose library holds it.
  int32_t RunTimer(WindowTimerProc callback, void* context, void* owner) override;

  IWindowHost* window_;
  IDynamicLibraries& libraries_;
  PlayerFaces player_;
  const CArchiverBindings* archivers_ = nullptr;
  std::string demoParts_;
  std::vector<std::pair<int32_t, const DemoInfo*>> builtins_;

  std::array<std::unique_ptr<CDemoPlugin>, SlotCount> slots_;
  // Slots whose instance is taking its DemoMsgInserted (bit = slot).
  uint64_t inserting_ = 0;
  CDemoList list_;
  uint64_t nextSerial_ = 1;

  int32_t displayMode_ = 0;
  int32_t displayWidth_ = 640;
  int32_t displayHeight_ = 480;
  int32_t fileSelectorState_ = 0;
  CDemoInstance* fileSelector_ = nullptr;
  std::vector<CDemoInstance*> waveViews_;
  int32_t currentWaveView_ = 0;
  int32_t guestPlace_ = -1;
  CDemoInstance* guest_ = nullptr;
  FrameStats stats_ = {};

  bool deferredOpen_ = false;
  char deferredPath_[DeferOpenPathMax] = {};

  int32_t tickTimer_ = 0;

  // Dispatch nesting and what waits for the outermost one to return.
  int32_t depth_ = 0;
  std::vector<CDemoInstance*> pendingDestroy_;
  std::vector<std::unique_ptr<CDemoPlugin>> pendingUnload_;
  std::vector<std::unique_ptr<CDemoInstance>> deadInstances_;
  std::vector<std::unique_ptr<CDemoPlugin>> deadPlugins_;
};

// One dispatch: while any is open, removed instances and emptied classes
// stay allocated; when the outermost closes, what waits is carried out. The
// plug-in code it runs (that carried out too) reaches this manager through
// the host services.
class CDemoDispatch {
 public:
  explicit CDemoDispatch(CDemoManager& manager) : manager_(manager), scope_(manager) { ++manager_.depth_; }
  ~CDemoDispatch() {
    if (--manager_.depth_ == 0) manager_.Drain();
  }
  CDemoDispatch(const CDemoDispatch&) = delete;
  CDemoDispatch& operator=(const CDemoDispatch&) = delete;

 private:
  CDemoManager& manager_;
  CHostServicesScope scope_;
};
