/*
 * Keeps one atomic word per virtual key, written by the setters and read by KeyTableState and the
 * exported GetKeyState; an index outside the table is ignored on write and reads as 0.
 */
#include "platform/keyboard/KeyTable.h"

#include <atomic>

#include "HostExports.h"
#include "WinNumbers.h"

namespace {
std::atomic<int16_t> Keys[KeyTableSize];

bool Inside(int32_t key) { return key >= 0 && key < KeyTableSize; }
}  // namespace

void SetKeyDown(int32_t key, bool down) {
  if (!Inside(key)) return;
  const int16_t was = Keys[key].load();
  int16_t now = down ? int16_t(was | KeyStateDown) : int16_t(was & ~KeyStateDown);
  // Only an up-to-down change flips the toggle bit, so a held key's repeated downs leave it, and
  // two presses restore it.
  if (down && !(was & KeyStateDown)) now = int16_t(now ^ KeyStateToggled);
  Keys[key].store(now);
}

void SetKeyToggled(int32_t key, bool on) {
  if (!Inside(key)) return;
  const int16_t was = Keys[key].load();
  Keys[key].store(on ? int16_t(was | KeyStateToggled) : int16_t(was & ~KeyStateToggled));
}

void ResetKeyTable() {
  for (auto& key : Keys) key.store(0);
}

int16_t KeyTableState(int32_t key) { return Inside(key) ? Keys[key].load() : int16_t(0); }

// Exported by every host program (cmake/host-exports.list). Windows reads
// the key as a byte.
extern "C" __attribute__((visibility("default"))) int16_t GetKeyState(int32_t key) {
  // Only the low byte selects the key: 0x141 reads the entry of 0x41.
  return KeyTableState(key & 0xFF);
}
