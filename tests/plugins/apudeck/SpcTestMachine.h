#pragma once
// A small SPC machine for tests (I/O page, recording DSP, interpreter) and a
// tiny assembler with labels for relative branches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugins/apudeck/Spc700.h"
#include "plugins/apudeck/SpcDspRecorder.h"
#include "plugins/apudeck/SpcIoPage.h"

namespace apudeck::test {

struct SpcTestMachine {
  std::unique_ptr<SpcIoPage> io = std::make_unique<SpcIoPage>();
  SpcDspRecorder dsp;
  Spc700 cpu{*io};

  // Power-on state, then RAM below the ROM cleared to 0 so that programs
  // start from known memory; ROM mapped, timers off, PC $0200.
  SpcTestMachine() {
    io->SetDspPort(&dsp);
    std::fill(Ram(), Ram() + kIplRomBase, uint8_t{0});
    Ram()[0xF1] = 0x80;
    cpu.PowerOn();
    cpu.regs.pc = 0x0200;
  }
  uint8_t* Ram() { return io->Ram(); }
  void Load(uint16_t at, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) Ram()[uint16_t(at + i)] = bytes[i];
  }
  // Runs until SLEEP or STOP clears the run flag; returns the steps taken
  // (the STOP included), or maxSteps when it never stopped.
  uint32_t RunToStop(uint32_t maxSteps = 1'000'000) {
    cpu.regs.run = 1;
    for (uint32_t i = 1; i <= maxSteps; ++i) {
      cpu.Step();
      if (!cpu.regs.run) return i;
    }
    return maxSteps;
  }
  // Executes one instruction placed at PC.
  void StepWith(const std::vector<uint8_t>& code) {
    Load(cpu.regs.pc, code);
    cpu.Step();
  }
};

// Assembles bytes at an origin; Rel() emits an opcode (and operand bytes)
// followed by a branch displacement to a label defined before or after.
class Asm {
 public:
  explicit Asm(uint16_t origin) : origin_(origin) {}
  Asm& B(std::initializer_list<uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes);
    return *this;
  }
  Asm& Label(const std::string& name) {
    labels_[name] = Here();
    return *this;
  }
  Asm& Rel(std::initializer_list<uint8_t> opcodeAndOperands, const std::string& label) {
    B(opcodeAndOperands);
    fixups_.push_back({bytes_.size(), label});
    bytes_.push_back(0);
    return *this;
  }
  uint16_t Here() const { return uint16_t(origin_ + bytes_.size()); }
  uint16_t Address(const std::string& label) const { return labels_.at(label); }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out = bytes_;
    for (const Fixup& f : fixups_) {
      const int next = origin_ + int(f.at) + 1;
      const int disp = labels_.at(f.label) - next;
      EXPECT_TRUE(disp >= -128 && disp <= 127) << "branch to " << f.label << " out of range";
      out[f.at] = uint8_t(disp);
    }
    return out;
  }

 private:
  struct Fixup {
    size_t at;
    std::string label;
  };
  uint16_t origin_;
  std::vector<uint8_t> bytes_;
  std::map<std::string, uint16_t> labels_;
  std::vector<Fixup> fixups_;
};

}  // namespace apudeck::test
