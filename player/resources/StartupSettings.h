#pragma once
// The settings start-up reads besides the output settings: the start-up
// skin script, the hot-key mode, the temporary and demo plug-in folders and
// the video settings.
#include <cstddef>
#include <cstdint>
#include <string>

class CSettings;

struct StartupSettings {
  std::string startDirectory;  // the working directory at start-up
  std::string temp;            // [paths] temp, ending in '/'
  std::string demoparts;       // [paths] demoparts, absolute
  std::string startup;         // [tolv] startup; empty when missing
  int32_t hotkey = 0;          // [tolv] hotkey: 0 none, 2 Ctrl, other Ctrl+Alt
  int32_t dxBack = 0;          // [video] DXBack
  int32_t dxFlip = 0;          // [video] DXFlip
};

// Longest values the keys take; a longer value counts as missing and is
// reported with one line on standard error.
constexpr size_t StartupScriptLimit = 127;
constexpr size_t PathSettingLimit = 259;

// Reads the keys. '\' in a folder counts as '/'. An empty temp is $TMPDIR,
// else the system's temporary folder. demoparts (empty: the working
// directory) is made absolute without changing the working directory; a
// folder that does not exist gives the working directory, as changing into
// it would.
StartupSettings ReadStartupSettings(const CSettings& settings);

// Why the start-up skin did not open, for a line beside the box "cannot
// open ...": tolv.ini that cannot be read, one without [tolv] startup, or
// the skin's own file and why. Empty when a line already said it (a value
// too long).
std::string StartupSkinFailure(const CSettings& settings, const StartupSettings& s);
