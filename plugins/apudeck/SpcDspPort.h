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
  // Whether reading `address` now would change the port's state (a read
  // that clears a register, a port that logs its reads). The interpreter
  // skips a polling loop only when its reads change nothing; a port that
  // cannot tell answers true.
  virtual bool ReadChangesState(uint8_t address) const {
    (void)address;
    return true;
  }

 protected:
  ~ISpcDspPort() = default;
};

}  // namespace apudeck
