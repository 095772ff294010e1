#pragma once
// The two 16-bit words a window message packs into b: the x / width (low)
// and y / height (high) of WM_MOVE, WM_SIZE and the mouse messages.
#include <cstdint>

inline int32_t LowWord(intptr_t b) { return int32_t(uint32_t(b) & 0xFFFF); }
inline int32_t HighWord(intptr_t b) { return int32_t(uint32_t(b) >> 16); }
