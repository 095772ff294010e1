/*
 * Maps virtual keys to commands through one constant table, in which entries with a hot-key name
 * are global hot keys and the rest are window keys. It also runs the player's own commands on an
 * IPlayerControl.
 */
#include "player/keys/KeyMap.h"

#include "WinNumbers.h"
#include "platform/clock/Clock.h"
#include "player/faces/PlayerFaces.h"

namespace {

// Several keys may share a command, as 'F' and numpad 0 both toggle the file selector, and the
// same key could sit in both parts of the table.
constexpr KeyBinding Bindings[] = {
    {VK_ESCAPE, nullptr, KeyCommand::CloseWindow},
    {VK_F2, nullptr, KeyCommand::ReloadStartupSkin},
    {VK_F9, nullptr, KeyCommand::ToggleKeepRunning},
    {VK_F12, nullptr, KeyCommand::NextScreen},
    {'F', nullptr, KeyCommand::ToggleFileSelector},
    {VK_NUMPAD0, nullptr, KeyCommand::ToggleFileSelector},
    {VK_DECIMAL, nullptr, KeyCommand::NextWaveView},
    {'P', nullptr, KeyCommand::CycleDisplayMode},
    {'L', nullptr, KeyCommand::ToggleLineIn},
    {VK_F5, nullptr, KeyCommand::Restart},
    {VK_F6, nullptr, KeyCommand::Pause},
    {VK_F7, nullptr, KeyCommand::SwapSongs},
    {VK_F8, nullptr, KeyCommand::FadeOut},
    {VK_F10, nullptr, KeyCommand::PlayCdTrack1},
    {VK_OEM_PERIOD, "hlvr-playnext", KeyCommand::PlayNext},
    {VK_OEM_2, "hlvr-pause", KeyCommand::Pause},
    {VK_OEM_102, "hlvr-fadeout", KeyCommand::FadeOut},
    {VK_OEM_1, "hlvr-task", KeyCommand::ToggleTray},
};

// Scans linearly in table order, and the first entry wins whose key matches and whose hot-key name
// is present exactly when hotKey is true, so a window key never answers a hot-key lookup.
KeyCommand Find(intptr_t key, bool hotKey) {
  for (const KeyBinding& b : Bindings)
    if (b.key == key && (b.hotKey != nullptr) == hotKey) return b.command;
  return KeyCommand::None;
}

}  // namespace

std::span<const KeyBinding> KeyMap() { return Bindings; }

KeyCommand WindowKeyCommand(intptr_t key) { return Find(key, false); }

KeyCommand HotKeyCommand(intptr_t key) { return Find(key, true); }

bool RunPlayerCommand(KeyCommand command, IPlayerControl& player, intptr_t notifyWindow) {
  // Window and demo-manager commands fall to default and return false without touching the player.
  switch (command) {
    case KeyCommand::ToggleLineIn:
      player.ToggleLineIn();
      return true;
    case KeyCommand::Restart:
      player.Restart();
      return true;
    case KeyCommand::Pause:
      player.Pause();
      return true;
    case KeyCommand::SwapSongs:
      player.SwapSongs();
      return true;
    case KeyCommand::FadeOut:
      player.Stop(StopFade);
      return true;
    case KeyCommand::PlayCdTrack1:
      player.PlayCd(notifyWindow, 1);
      return true;
    case KeyCommand::PlayNext:
      player.PlayNext();
      // As the main loop does after it moves the playlist on, the window
      // thread gives way once.
      Clock::SleepMs(0);
      return true;
    default:
      return false;
  }
}
