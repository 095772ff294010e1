/*
 * Maps physical keys, script names and virtual-key numbers onto two constant tables of VirtualKey
 * rows: the main table, with keypad keys in their Num Lock form, and a keypad table that gives the
 * same usages their navigation meanings. Each lookup is a linear scan that returns a pointer into
 * a table, so results stay valid for the whole run and the first matching row wins. KeyData packs
 * a row into a key message's data word.
 */
#include "platform/keyboard/KeyCodes.h"

#include <strings.h>

#include <iterator>

#include "WinNumbers.h"

namespace {

// Keys by physical position; keypad keys in their Num Lock form.
constexpr VirtualKey Keys[] = {
    {"A", 'A', 4, 0x1E, false},
    {"B", 'B', 5, 0x30, false},
    {"C", 'C', 6, 0x2E, false},
    {"D", 'D', 7, 0x20, false},
    {"E", 'E', 8, 0x12, false},
    {"F", 'F', 9, 0x21, false},
    {"G", 'G', 10, 0x22, false},
    {"H", 'H', 11, 0x23, false},
    {"I", 'I', 12, 0x17, false},
    {"J", 'J', 13, 0x24, false},
    {"K", 'K', 14, 0x25, false},
    {"L", 'L', 15, 0x26, false},
    {"M", 'M', 16, 0x32, false},
    {"N", 'N', 17, 0x31, false},
    {"O", 'O', 18, 0x18, false},
    {"P", 'P', 19, 0x19, false},
    {"Q", 'Q', 20, 0x10, false},
    {"R", 'R', 21, 0x13, false},
    {"S", 'S', 22, 0x1F, false},
    {"T", 'T', 23, 0x14, false},
    {"U", 'U', 24, 0x16, false},
    {"V", 'V', 25, 0x2F, false},
    {"W", 'W', 26, 0x11, false},
    {"X", 'X', 27, 0x2D, false},
    {"Y", 'Y', 28, 0x15, false},
    {"Z", 'Z', 29, 0x2C, false},
    {"1", '1', 30, 0x02, false},
    {"2", '2', 31, 0x03, false},
    {"3", '3', 32, 0x04, false},
    {"4", '4', 33, 0x05, false},
    {"5", '5', 34, 0x06, false},
    {"6", '6', 35, 0x07, false},
    {"7", '7', 36, 0x08, false},
    {"8", '8', 37, 0x09, false},
    {"9", '9', 38, 0x0A, false},
    {"0", '0', 39, 0x0B, false},
    {"RETURN", VK_RETURN, 40, 0x1C, false},
    {"ESC", VK_ESCAPE, 41, 0x01, false},
    {"BACK", VK_BACK, 42, 0x0E, false},
    {"TAB", VK_TAB, 43, 0x0F, false},
    {"SPACE", VK_SPACE, 44, 0x39, false},
    {"MINUS", VK_OEM_MINUS, 45, 0x0C, false},
    {"PLUS", VK_OEM_PLUS, 46, 0x0D, false},
    {"LBRACKET", VK_OEM_4, 47, 0x1A, false},
    {"RBRACKET", VK_OEM_6, 48, 0x1B, false},
    {"BACKSLASH", VK_OEM_5, 49, 0x2B, false},
    {"SEMICOLON", VK_OEM_1, 51, 0x27, false},
    {"QUOTE", VK_OEM_7, 52, 0x28, false},
    {"GRAVE", VK_OEM_3, 53, 0x29, false},
    {"COMMA", VK_OEM_COMMA, 54, 0x33, false},
    {"PERIOD", VK_OEM_PERIOD, 55, 0x34, false},
    {"SLASH", VK_OEM_2, 56, 0x35, false},
    {"CAPITAL", VK_CAPITAL, 57, 0x3A, false},
    {"F1", VK_F1, 58, 0x3B, false},
    {"F2", VK_F2, 59, 0x3C, false},
    {"F3", VK_F3, 60, 0x3D, false},
    {"F4", VK_F4, 61, 0x3E, false},
    {"F5", VK_F5, 62, 0x3F, false},
    {"F6", VK_F6, 63, 0x40, false},
    {"F7", VK_F7, 64, 0x41, false},
    {"F8", VK_F8, 65, 0x42, false},
    {"F9", VK_F9, 66, 0x43, false},
    {"F10", VK_F10, 67, 0x44, false},
    {"F11", VK_F11, 68, 0x57, false},
    {"F12", VK_F12, 69, 0x58, false},
    {"SNAPSHOT", VK_SNAPSHOT, 70, 0x37, true},
    {"SCROLL", VK_SCROLL, 71, 0x46, false},
    {"PAUSE", VK_PAUSE, 72, 0x45, false},
    {"INSERT", VK_INSERT, 73, 0x52, true},
    {"HOME", VK_HOME, 74, 0x47, true},
    {"PRIOR", VK_PRIOR, 75, 0x49, true},
    {"DELETE", VK_DELETE, 76, 0x53, true},
    {"END", VK_END, 77, 0x4F, true},
    {"NEXT", VK_NEXT, 78, 0x51, true},
    {"RIGHT", VK_RIGHT, 79, 0x4D, true},
    {"LEFT", VK_LEFT, 80, 0x4B, true},
    {"DOWN", VK_DOWN, 81, 0x50, true},
    {"UP", VK_UP, 82, 0x48, true},
    {"NUMLOCK", VK_NUMLOCK, 83, 0x45, true},
    {"DIVIDE", VK_DIVIDE, 84, 0x35, true},
    {"MULTIPLY", VK_MULTIPLY, 85, 0x37, false},
    {"SUBTRACT", VK_SUBTRACT, 86, 0x4A, false},
    {"ADD", VK_ADD, 87, 0x4E, false},
    {"ENTER", VK_RETURN, 88, 0x1C, true},
    {"NUMPAD1", VK_NUMPAD1, 89, 0x4F, false},
    {"NUMPAD2", VK_NUMPAD2, 90, 0x50, false},
    {"NUMPAD3", VK_NUMPAD3, 91, 0x51, false},
    {"NUMPAD4", VK_NUMPAD4, 92, 0x4B, false},
    {"NUMPAD5", VK_NUMPAD5, 93, 0x4C, false},
    {"NUMPAD6", VK_NUMPAD6, 94, 0x4D, false},
    {"NUMPAD7", VK_NUMPAD7, 95, 0x47, false},
    {"NUMPAD8", VK_NUMPAD8, 96, 0x48, false},
    {"NUMPAD9", VK_NUMPAD9, 97, 0x49, false},
    {"NUMPAD0", VK_NUMPAD0, 98, 0x52, false},
    {"DECIMAL", VK_DECIMAL, 99, 0x53, false},
    {"OEM_102", VK_OEM_102, 100, 0x56, false},
    {"APPS", VK_APPS, 101, 0x5D, true},
    {"CONTROL", VK_CONTROL, 224, 0x1D, false},
    {"SHIFT", VK_SHIFT, 225, 0x2A, false},
    {"ALT", VK_MENU, 226, 0x38, false},
    {"LWIN", VK_LWIN, 227, 0x5B, true},
    {"RCONTROL", VK_CONTROL, 228, 0x1D, true},
    {"RSHIFT", VK_SHIFT, 229, 0x36, false},
    {"RALT", VK_MENU, 230, 0x38, true},
    {"RWIN", VK_RWIN, 231, 0x5C, true},
};

// The keypad without Num Lock: the navigation keys, on the keypad's own
// (not extended) scan codes.
constexpr VirtualKey KeypadNavigation[] = {
    {"END", VK_END, 89, 0x4F, false},       {"DOWN", VK_DOWN, 90, 0x50, false},
    {"NEXT", VK_NEXT, 91, 0x51, false},     {"LEFT", VK_LEFT, 92, 0x4B, false},
    {"CLEAR", VK_CLEAR, 93, 0x4C, false},   {"RIGHT", VK_RIGHT, 94, 0x4D, false},
    {"HOME", VK_HOME, 95, 0x47, false},     {"UP", VK_UP, 96, 0x48, false},
    {"PRIOR", VK_PRIOR, 97, 0x49, false},   {"INSERT", VK_INSERT, 98, 0x52, false},
    {"DELETE", VK_DELETE, 99, 0x53, false},
};

// Names scripts may use besides the table's own.
struct Alias {
  const char* name;
  const char* key;
};
// Each alias gives a row's table name, which KeyByName searches for in place of the alias.
constexpr Alias Aliases[] = {{"ESCAPE", "ESC"},      {"CTRL", "CONTROL"},  {"MENU", "ALT"},
                             {"PAGEUP", "PRIOR"},    {"PAGEDOWN", "NEXT"}, {"BACKSPACE", "BACK"},
                             {"OEM_1", "SEMICOLON"}, {"OEM_2", "SLASH"},   {"OEM_PERIOD", "PERIOD"}};

}  // namespace

const VirtualKey* KeyByUsage(int32_t usage, bool numLock) {
  // Without Num Lock the keypad table is searched first, so its usages 89 ... 99 shadow the digit
  // rows: usage 89 gives END on scan 0x4F, not extended, while with Num Lock it gives NUMPAD1.
  if (!numLock) {
    for (const VirtualKey& k : KeypadNavigation)
      if (k.usage == usage) return &k;
  }
  // A usage that neither table has, 0 included, yields null.
  for (const VirtualKey& k : Keys)
    if (k.usage == usage) return &k;
  return nullptr;
}

const VirtualKey* KeyByName(const char* name) {
  if (!name) return nullptr;
  // A name matching an alias in any case is replaced by its table name, so "pageup" finds the
  // PRIOR row; other names pass through unchanged.
  for (const Alias& a : Aliases)
    if (strcasecmp(a.name, name) == 0) name = a.key;
  // Keys is searched first, so a name both tables carry, such as END, gives the extended row;
  // CLEAR is found only in the keypad table.
  for (const VirtualKey& k : Keys)
    if (strcasecmp(k.name, name) == 0) return &k;
  for (const VirtualKey& k : KeypadNavigation)
    if (strcasecmp(k.name, name) == 0) return &k;
  return nullptr;
}

const VirtualKey* KeyByVk(int32_t vk) {
  // Several rows share a virtual key (RETURN and ENTER, CONTROL and RCONTROL, ALT and RALT, SHIFT
  // and RSHIFT); the first in Keys wins, so VK_RETURN gives RETURN, not extended, and VK_END the
  // extended END.
  for (const VirtualKey& k : Keys)
    if (k.vk == vk) return &k;
  for (const VirtualKey& k : KeypadNavigation)
    if (k.vk == vk) return &k;
  return nullptr;
}

intptr_t KeyData(const VirtualKey& key, bool up, bool wasDown, bool alt) {
  // Repeat count 1 and the scan code's low byte in bits 16 ... 23: A (scan 0x1E) going down the
  // first time without Alt gives 0x001E0001.
  uint32_t data = 1u | uint32_t(key.scan & 0xFF) << 16;
  if (key.extended) data |= 1u << 24;
  if (alt) data |= 1u << 29;
  // Bit 30 is set on every key up whatever wasDown says, and on a repeated down.
  if (wasDown || up) data |= 1u << 30;
  if (up) data |= 1u << 31;
  // Going through int32_t sign-extends a word with bit 31 set: A going up, 0xC01E0001, becomes
  // negative in a 64-bit intptr_t.
  return intptr_t(int32_t(data));
}

// Any key with Alt held counts, and F10 counts even without Alt.
bool IsSystemKey(int32_t vk, bool alt) { return alt || vk == VK_F10; }
