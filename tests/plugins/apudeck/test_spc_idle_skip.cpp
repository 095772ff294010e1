// Idle skipping: sound programs that poll a timer counter, a port, a DSP
// register or memory run twice, once with the interpreter skipping idle
// loops and once stepping every instruction, and the two machines agree on
// their whole state (registers, instruction count, RAM, I/O page, timers,
// DSP registers and voices) and on the device calls after every block.
// Loops with side effects are never skipped; idle ones mostly are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FakeDevice.h"
#include "LoaderInfo.h"
#include "SpcFileBuilder.h"
#include "SpcTestMachine.h"
#include "bench/SpcSong.h"
#include "plugins/apudeck/SpcMachine.h"
#include "support/TestPaths.h"

namespace apudeck::test {
namespace {

// One machine per mode, fed the same file.
struct Twin {
  SpcMachine machine;
  FakeDevice device;
  explicit Twin(bool skip, const std::vector<uint8_t>& bytes) {
    machine.Attach(&device);
    EXPECT_EQ(machine.LoadBytes(bytes.data(), bytes.size(), LoadFlagAll), 0);
    machine.Cpu()->SetIdleSkip(skip);
  }
};

// The first difference between the two machines, or "".
std::string Difference(Twin& a, Twin& b) {
  Spc700& ca = *a.machine.Cpu();
  Spc700& cb = *b.machine.Cpu();
  if (!(ca.regs == cb.regs))
    return "registers (PC " + std::to_string(ca.regs.pc) + " / " + std::to_string(cb.regs.pc) + ")";
  if (ca.Steps() != cb.Steps()) return "instruction count";
  SpcIoPage& ia = *a.machine.Io();
  SpcIoPage& ib = *b.machine.Io();
  for (uint32_t i = 0; i < SpcIoPage::kRamSize; ++i)
    if (ia.Ram()[i] != ib.Ram()[i]) return "RAM at " + std::to_string(i);
  if (std::memcmp(ia.RamUnderRom(), ib.RamUnderRom(), kIplRomSize) != 0) return "RAM under the ROM";
  for (int t = 0; t < 3; ++t) {
    const SpcTimer &ta = ia.Timer(t), &tb = ib.Timer(t);
    if (ta.enable != tb.enable || ta.counter != tb.counter || ta.target != tb.target)
      return "timer " + std::to_string(t);
  }
  if (ia.TickCounter() != ib.TickCounter()) return "tick counter";
  for (int p = 0; p < 4; ++p)
    if (ia.OutputPort(p) != ib.OutputPort(p)) return "output port " + std::to_string(p);
  if (ia.RomMapped() != ib.RomMapped()) return "ROM mapping";
  if (ia.Effects() != ib.Effects()) return "effect count";
  SpcDsp &da = a.machine.Dsp(), &db = b.machine.Dsp();
  if (std::memcmp(da.regs, db.regs, sizeof da.regs) != 0) return "DSP registers";
  if (da.bridge.keyedOn != db.bridge.keyedOn || da.bridge.pitchModulation != db.bridge.pitchModulation)
    return "keyed-on or PMON mask";
  for (int v = 0; v < kDspVoices; ++v)
    if (!(da.bridge.voices[v] == db.bridge.voices[v])) return "voice " + std::to_string(v);
  if (a.device.calls != b.device.calls) return "device calls";
  return "";
}

// Blocks of timer ticks of varied lengths (so that the end of a call falls
// anywhere in a timer's period), and whole emulation frames, which also move
// the voices.
void RunBothWays(const std::vector<uint8_t>& bytes, int blocks, uint64_t* skipped, uint64_t* steps) {
  Twin on(true, bytes), off(false, bytes);
  ASSERT_EQ(Difference(on, off), "");
  const uint32_t ticks[] = {1, 7, 64, 333, 1280, 2};
  for (int b = 0; b < blocks; ++b) {
    for (Twin* t : {&on, &off}) {
      if (b % 3 == 2)
        t->machine.RunEmulationFrame();
      else
        t->machine.Cpu()->RunTicks(ticks[b % 6]);
    }
    const std::string diff = Difference(on, off);
    ASSERT_EQ(diff, "") << "after block " << b;
  }
  EXPECT_EQ(off.machine.Cpu()->SkippedSteps(), 0u);
  *skipped = on.machine.Cpu()->SkippedSteps();
  *steps = on.machine.Cpu()->Steps();
}

enum class Expect { Idle, NoSkip, Any };

struct Case {
  const char* name;
  std::function<void(Asm&, SpcFileBuilder&)> program;
  Expect expect;
};

// MOV dp,#imm
Asm& MovImm(Asm& a, uint8_t dp, uint8_t value) { return a.B({0x8F, value, dp}); }

const Case kCases[] = {
    {"timer 0 poll keys a voice on each count",
     [](Asm& a, SpcFileBuilder&) {
       MovImm(a, 0xFA, 0x10);
       MovImm(a, 0xF1, 0x01);
       a.Label("loop").B({0xE4, 0xFD}).Rel({0xF0}, "loop");  // MOV A,$FD; BEQ
       a.B({0xAB, 0x20, 0xE4, 0x20});                        // INC $20; MOV A,$20
       MovImm(a, 0xF2, 0x02).B({0xC4, 0xF3});                // pitch low of voice 0 := A
       MovImm(a, 0xF2, 0x4C);
       MovImm(a, 0xF3, 0x01).Rel({0x2F}, "loop");  // KON voice 0
     },
     Expect::Idle},
    {"timer 1 poll into Y",
     [](Asm& a, SpcFileBuilder&) {
       MovImm(a, 0xFB, 0x03);
       MovImm(a, 0xF1, 0x02);
       a.Label("loop").B({0xEB, 0xFE}).Rel({0xF0}, "loop");  // MOV Y,$FE; BEQ
       a.B({0xAB, 0x21}).Rel({0x2F}, "loop");
     },
     Expect::Idle},
    {"timer 2 poll into X, target 256",
     [](Asm& a, SpcFileBuilder&) {
       MovImm(a, 0xFC, 0x00);
       MovImm(a, 0xF1, 0x04);
       a.Label("loop").B({0xF8, 0xFF}).Rel({0xF0}, "loop");  // MOV X,$FF; BEQ
       a.B({0xAB, 0x22}).Rel({0x2F}, "loop");
     },
     Expect::Idle},
    {"timer 2 poll, target 1 (a count every tick)",
     [](Asm& a, SpcFileBuilder&) {
       MovImm(a, 0xFC, 0x01);
       MovImm(a, 0xF1, 0x04);
       a.Label("loop").B({0xE4, 0xFF}).Rel({0xF0}, "loop");
       a.B({0xAB, 0x22}).Rel({0x2F}, "loop");
     },
     Expect::Any},
    {"three timers polled at once",
     [](Asm& a, SpcFileBuilder&) {
       MovImm(a, 0xFA, 0x07);
       MovImm(a, 0xFB, 0x0B);
       MovImm(a, 0xFC, 0x65);
       MovImm(a, 0xF1, 0x07);
       a.Label("loop").B({0xE4, 0xFD, 0x04, 0xFE, 0x04, 0xFF}).Rel({0xF0}, "loop");  // MOV; OR; OR; BEQ
       a.B({0xAB, 0x23}).Rel({0x2F}, "loop");
     },
     Expect::Idle},
    {"timer 0 target moved below its running count",
     [](Asm& a, SpcFileBuilder&) {
       MovImm(a, 0xFA, 0xC8);
       MovImm(a, 0xFC, 0x0A);
       a.Label("again");
       MovImm(a, 0xF1, 0x05);  // timer 2 (re)started, timer 0 running
       MovImm(a, 0x26, 0x04);
       a.Label("w2").B({0xE4, 0xFF}).Rel({0xF0}, "w2").Rel({0x6E, 0x26}, "w2");  // four counts of timer 2
       MovImm(a, 0xFA, 0x03);  // below timer 0's count: it wraps first
       MovImm(a, 0xF1, 0x01);  // timer 2 stopped
       a.Label("w0").B({0xE4, 0xFD}).Rel({0xF0}, "w0");
       a.B({0xAB, 0x25});
       MovImm(a, 0xFA, 0xC8).Rel({0x2F}, "again");
     },
     Expect::Idle},
    {"a pass longer than a tick, timer 2 counting unread",
     [](Asm& a, SpcFileBuilder&) {
       MovImm(a, 0xFA, 0x02);
       MovImm(a, 0xFC, 0x03);
       MovImm(a, 0xF1, 0x05);
       a.Label("loop").B({0xE4, 0xFD});
       for (int i = 0; i < 40; ++i) a.B({0x00});  // NOP
       a.Rel({0xF0}, "loop");
       a.B({0xAB, 0x26}).Rel({0x2F}, "loop");
     },
     Expect::Any},  // timer 2 leaves little to skip
    {"a counter read that clears the count the registers already hold",
     [](Asm& a, SpcFileBuilder&) {
       MovImm(a, 0xFA, 0x01);  // a count every 256 steps
       MovImm(a, 0xF1, 0x01);
       a.Rel({0x2F}, "wait");
       a.Label("poll").B({0xF8, 0xFD, 0xC8, 0x01}).Rel({0xF0}, "poll");  // MOV X,$FD; CMP X,#1; BEQ
       a.B({0xAB, 0x27});
       a.Label("wait").B({0xE4, 0xFD}).Rel({0xF0}, "wait");
       a.B({0x8D, 0x00}).Label("d").Rel({0xFE}, "d");      // 256 steps: the next count arrives
       a.B({0xCD, 0x01, 0xC8, 0x01}).Rel({0x2F}, "poll");  // X and the flags as a pass reading 1 leaves them
     },
     Expect::Any},
    {"port compared with a value it never holds",
     [](Asm& a, SpcFileBuilder& f) {
       f.Ram(0xF4) = 0x12;
       a.B({0xE8, 0x55});                                    // MOV A,#$55
       a.Label("loop").B({0x64, 0xF4}).Rel({0xD0}, "loop");  // CMP A,$F4; BNE
     },
     Expect::Idle},
    {"port read twice and compared, timer 0 running",
     [](Asm& a, SpcFileBuilder& f) {
       f.Ram(0xF5) = 0x34;
       MovImm(a, 0xFA, 0x20);
       MovImm(a, 0xF1, 0x01);
       a.Label("loop").B({0xE4, 0xF5, 0x64, 0xF5}).Rel({0xF0}, "loop");  // MOV A,$F5; CMP A,$F5; BEQ
     },
     Expect::Idle},
    {"a write in every pass",
     [](Asm& a, SpcFileBuilder&) {
       MovImm(a, 0xFA, 0x04);
       MovImm(a, 0xF1, 0x01);
       a.Label("loop").B({0xAB, 0x30, 0xE4, 0xFD}).Rel({0xF0}, "loop");  // INC $30; MOV A,$FD; BEQ
       a.B({0xAB, 0x31}).Rel({0x2F}, "loop");
     },
     Expect::NoSkip},
    {"the same value written to a DSP register in every pass",
     [](Asm& a, SpcFileBuilder&) {
       MovImm(a, 0xFA, 0x04);
       MovImm(a, 0xF1, 0x01);
       MovImm(a, 0xF2, 0x10);
       a.B({0xE8, 0x40});
       a.Label("loop").B({0xC4, 0xF3, 0xEB, 0xFD}).Rel({0xF0}, "loop");  // MOV $F3,A; MOV Y,$FD; BEQ
       a.B({0xBC}).Rel({0x2F}, "loop");                                  // INC A
     },
     Expect::NoSkip},
    {"timer poll through a subroutine (pushes)",
     [](Asm& a, SpcFileBuilder&) {
       a.Rel({0x2F}, "start");
       const uint16_t sub = a.Here();
       a.B({0xE4, 0xFD, 0x6F});  // sub: MOV A,$FD; RET
       a.Label("start");
       MovImm(a, 0xFA, 0x04);
       MovImm(a, 0xF1, 0x01);
       a.Label("loop")
           .B({0x3F, uint8_t(sub), uint8_t(sub >> 8), 0x68, 0x00})
           .Rel({0xF0}, "loop");  // CALL; CMP A,#0
       a.B({0xAB, 0x32}).Rel({0x2F}, "loop");
     },
     Expect::NoSkip},
    {"push and pop around the poll",
     [](Asm& a, SpcFileBuilder&) {
       MovImm(a, 0xFA, 0x04);
       MovImm(a, 0xF1, 0x01);
       a.Label("loop").B({0x2D, 0xAE, 0xE4, 0xFD}).Rel({0xF0}, "loop");  // PUSH A; POP A; MOV A,$FD; BEQ
       a.B({0xAB, 0x33}).Rel({0x2F}, "loop");
     },
     Expect::NoSkip},
    {"counts summed into memory until three",
     [](Asm& a, SpcFileBuilder&) {
       MovImm(a, 0xFC, 0x02);
       MovImm(a, 0xF1, 0x04);
       a.Label("loop").B({0xE4, 0xFF, 0x60, 0x84, 0x40, 0xC4, 0x40, 0x68, 0x03}).Rel({0x90}, "loop");
       MovImm(a, 0x40, 0x00).Rel({0x2F}, "loop");  // MOV A,$FF; CLRC; ADC A,$40; MOV $40,A; CMP A,#3; BCC
     },
     Expect::NoSkip},
    {"timers disabled",
     [](Asm& a, SpcFileBuilder&) {
       MovImm(a, 0xF1, 0x00);
       a.Label("loop").B({0xE4, 0xFD}).Rel({0xF0}, "loop");
       a.B({0xAB, 0x34}).Rel({0x2F}, "loop");
     },
     Expect::Idle},
    {"timer 0 stopped after four counts",
     [](Asm& a, SpcFileBuilder&) {
       MovImm(a, 0xFA, 0x08);
       MovImm(a, 0xF1, 0x01);
       a.Label("loop").B({0xE4, 0xFD}).Rel({0xF0}, "loop");
       a.B({0xAB, 0x35, 0xE4, 0x35, 0x68, 0x04}).Rel({0xD0}, "loop");
       MovImm(a, 0xF1, 0x00).Rel({0x2F}, "loop");
     },
     Expect::Idle},
    {"envelope waits: ENVX up to 127, down to 0, then ENDX",
     [](Asm& a, SpcFileBuilder& f) {
       f.Dsp(RegAdsr1) = 0x8A;  // attack 10: 40 ms
       f.Dsp(RegGain) = 0x9C;   // linear decrease, taken once ADSR1 bit 7 clears
       a.Label("again");
       MovImm(a, 0xF2, RegAdsr1);
       MovImm(a, 0xF3, 0x8A);
       MovImm(a, 0xF2, RegKon);
       MovImm(a, 0xF3, 0x01);
       MovImm(a, 0xF2, RegEnvx);
       a.Label("up").B({0xE4, 0xF3, 0x68, 0x7F}).Rel({0xD0}, "up");  // MOV A,$F3; CMP A,#$7F; BNE
       MovImm(a, 0xF2, RegAdsr1);
       MovImm(a, 0xF3, 0x00);
       MovImm(a, 0xF2, RegEnvx);
       a.Label("down").B({0xE4, 0xF3}).Rel({0xD0}, "down");
       MovImm(a, 0xF2, RegEndx);
       a.Label("end").B({0xE4, 0xF3}).Rel({0xF0}, "end");
       a.B({0xAB, 0x36}).Rel({0x2F}, "again");
     },
     Expect::Idle},
    {"an ENDX read that clears the bit the registers already hold",
     [](Asm& a, SpcFileBuilder& f) {
       f.Dsp(RegAdsr1) = 0x8F;
       f.Dsp(RegGain) = 0x9F;
       a.Rel({0x2F}, "again");
       a.Label("poll").B({0xE4, 0xF3, 0x68, 0x01}).Rel({0xF0}, "poll");  // MOV A,$F3; CMP A,#1; BEQ
       a.B({0xAB, 0x28});
       a.Label("again");
       MovImm(a, 0xF2, RegAdsr1);
       MovImm(a, 0xF3, 0x8F);
       MovImm(a, 0xF2, RegKon);
       MovImm(a, 0xF3, 0x01);
       MovImm(a, 0xF2, RegAdsr1);
       MovImm(a, 0xF3, 0x00);  // falls at once
       MovImm(a, 0xF2, RegEnvx);
       a.Label("down").B({0xE4, 0xF3}).Rel({0xD0}, "down");
       MovImm(a, 0xF2, RegEndx);
       a.B({0xE8, 0x01, 0x68, 0x01}).Rel({0x2F}, "poll");  // A and the flags as a pass reading 1 leaves them
     },
     Expect::Any},
    {"OUTX poll",
     [](Asm& a, SpcFileBuilder&) {
       MovImm(a, 0xF2, 0x09);
       a.Label("loop").B({0xE4, 0xF3}).Rel({0xF0}, "loop");
     },
     Expect::Idle},
    {"memory read through several addressing modes",
     [](Asm& a, SpcFileBuilder& f) {
       f.Ram(0x50) = 0x70;
       f.Ram(0x51) = 0x02;
       f.Ram(0x0272) = 0x01;
       f.Ram(0x02F0) = 0x02;
       a.B({0x8D, 0x02, 0xCD, 0x05});  // MOV Y,#2; MOV X,#5
       MovImm(a, 0xFA, 0x09);
       MovImm(a, 0xF1, 0x01);
       // MOV A,[$50]+Y; CMP A,!$02F0; BEQ out; MOV A,$60+X; OR A,!$02E0+Y; BEQ loop
       a.Label("loop").B({0xF7, 0x50, 0x65, 0xF0, 0x02}).Rel({0xF0}, "out");
       a.B({0xF4, 0x60, 0x16, 0xE0, 0x02}).Rel({0xF0}, "loop");
       a.Label("out").B({0xAB, 0x37}).Rel({0x2F}, "loop");
     },
     Expect::Idle},
    {"timer counter read from page 1 (P set): plain RAM",
     [](Asm& a, SpcFileBuilder&) {
       MovImm(a, 0xFA, 0x10);
       MovImm(a, 0xF1, 0x01);
       a.B({0x40});  // SETP
       a.Label("loop").B({0xE4, 0xFD}).Rel({0xF0}, "loop");
       a.B({0xAB, 0x38}).Rel({0x2F}, "loop");
     },
     Expect::Idle},
    {"poll closed by a jump",
     [](Asm& a, SpcFileBuilder&) {
       MovImm(a, 0xFA, 0x10);
       MovImm(a, 0xF1, 0x01);
       const uint16_t loop = a.Here();
       a.B({0xE4, 0xFD}).Rel({0xD0}, "out").B({0x5F, uint8_t(loop), uint8_t(loop >> 8)});  // JMP loop
       a.Label("out").B({0xAB, 0x39, 0x5F, uint8_t(loop), uint8_t(loop >> 8)});
     },
     Expect::Idle},
    {"SLEEP in a loop",
     [](Asm& a, SpcFileBuilder&) {
       MovImm(a, 0xF1, 0x07);
       a.Label("loop").B({0xEF}).Rel({0x2F}, "loop");
     },
     Expect::Idle},
    {"delay loops counting Y down",
     [](Asm& a, SpcFileBuilder&) {
       a.Label("loop").B({0x8D, 0x40}).Label("d").Rel({0xFE}, "d");  // MOV Y,#$40; DBNZ Y,d
       a.B({0xAB, 0x3A}).Rel({0x2F}, "loop");
     },
     Expect::NoSkip},
};

TEST(IdleSkip, ProgramsRunAlikeBothWays) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SpcFileBuilder f;
    f.Source(0x03, 0, 0x0400, 0x0400).SquareBlock(0x0400).Voice(0, 0x1000);
    Asm a(0x0200);
    c.program(a, f);
    ASSERT_LT(a.Bytes().size(), 0x100u);  // below the directory at $0300
    f.Code(0x0200, a.Bytes());
    uint64_t skipped = 0, steps = 0;
    RunBothWays(f.Bytes(), 30, &skipped, &steps);
    if (c.expect == Expect::NoSkip) {
      EXPECT_EQ(skipped, 0u);
    } else if (c.expect == Expect::Idle) {
      EXPECT_GT(skipped, steps / 2) << skipped << " of " << steps;
    }
  }
}

// Random polling loops: a few reads of timer counters, ports, DSP registers
// and memory (now and then a write or a register change), closed by a
// conditional branch back, with random timer settings; the code after the
// loop counts, may change the timers or the selected DSP register, and
// goes back.
TEST(IdleSkip, RandomPollingLoopsRunAlikeBothWays) {
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return uint8_t(seed % n);
  };
  const uint8_t places[] = {0xFD, 0xFE, 0xFF, 0xF4, 0xF5, 0xF3, 0xF3, 0x40, 0x41, 0x42};
  const uint8_t dspRegs[] = {0x08, 0x09, 0x7C, 0x18, 0x4C, 0x00};
  const uint8_t branches[] = {0xF0, 0xD0, 0x90, 0xB0, 0x10, 0x30};  // BEQ BNE BCC BCS BPL BMI
  uint64_t skippedAll = 0;
  for (int program = 0; program < 100; ++program) {
    SCOPED_TRACE(program);
    SpcFileBuilder f;
    f.Source(0x03, 0, 0x0400, 0x0400).SquareBlock(0x0400).Voice(0, 0x1000);
    f.Dsp(RegAdsr1) = 0x8A;
    f.Dsp(RegKon) = 0x01;
    f.Ram(0xF4) = next(3);
    f.Ram(0x41) = next(2);
    Asm a(0x0200);
    for (uint8_t t = 0; t < 3; ++t) MovImm(a, uint8_t(0xFA + t), uint8_t(next(4) == 0 ? 1 : next(255) + 1));
    MovImm(a, 0xF1, next(8));
    MovImm(a, 0xF2, dspRegs[next(6)]);
    a.Label("top");
    const int body = 1 + next(5);
    for (int i = 0; i < body; ++i) {
      const uint8_t at = places[next(10)];
      switch (next(12)) {
        case 0:
          a.B({0xF8, at});
          break;  // MOV X,dp
        case 1:
          a.B({0xEB, at});
          break;  // MOV Y,dp
        case 2:
          a.B({0x64, at});
          break;  // CMP A,dp
        case 3:
          a.B({0x04, at});
          break;  // OR A,dp
        case 4:
          a.B({0x68, next(3)});
          break;  // CMP A,#imm
        case 5:
          a.B({0x65, 0x40, 0x00});
          break;  // CMP A,!$0040
        case 6:
          a.B({next(8) == 0 ? uint8_t(0xBC) : uint8_t(0x00)});
          break;  // INC A, rarely; else NOP
        case 7:
          a.B({next(6) == 0 ? uint8_t(0xAB) : uint8_t(0xE4), 0x42});
          break;  // INC $42, rarely
        default:
          a.B({0xE4, at});
          break;  // MOV A,dp
      }
    }
    a.Rel({branches[next(6)]}, "top");
    a.B({0xAB, 0x43});
    if (next(4) == 0) MovImm(a, 0xF1, next(8));
    if (next(4) == 0) MovImm(a, 0xF2, dspRegs[next(6)]);
    if (next(4) == 0) MovImm(a, uint8_t(0xFA + next(3)), next(255));
    a.Rel({0x2F}, "top");
    f.Code(0x0200, a.Bytes());
    uint64_t skipped = 0, steps = 0;
    RunBothWays(f.Bytes(), 9, &skipped, &steps);
    skippedAll += skipped;
  }
  EXPECT_GT(skippedAll, 0u);
}

// The benchmark's song: eight voices stepped by a timer-paced driver.
TEST(IdleSkip, BenchmarkSongRunsAlikeBothWays) {
  uint64_t skipped = 0, steps = 0;
  RunBothWays(WriteSpcSong(), 150, &skipped, &steps);
  EXPECT_GT(skipped, steps / 2) << skipped << " of " << steps;
}

// The SPC files at hand: the fuzzing seeds, and the corpus's SPC songs if it
// has any.
TEST(IdleSkip, SpcFilesRunAlikeBothWays) {
  std::vector<std::filesystem::path> files;
  for (const std::string& dir : {tolvtest::SourceDir() + "/fuzz/seeds/spc", tolvtest::CorpusDir() + "/spc"}) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    std::vector<uint8_t> bytes;
    ReadSpcFile(path.c_str(), kSpcFileSize, bytes);
    uint64_t skipped = 0, steps = 0;
    RunBothWays(bytes, 60, &skipped, &steps);
  }
}

}  // namespace
}  // namespace apudeck::test
