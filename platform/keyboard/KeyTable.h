#pragma once
// The keyboard state that demo plug-ins read through the exported
// GetKeyState (HostExports.h): one entry per virtual key. The window backend
// writes it from its key events (the headless backend and the tests from
// their scripts); window thread only, but kept in atomics so that a reader
// on another thread never sees a torn word.
#include <cstdint>

// A key goes down or up; each press (up -> down) flips its toggle bit.
// Keys outside 0 ... 255 are ignored.
void SetKeyDown(int32_t key, bool down);
// Sets the toggle bit directly (Caps Lock and Num Lock as the desktop has
// them at start).
void SetKeyToggled(int32_t key, bool on);
// Every key up and untoggled.
void ResetKeyTable();
// GetKeyState's answer: KeyStateDown | KeyStateToggled bits; 0 outside.
int16_t KeyTableState(int32_t key);
