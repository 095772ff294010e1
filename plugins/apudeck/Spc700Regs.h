#pragma once
// The SPC700's registers and flag cells.
#include <cstdint>

namespace apudeck {

// PSW bits.
inline constexpr uint8_t kPswN = 0x80;
inline constexpr uint8_t kPswV = 0x40;
inline constexpr uint8_t kPswP = 0x20;  // direct page at $0100
inline constexpr uint8_t kPswB = 0x10;
inline constexpr uint8_t kPswH = 0x08;
inline constexpr uint8_t kPswI = 0x04;
inline constexpr uint8_t kPswZ = 0x02;
inline constexpr uint8_t kPswC = 0x01;

struct Spc700Regs {
  uint8_t a = 0, x = 0, y = 0;
  uint8_t sp = 0xFF;  // the stack lies at $0100 + SP
  uint16_t pc = 0;    // address of the next opcode
  // Only P, B, H and I are kept current here; N, Z, C and V live in the
  // cells below, each on its own (so any PSW, N and Z both set included,
  // round-trips), and are packed in when PSW is read (Spc700::PackPsw).
  uint8_t psw = 0;
  uint8_t n = 0;    // 0 or 1
  uint8_t z = 0;    // 0 or 1
  uint8_t c = 0;    // 0 or 1
  uint8_t v = 0;    // 0 or 1
  uint16_t dp = 0;  // direct-page base, $0000 or $0100, follows P
  // Set by power-on and restart, cleared by SLEEP and STOP; nothing else
  // consults it (the two instructions do not halt the interpreter).
  uint8_t run = 1;

  bool operator==(const Spc700Regs&) const = default;
};

}  // namespace apudeck
