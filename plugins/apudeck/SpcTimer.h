#pragma once
// One of the sound unit's three timers. Its 4-bit output counter is not here:
// it lives in the RAM cell $FD, $FE or $FF.
#include <cstdint>

namespace apudeck {

struct SpcTimer {
  uint8_t enable = 0;
  uint16_t counter = 0;  // internal counter, 0 .. 255
  uint16_t target = 0;   // 1-256 once set ($FA-$FC with 0 meaning 256); 0 only after power-on
};

// A target byte as written to $FA-$FC: 0 means 256.
inline uint16_t SpcTimerTarget(uint8_t value) { return value == 0 ? 256 : value; }

}  // namespace apudeck
