#pragma once
// The sound DSP as the I/O page sees it: $F2 selects one of 128 registers and
// $F3 reads or writes the selected one.
#include <cstdint>

namespace apudeck {

class ISpcDspPort {
 public:
  // `address` is RAM $F2 & 0x7F: bit 7 of the select byte is ignored, so
  // $80-$FF alias $00-$7F.
  virtual uint8_t ReadDspRegister(uint8_t address) = 0;
  virtual void WriteDspRegister(uint8_t address, uint8_t value) = 0;

 protected:
  ~ISpcDspPort() = default;
};

}  // namespace apudeck
