#pragma once
// The sound RAM with its I/O page ($F0-$FF), the three timers and the boot ROM
// mapping at $FFC0-$FFFF. Every data access of the interpreter goes through
// Read/Write; fetches, the stack, indirect pointers and call vectors do not.
#include <array>
#include <cstdint>

#include "plugins/apudeck/IplRom.h"
#include "plugins/apudeck/SpcTimer.h"

namespace apudeck {

class ISpcDspPort;

class SpcIoPage {
 public:
  static constexpr uint32_t kRamSize = 0x10000;
  static constexpr uint32_t kTicksPerSlowStep = 8;  // timers 0 and 1 step every 8th tick

  SpcIoPage();

  // Main RAM: instruction fetches, stack, pointer bytes, and every address
  // the decoding below leaves alone.
  uint8_t* Ram() { return ram_.data(); }
  const uint8_t* Ram() const { return ram_.data(); }
  // The separate 64-byte RAM under the boot ROM ($FFC0-$FFFF).
  uint8_t* RamUnderRom() { return ramUnderRom_.data(); }
  const uint8_t* RamUnderRom() const { return ramUnderRom_.data(); }

  // May be null: $F3 then reads 0 and writes go nowhere.
  void SetDspPort(ISpcDspPort* port) { dsp_ = port; }
  ISpcDspPort* DspPort() const { return dsp_; }

  // With decoding off, memory is a flat 64 KiB RAM: no I/O page, no timers,
  // no ROM, and the call vectors come from main RAM (as the single-instruction
  // conformance data assumes). On by default.
  void SetDecoding(bool on) { decoding_ = on; }
  bool Decoding() const { return decoding_; }

  // Data accesses, decoded.
  uint8_t Read(uint16_t address) {
    if (IsPlain(address)) return ram_[address];
    return ReadSpecial(address);
  }
  void Write(uint16_t address, uint8_t value) {
    ++effects_;
    if (IsPlain(address)) {
      ram_[address] = value;
      return;
    }
    WriteSpecial(address, value);
  }
  // TCALL and BRK vectors: always the RAM under the ROM, mapped or not.
  uint8_t ReadVector(uint16_t address) const {
    if (decoding_ && address >= kIplRomBase) return ramUnderRom_[address - kIplRomBase];
    return ram_[address];
  }

  // The control register $F1: timer enables, port clears, ROM mapping.
  void WriteControlRegister(uint8_t value);
  // One timer tick of the frame loop: advances the tick counter, then steps
  // timer 2 and, every 8th tick, timers 0 and 1.
  void TickTimers();
  // How many of the next TickTimers calls, at most `limit`, step no output
  // counter: they change only state the program cannot see (the internal
  // counters and the tick counter). Never more than stepping would give.
  uint32_t QuietTicks(uint32_t limit) const;
  // `ticks` TickTimers calls at once, `ticks` being at most QuietTicks.
  void SkipQuietTicks(uint32_t ticks);

  // Counts every change the program could observe: each data write, a push
  // (NoteEffect), a read that clears a timer counter holding a count or that
  // changes the DSP's state, and a timer tick that steps an output counter.
  // Equal counts around a stretch of instructions mean that the stretch
  // changed nothing in memory, the I/O page or the DSP.
  uint32_t Effects() const { return effects_; }
  void NoteEffect() { ++effects_; }

  // Power-on state of this page: RAM all 0xFF, the boot ROM image copied to
  // RAM $FFC0-$FFFF and to the RAM under the ROM, ROM mapped, RAM $F1 = 0x80
  // (stored only), timers disabled with counters and targets 0, ports 0.
  void PowerOn();
  // After the RAM was restored from a file: tick counter 0, targets from RAM
  // $FA-$FC, then WriteControlRegister with RAM $F1 (a timer already enabled
  // keeps running).
  void Restart();

  bool RomMapped() const { return romMapped_; }
  const SpcTimer& Timer(int t) const { return timers_[t]; }
  SpcTimer& Timer(int t) { return timers_[t]; }
  uint32_t TickCounter() const { return tickCounter_; }
  void SetTickCounter(uint32_t ticks) { tickCounter_ = ticks; }
  // The values the program wrote to $F4-$F7 (nothing else reads them).
  uint8_t OutputPort(int n) const { return outputPorts_[n]; }

 private:
  // Plain RAM: everything but $00F0-$00FF and $FFC0-$FFFF, or all with
  // decoding off.
  bool IsPlain(uint16_t address) const {
    return !decoding_ || ((address & 0xFFF0) != 0x00F0 && address < kIplRomBase);
  }
  uint8_t ReadSpecial(uint16_t address);
  void WriteSpecial(uint16_t address, uint8_t value);
  void StepTimer(SpcTimer& timer, uint8_t& output);

  std::array<uint8_t, kRamSize> ram_{};
  std::array<uint8_t, kIplRomSize> ramUnderRom_{};
  std::array<SpcTimer, 3> timers_{};
  std::array<uint8_t, 4> outputPorts_{};
  uint32_t tickCounter_ = 0;
  uint32_t effects_ = 0;
  ISpcDspPort* dsp_ = nullptr;
  bool romMapped_ = true;
  bool decoding_ = true;
};

}  // namespace apudeck
