#pragma once
// The keyboard as the window procedure sees it: virtual-key numbers of a US
// layout by physical key (USB HID usage, which SDL's scancodes are), the
// set-1 scan code and extended bit of each, script names for the headless
// backend, and the key data word of a key message.
#include <cstdint>

struct VirtualKey {
  const char* name;  // script name ("F6", "ESC", "A", "NUMPAD0", ...)
  int32_t vk;        // with Num Lock on, for keypad keys
  int32_t usage;     // USB HID usage (SDL_Scancode), 0 when none
  int32_t scan;      // set-1 scan code
  bool extended;     // the E0 prefix
};

// The key of a HID usage; null for a key the table lacks. numLock decides
// what a keypad key is (digits and operators, or the navigation keys).
const VirtualKey* KeyByUsage(int32_t usage, bool numLock);
// The key of a script name (case-insensitive); null when unknown.
const VirtualKey* KeyByName(const char* name);
// The key of a virtual-key number; null when unknown.
const VirtualKey* KeyByVk(int32_t vk);

// Key data of a key message: repeat count 1, scan code in bits 16 ... 23,
// extended bit 24, Alt bit 29, bit 30 when the key was down before (auto
// repeat, and every key up), bit 31 on key up.
intptr_t KeyData(const VirtualKey& key, bool up, bool wasDown, bool alt);

// Whether a key message is a system key (WM_SYSKEY...): with Alt held, or F10.
bool IsSystemKey(int32_t vk, bool alt);
