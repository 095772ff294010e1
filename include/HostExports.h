#pragma once
// The two functions a demo plug-in calls on the host program directly (not
// through the services table): the keyboard state, read for Ctrl and the
// like, and the millisecond tick count. Every host program exports exactly
// these C symbols (cmake/host-exports.list); a plug-in library leaves them
// undefined and the loader binds them to the program.
#include <cstdint>

extern "C" {
// The state of a virtual key (key & 0xFF, WinNumbers.h): KeyStateDown while
// it is down, KeyStateToggled after an odd number of presses.
int16_t GetKeyState(int32_t key);
// Milliseconds on a monotonic clock, wrapping at 32 bits.
uint32_t GetTickCount(void);
}
