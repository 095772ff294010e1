#pragma once
// The SPC700 interpreter: one instruction per step, dispatched through a
// 256-entry table of routines. Every instruction counts as one step whatever
// its cycle count; the frame loop runs 32 steps per timer tick.
#include <cstdint>

#include "plugins/apudeck/Spc700Regs.h"
#include "plugins/apudeck/SpcIoPage.h"

namespace apudeck {

class Spc700 {
 public:
  static constexpr uint32_t kStepsPerTick = 32;
  static constexpr uint32_t kTicksPerFrame = 1280;  // one 20 ms emulation frame

  explicit Spc700(SpcIoPage& io) : io_(io) {}

  Spc700Regs regs;

  SpcIoPage& Io() { return io_; }
  const SpcIoPage& Io() const { return io_; }

  // Executes the instruction at PC.
  void Step();
  void Run(uint32_t steps);
  // `ticks` times: 32 steps, then the I/O page's TickTimers.
  void RunTicks(uint32_t ticks);

  // PSW with N, V, Z and C packed in from the flag cells; the packed value
  // also becomes the stored PSW.
  uint8_t PackPsw();
  // Sets PSW and the flag cells from a byte; the direct page follows P.
  // Every bit reads back as it was set.
  void UnpackPsw(uint8_t psw);

  // Power-on registers: PC := word at RAM $FFFE, A = X = Y = 0, SP = 0xFF,
  // PSW = 0 (direct page $0000), run flag set.
  void PowerOn();
  // Registers as a file holds them; the flag cells and the direct page are
  // unpacked from `psw`; run flag set.
  void Restart(uint16_t pc, uint8_t a, uint8_t x, uint8_t y, uint8_t psw, uint8_t sp);

 private:
  friend struct Spc700Ops;
  SpcIoPage& io_;
};

}  // namespace apudeck
