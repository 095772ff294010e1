#pragma once
// Which key gives which command: one table of the window's keys and the
// four global hot keys. The window carries out its own commands (Esc, F2,
// F9, F12, the task hot key) and hands every other key to the demo
// manager, which carries out its own and the player's and then gives the
// key to the instances; a hot key's command is carried out at once. Window
// thread only.
#include <cstdint>
#include <span>

class IPlayerControl;

enum class KeyCommand : int32_t {
  None,
  // The window's.
  CloseWindow,
  ReloadStartupSkin,
  ToggleKeepRunning,  // frames also while the window is inactive
  NextScreen,
  ToggleTray,  // hide in the tray, or show again
  // The demo manager's.
  ToggleFileSelector,
  NextWaveView,
  CycleDisplayMode,
  // The player's.
  ToggleLineIn,
  Restart,
  Pause,
  SwapSongs,
  FadeOut,
  PlayCdTrack1,
  PlayNext,
};

struct KeyBinding {
  int32_t key;         // the virtual key
  const char* hotKey;  // the name of a global hot key; null: a key of the window
  KeyCommand command;
};

// The window's keys, then the hot keys in the order they are registered.
std::span<const KeyBinding> KeyMap();
// The command of a key pressed in the window; None for a key of none.
KeyCommand WindowKeyCommand(intptr_t key);
// The command of the hot key of that virtual key; None for none.
KeyCommand HotKeyCommand(intptr_t key);
// Carries out a command of the player's on its control face (CD audio
// reports to notifyWindow); false, doing nothing, for any other command.
bool RunPlayerCommand(KeyCommand command, IPlayerControl& player, intptr_t notifyWindow);
