#pragma once
// The SPC700 interpreter: one instruction per step, dispatched through a
// 256-entry table of routines. Every instruction counts as one step whatever
// its cycle count; the frame loop runs 32 steps per timer tick.
//
// Sound programs spend most of their time polling: a timer counter, a port,
// a DSP register or memory that nothing changes until the next timer step.
// RunTicks finds such a loop (below) and advances over its idle iterations
// in one go, leaving exactly the state that stepping them would leave.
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
  // `steps` instructions, one by one.
  void Run(uint32_t steps);
  // `ticks` times: 32 steps, then the I/O page's TickTimers. Idle stretches
  // are skipped while idle skipping is on.
  void RunTicks(uint32_t ticks);

  // Idle skipping (on by default); off, RunTicks steps every instruction.
  // The result is the same either way: the switch is for tests and
  // measurements.
  void SetIdleSkip(bool on) { idleSkip_ = on; }
  bool IdleSkip() const { return idleSkip_; }
  // Instructions executed (skipped ones included) since construction.
  uint64_t Steps() const { return steps_; }
  // Of those, the ones advanced over as idle rather than executed.
  uint64_t SkippedSteps() const { return skipped_; }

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

  // A taken backward branch or jump has just set PC (the loop's head).
  void NoteBackJump() {
    if (watching_) WatchLoop();
  }
  void WatchLoop();
  void SkipIdle(uint32_t ticksLeft, uint64_t& boundary, uint32_t& ticksDone);

  // The state at the last backward jump, to recognise a loop whose
  // iteration changed nothing but the step count.
  struct LoopWatch {
    Spc700Regs regs;
    uint64_t steps = 0;
    uint32_t effects = 0;
    bool valid = false;
  };

  SpcIoPage& io_;
  uint64_t steps_ = 0;
  uint64_t skipped_ = 0;
  uint64_t batchEnd_ = 0;  // RunTicks steps while steps_ is below this
  LoopWatch watch_;
  uint32_t idleLoop_ = 0;  // steps of one idle iteration, once found
  bool watching_ = false;
  bool idleSkip_ = true;
};

}  // namespace apudeck
