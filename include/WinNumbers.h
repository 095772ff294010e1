#pragma once
// The window message, key and mouse numbers that demo plug-ins receive and
// send, with the values the plug-in protocol was designed around (those of
// the desktop the player first ran on), and the scrollbar record that the
// built-in scrollbar takes. The program defines them itself; nothing here
// comes from a platform header.
#include <cstddef>
#include <cstdint>

// A message word holding two 16-bit halves (a position or a size): the
// low half x or width, the high half y or height.
constexpr int32_t PackWords(int32_t low, int32_t high) {
  return int32_t((uint32_t(low) & 0xFFFF) | (uint32_t(high) << 16));
}
// The halves as unsigned 16-bit numbers (a size, a plain count).
constexpr int32_t LowWord(intptr_t word) { return int32_t(uint32_t(word) & 0xFFFF); }
constexpr int32_t HighWord(intptr_t word) { return int32_t(uint32_t(word) >> 16); }
// The halves as signed 16-bit numbers: a position, which may lie left of
// or above the frame (what GET_X_LPARAM and GET_Y_LPARAM give).
constexpr int32_t SignedLowWord(intptr_t word) { return int16_t(uint16_t(uint32_t(word) & 0xFFFF)); }
constexpr int32_t SignedHighWord(intptr_t word) { return int16_t(uint16_t(uint32_t(word) >> 16)); }

// Window messages.
constexpr int32_t WM_DESTROY = 0x0002;
constexpr int32_t WM_MOVE = 0x0003;
constexpr int32_t WM_SIZE = 0x0005;
constexpr int32_t WM_PAINT = 0x000F;
constexpr int32_t WM_CLOSE = 0x0010;
constexpr int32_t WM_QUIT = 0x0012;
constexpr int32_t WM_ACTIVATEAPP = 0x001C;
constexpr int32_t WM_SETCURSOR = 0x0020;
constexpr int32_t WM_KEYDOWN = 0x0100;
constexpr int32_t WM_KEYUP = 0x0101;
constexpr int32_t WM_SYSKEYDOWN = 0x0104;
constexpr int32_t WM_SYSKEYUP = 0x0105;
constexpr int32_t WM_COMMAND = 0x0111;
constexpr int32_t WM_TIMER = 0x0113;
constexpr int32_t WM_MOUSEMOVE = 0x0200;
constexpr int32_t WM_LBUTTONDOWN = 0x0201;
constexpr int32_t WM_LBUTTONUP = 0x0202;
constexpr int32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr int32_t WM_RBUTTONDOWN = 0x0204;
constexpr int32_t WM_RBUTTONUP = 0x0205;
constexpr int32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr int32_t WM_DROPFILES = 0x0233;
constexpr int32_t WM_HOTKEY = 0x0312;

// WM_SIZE's size type.
constexpr int32_t SIZE_RESTORED = 0;

// Scrollbar messages (the built-in scrollbar widget answers them).
constexpr int32_t SBM_SETPOS = 0x00E0;
constexpr int32_t SBM_GETPOS = 0x00E1;
constexpr int32_t SBM_SETSCROLLINFO = 0x00E9;

// Mouse key state (a of the mouse messages).
constexpr int32_t MK_LBUTTON = 0x0001;
constexpr int32_t MK_RBUTTON = 0x0002;
constexpr int32_t MK_SHIFT = 0x0004;
constexpr int32_t MK_CONTROL = 0x0008;
constexpr int32_t MK_MBUTTON = 0x0010;

// Virtual keys (a of WM_KEYDOWN and WM_KEYUP; the index of GetKeyState).
// Digits and letters are their upper-case ASCII codes ('0' ... '9',
// 'A' ... 'Z').
constexpr int32_t VK_LBUTTON = 0x01;
constexpr int32_t VK_RBUTTON = 0x02;
constexpr int32_t VK_MBUTTON = 0x04;
constexpr int32_t VK_BACK = 0x08;
constexpr int32_t VK_TAB = 0x09;
constexpr int32_t VK_CLEAR = 0x0C;  // keypad 5 without Num Lock
constexpr int32_t VK_RETURN = 0x0D;
constexpr int32_t VK_SHIFT = 0x10;
constexpr int32_t VK_CONTROL = 0x11;
constexpr int32_t VK_MENU = 0x12;  // Alt
constexpr int32_t VK_PAUSE = 0x13;
constexpr int32_t VK_CAPITAL = 0x14;
constexpr int32_t VK_ESCAPE = 0x1B;
constexpr int32_t VK_SPACE = 0x20;
constexpr int32_t VK_PRIOR = 0x21;  // Page Up
constexpr int32_t VK_NEXT = 0x22;   // Page Down
constexpr int32_t VK_END = 0x23;
constexpr int32_t VK_HOME = 0x24;
constexpr int32_t VK_LEFT = 0x25;
constexpr int32_t VK_UP = 0x26;
constexpr int32_t VK_RIGHT = 0x27;
constexpr int32_t VK_DOWN = 0x28;
constexpr int32_t VK_INSERT = 0x2D;
constexpr int32_t VK_SNAPSHOT = 0x2C;  // Print Screen
constexpr int32_t VK_DELETE = 0x2E;
constexpr int32_t VK_LWIN = 0x5B;
constexpr int32_t VK_RWIN = 0x5C;
constexpr int32_t VK_APPS = 0x5D;
constexpr int32_t VK_NUMPAD0 = 0x60;
constexpr int32_t VK_NUMPAD1 = 0x61;
constexpr int32_t VK_NUMPAD2 = 0x62;
constexpr int32_t VK_NUMPAD3 = 0x63;
constexpr int32_t VK_NUMPAD4 = 0x64;
constexpr int32_t VK_NUMPAD5 = 0x65;
constexpr int32_t VK_NUMPAD6 = 0x66;
constexpr int32_t VK_NUMPAD7 = 0x67;
constexpr int32_t VK_NUMPAD8 = 0x68;
constexpr int32_t VK_NUMPAD9 = 0x69;
constexpr int32_t VK_MULTIPLY = 0x6A;
constexpr int32_t VK_ADD = 0x6B;
constexpr int32_t VK_SEPARATOR = 0x6C;
constexpr int32_t VK_SUBTRACT = 0x6D;
constexpr int32_t VK_DECIMAL = 0x6E;
constexpr int32_t VK_DIVIDE = 0x6F;
constexpr int32_t VK_F1 = 0x70;
constexpr int32_t VK_F2 = 0x71;
constexpr int32_t VK_F3 = 0x72;
constexpr int32_t VK_F4 = 0x73;
constexpr int32_t VK_F5 = 0x74;
constexpr int32_t VK_F6 = 0x75;
constexpr int32_t VK_F7 = 0x76;
constexpr int32_t VK_F8 = 0x77;
constexpr int32_t VK_F9 = 0x78;
constexpr int32_t VK_F10 = 0x79;
constexpr int32_t VK_F11 = 0x7A;
constexpr int32_t VK_F12 = 0x7B;
constexpr int32_t VK_NUMLOCK = 0x90;
constexpr int32_t VK_SCROLL = 0x91;
constexpr int32_t VK_LSHIFT = 0xA0;
constexpr int32_t VK_RSHIFT = 0xA1;
constexpr int32_t VK_LCONTROL = 0xA2;
constexpr int32_t VK_RCONTROL = 0xA3;
constexpr int32_t VK_LMENU = 0xA4;
constexpr int32_t VK_RMENU = 0xA5;
constexpr int32_t VK_OEM_1 = 0xBA;       // ';' ':'
constexpr int32_t VK_OEM_PLUS = 0xBB;    // '=' '+'
constexpr int32_t VK_OEM_COMMA = 0xBC;   // ','
constexpr int32_t VK_OEM_MINUS = 0xBD;   // '-'
constexpr int32_t VK_OEM_PERIOD = 0xBE;  // '.'
constexpr int32_t VK_OEM_2 = 0xBF;       // '/' '?'
constexpr int32_t VK_OEM_3 = 0xC0;       // '`' '~'
constexpr int32_t VK_OEM_4 = 0xDB;       // '['
constexpr int32_t VK_OEM_5 = 0xDC;       // '\'
constexpr int32_t VK_OEM_6 = 0xDD;       // ']'
constexpr int32_t VK_OEM_7 = 0xDE;       // quote
constexpr int32_t VK_OEM_102 = 0xE2;     // the extra key beside left Shift
// Entries of the key table (GetKeyState takes key & 0xFF).
constexpr int32_t KeyTableSize = 256;

// GetKeyState's answer: the high bit while the key is down, the low bit
// toggled by every press (Caps Lock, Num Lock and the like keep it).
constexpr int16_t KeyStateDown = int16_t(0x8000);
constexpr int16_t KeyStateToggled = 0x0001;

// SCROLLINFO's fMask.
constexpr uint32_t SIF_RANGE = 0x0001;
constexpr uint32_t SIF_PAGE = 0x0002;
constexpr uint32_t SIF_POS = 0x0004;
constexpr uint32_t SIF_DISABLENOSCROLL = 0x0008;
constexpr uint32_t SIF_TRACKPOS = 0x0010;
constexpr uint32_t SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// The scrollbar record of SBM_SETSCROLLINFO (b): seven 32-bit words.
struct SCROLLINFO {
  uint32_t cbSize;  // 28
  uint32_t fMask;
  int32_t nMin;
  int32_t nMax;
  uint32_t nPage;
  int32_t nPos;
  int32_t nTrackPos;
};

static_assert(sizeof(SCROLLINFO) == 28);
static_assert(offsetof(SCROLLINFO, nMin) == 8 && offsetof(SCROLLINFO, nPage) == 16 &&
              offsetof(SCROLLINFO, nTrackPos) == 24);
