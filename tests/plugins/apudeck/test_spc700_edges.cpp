// Edge cases of the interpreter: flag results, stack and control flow, the
// direct page, and the instructions whose data accesses meet the I/O page.
#include <gtest/gtest.h>

#include "SpcTestMachine.h"
#include "plugins/apudeck/IplRom.h"

namespace apudeck::test {
namespace {

// ---- flag results -------------------------------------------------------------

struct FlagCase {
  const char* name;
  std::vector<uint8_t> code;  // at $0200
  uint8_t a, x, y, psw;
  std::vector<uint8_t> mem;  // initial bytes at $20
  uint8_t wantA, wantX, wantY, wantPsw;
  std::vector<uint8_t> wantMem;  // bytes at $20 afterwards (empty: not checked)
};

class Spc700Flags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(Spc700Flags, Result) {
  const FlagCase& tc = GetParam();
  SpcTestMachine m;
  m.Load(0x20, tc.mem);
  m.cpu.regs.a = tc.a;
  m.cpu.regs.x = tc.x;
  m.cpu.regs.y = tc.y;
  m.cpu.UnpackPsw(tc.psw);
  m.StepWith(tc.code);
  EXPECT_EQ(m.cpu.regs.a, tc.wantA);
  EXPECT_EQ(m.cpu.regs.x, tc.wantX);
  EXPECT_EQ(m.cpu.regs.y, tc.wantY);
  EXPECT_EQ(m.cpu.PackPsw(), tc.wantPsw) << std::hex << int(m.cpu.regs.psw);
  for (size_t i = 0; i < tc.wantMem.size(); ++i) EXPECT_EQ(m.Ram()[0x20 + i], tc.wantMem[i]) << i;
  EXPECT_EQ(m.cpu.regs.pc, 0x0200 + tc.code.size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Spc700Flags,
    ::testing::Values(
        FlagCase{"AdcOverflow", {0x88, 0x01}, 0x7F, 0, 0, 0x08, {}, 0x80, 0, 0, 0xC0, {}},
        FlagCase{"SbcBorrow", {0xA8, 0x01}, 0x00, 0, 0, 0x09, {}, 0xFF, 0, 0, 0x80, {}},
        FlagCase{"CmpKeepsVAndH", {0x68, 0x10}, 0x10, 0, 0, 0x48, {}, 0x10, 0, 0, 0x4B, {}},
        FlagCase{"ClrvClearsVAndH", {0xE0}, 0, 0, 0, 0x49, {}, 0, 0, 0, 0x01, {}},
        FlagCase{"MovwZero", {0xBA, 0x20}, 0x55, 0, 0x66, 0, {0x00, 0x00}, 0, 0, 0, 0x02, {}},
        FlagCase{"MovwNegative", {0xBA, 0x20}, 0, 0, 0, 0, {0x00, 0x80}, 0, 0, 0x80, 0x80, {}},
        FlagCase{"MovwLowByteOnly", {0xBA, 0x20}, 0, 0, 0, 0x02, {0x01, 0x00}, 1, 0, 0, 0x00, {}},
        FlagCase{"MulZero", {0xCF}, 5, 0, 0, 0, {}, 0, 0, 0, 0x02, {}},
        FlagCase{"MulHighByteZero", {0xCF}, 0x10, 0, 1, 0x02, {}, 0x10, 0, 0, 0x00, {}},
        FlagCase{"MulNegative", {0xCF}, 0xFF, 0, 0xFF, 0, {}, 0x01, 0, 0xFE, 0x80, {}},
        FlagCase{"DivQuotientMod256", {0x9E}, 0x00, 1, 2, 0x48, {}, 0x00, 1, 0, 0x0A, {}},
        FlagCase{"DivPlain", {0x9E}, 0x07, 2, 0, 0, {}, 3, 2, 1, 0x00, {}},
        FlagCase{"DivByZero", {0x9E}, 0x34, 0, 0x12, 0x02, {}, 0xFF, 0, 0xFF, 0xC0, {}},
        FlagCase{"Daa1A", {0xDF}, 0x1A, 0, 0, 0, {}, 0x20, 0, 0, 0x00, {}},
        FlagCase{"Daa9A", {0xDF}, 0x9A, 0, 0, 0, {}, 0x00, 0, 0, 0x03, {}},
        FlagCase{"DaaIgnoresCAndH", {0xDF}, 0x12, 0, 0, 0x09, {}, 0x12, 0, 0, 0x08, {}},
        FlagCase{"DasHalfBorrow", {0xBE}, 0x1F, 0, 0, 0x01, {}, 0x19, 0, 0, 0x01, {}},
        FlagCase{"DasFullBorrow", {0xBE}, 0xF5, 0, 0, 0x08, {}, 0x95, 0, 0, 0x88, {}},
        FlagCase{"Tset1", {0x0E, 0x20, 0x00}, 0xF0, 0, 0, 0, {0x0F}, 0xF0, 0, 0, 0x02, {0xFF}},
        FlagCase{"Tclr1", {0x4E, 0x20, 0x00}, 0x8F, 0, 0, 0x02, {0xFF}, 0x8F, 0, 0, 0x80, {0x70}},
        FlagCase{"Xcn", {0x9F}, 0x12, 0, 0, 0x02, {}, 0x21, 0, 0, 0x00, {}},
        FlagCase{"SubwBit7Test", {0x9A, 0x20}, 0x80, 0, 0, 0, {0x01, 0x00}, 0x7F, 0, 0, 0x09, {}},
        FlagCase{"AddwClearsH", {0x7A, 0x20}, 0x01, 0, 0, 0x08, {0xFF, 0xFF}, 0, 0, 0, 0x03, {}},
        FlagCase{"IncwToZero", {0x3A, 0x20}, 0, 0, 0, 0, {0xFF, 0xFF}, 0, 0, 0, 0x02, {0x00, 0x00}},
        FlagCase{"DecwWrapsPageWord", {0x1A, 0x20}, 0, 0, 0, 0, {0x00, 0x01}, 0, 0, 0, 0x00, {0xFF, 0x00}},
        FlagCase{"MovXSpSetsFlags", {0x9D}, 0, 0, 0, 0, {}, 0, 0xFF, 0, 0x80, {}},
        FlagCase{"PopASetsNoFlag", {0xAE}, 1, 0, 0, 0x00, {}, 0, 0, 0, 0x00, {}},  // pops RAM $0100 = 0
        FlagCase{"MovDpImmSetsNoFlag", {0x8F, 0x00, 0x20}, 0, 0, 0, 0x80, {0x55}, 0, 0, 0, 0x80, {0x00}}),
    [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

// ---- packing, stack and control flow ------------------------------------------

// Every status word, N and Z both set included, reads back as it was set.
TEST(Spc700Psw, EveryValueRoundTrips) {
  SpcTestMachine m;
  for (int psw = 0; psw < 256; ++psw) {
    m.cpu.UnpackPsw(uint8_t(psw));
    EXPECT_EQ(m.cpu.PackPsw(), psw) << std::hex << psw;
    EXPECT_EQ(m.cpu.regs.dp, (psw & kPswP) ? 0x0100 : 0x0000);
  }
}

// PUSH PSW then POP PSW through the stack keeps every flag, and the
// branches read each flag on its own.
TEST(Spc700Psw, PushAndPopKeepEveryFlag) {
  struct BranchCase {
    uint8_t opcode;
    uint8_t flag;
    bool takenWhenSet;
  };
  const BranchCase branches[] = {
      {0x10, kPswN, false}, {0x30, kPswN, true}, {0x50, kPswV, false}, {0x70, kPswV, true},
      {0x90, kPswC, false}, {0xB0, kPswC, true}, {0xD0, kPswZ, false}, {0xF0, kPswZ, true},
  };
  for (int psw = 0; psw < 256; ++psw) {
    SpcTestMachine m;
    m.cpu.UnpackPsw(uint8_t(psw));
    m.cpu.regs.sp = 0x40;
    // PUSH PSW; MOV A,#0 (sets Z, clears N); CMP A,#1 (sets N, clears Z and C); POP PSW
    m.StepWith({0x0D, 0xE8, 0x00, 0x68, 0x01, 0x8E});
    for (int i = 0; i < 3; ++i) m.cpu.Step();
    EXPECT_EQ(m.Ram()[0x0140], psw);
    EXPECT_EQ(m.cpu.regs.sp, 0x40);
    EXPECT_EQ(m.cpu.PackPsw(), psw) << std::hex << psw;
    for (const BranchCase& b : branches) {
      const uint16_t at = m.cpu.regs.pc;
      m.StepWith({b.opcode, 0x10});
      const bool taken = ((psw & b.flag) != 0) == b.takenWhenSet;
      EXPECT_EQ(m.cpu.regs.pc, at + 2 + (taken ? 0x10 : 0))
          << std::hex << "psw " << psw << " op " << int(b.opcode);
    }
  }
}

TEST(Spc700Psw, PushPswAfterClrv) {
  SpcTestMachine m;
  m.cpu.UnpackPsw(0x74);  // V P B I
  m.cpu.regs.c = 1;
  m.cpu.regs.z = 1;
  m.cpu.regs.sp = 0x40;
  m.StepWith({0xE0, 0x0D});  // CLRV; PUSH PSW
  m.cpu.Step();
  EXPECT_EQ(m.Ram()[0x0140], 0x03 | 0x34);
  EXPECT_EQ(m.cpu.regs.sp, 0x3F);
}

TEST(Spc700Psw, PopPswOfNAndZ) {
  SpcTestMachine m;
  m.cpu.regs.sp = 0x10;
  m.Ram()[0x0111] = 0x82;
  m.StepWith({0x8E});  // POP PSW
  EXPECT_EQ(m.cpu.regs.n, 1);
  EXPECT_EQ(m.cpu.regs.z, 1);
  EXPECT_EQ(m.cpu.regs.sp, 0x11);
  m.StepWith({0xF0, 0x10});  // BEQ: Z is set, taken
  EXPECT_EQ(m.cpu.regs.pc, 0x0203 + 0x10);
}

TEST(Spc700Flow, CallAndRetAcrossTheStackPage) {
  SpcTestMachine m;
  m.cpu.regs.sp = 0x00;
  m.Load(0x1234, {0x6F});          // RET
  m.StepWith({0x3F, 0x34, 0x12});  // CALL $1234
  EXPECT_EQ(m.cpu.regs.pc, 0x1234);
  EXPECT_EQ(m.Ram()[0x0100], 0x02);  // high byte of $0203
  EXPECT_EQ(m.Ram()[0x01FF], 0x03);
  EXPECT_EQ(m.cpu.regs.sp, 0xFE);
  m.cpu.Step();
  EXPECT_EQ(m.cpu.regs.pc, 0x0203);
  EXPECT_EQ(m.cpu.regs.sp, 0x00);
}

TEST(Spc700Flow, BranchWrapsPastTheEndOfMemory) {
  SpcTestMachine m;
  m.Ram()[0xFFFE] = 0x2F;  // BRA +2, fetched from main RAM under the mapped ROM
  m.Ram()[0xFFFF] = 0x02;
  m.cpu.regs.pc = 0xFFFE;
  m.cpu.Step();
  EXPECT_EQ(m.cpu.regs.pc, 0x0002);
}

TEST(Spc700Flow, OperandBytesWrapToZero) {
  SpcTestMachine m;
  ASSERT_TRUE(m.io->RomMapped());
  m.Ram()[0xFFFF] = 0xE8;  // MOV A,#imm with the operand at $0000
  m.Ram()[0x0000] = 0x42;
  m.cpu.regs.pc = 0xFFFF;
  m.cpu.Step();
  EXPECT_EQ(m.cpu.regs.a, 0x42);
  EXPECT_EQ(m.cpu.regs.pc, 0x0001);
}

TEST(Spc700Flow, PcallAndTcallAndBrk) {
  SpcTestMachine m;
  m.cpu.regs.sp = 0x80;
  m.StepWith({0x4F, 0x20});  // PCALL $20
  EXPECT_EQ(m.cpu.regs.pc, 0xFF20);
  EXPECT_EQ(m.Ram()[0x0180] << 8 | m.Ram()[0x017F], 0x0202);

  // Vectors come from the RAM under the ROM, mapped or not, never from main RAM.
  uint8_t* under = m.io->RamUnderRom();
  under[0xFFDE - kIplRomBase] = 0x00;  // TCALL 0 / BRK
  under[0xFFDF - kIplRomBase] = 0x30;
  under[0xFFC0 - kIplRomBase] = 0x00;  // TCALL 15
  under[0xFFC1 - kIplRomBase] = 0x40;
  m.Ram()[0xFFDE] = m.Ram()[0xFFDF] = 0x77;
  m.cpu.regs.pc = 0x0200;
  m.StepWith({0x01});  // TCALL 0
  EXPECT_EQ(m.cpu.regs.pc, 0x3000);
  m.cpu.regs.pc = 0x0200;
  m.StepWith({0xF1});  // TCALL 15
  EXPECT_EQ(m.cpu.regs.pc, 0x4000);
  EXPECT_EQ(m.Ram()[0x0100 + m.cpu.regs.sp + 2] << 8 | m.Ram()[0x0100 + m.cpu.regs.sp + 1], 0x0201);

  m.cpu.UnpackPsw(0x05);  // I, C
  m.cpu.regs.pc = 0x0200;
  const uint8_t sp = m.cpu.regs.sp;
  m.StepWith({0x0F});  // BRK
  EXPECT_EQ(m.cpu.regs.pc, 0x3000);
  EXPECT_EQ(m.Ram()[0x0100 + uint8_t(sp - 2)], 0x05);  // packed PSW below the return address
  EXPECT_EQ(m.cpu.regs.psw & (kPswB | kPswI), kPswB);
  m.Load(0x3000, {0x7F});  // RETI
  m.cpu.Step();
  EXPECT_EQ(m.cpu.regs.pc, 0x0201);
  EXPECT_EQ(m.cpu.PackPsw(), 0x05);
}

TEST(Spc700Flow, RetiRestoresTheDirectPage) {
  SpcTestMachine m;
  m.cpu.regs.sp = 0x20;
  m.Ram()[0x0121] = kPswP;  // PSW
  m.Ram()[0x0122] = 0x00;   // return to $0300
  m.Ram()[0x0123] = 0x03;
  m.Ram()[0x0010] = 0x11;
  m.Ram()[0x0110] = 0x22;
  m.StepWith({0x7F});
  EXPECT_EQ(m.cpu.regs.dp, 0x0100);
  m.StepWith({0xE4, 0x10});  // MOV A,$10
  EXPECT_EQ(m.cpu.regs.a, 0x22);
}

TEST(Spc700Flow, BranchesChangeNoFlag) {
  SpcTestMachine m;
  m.Ram()[0x20] = 1;
  m.cpu.UnpackPsw(0xC3 & ~kPswZ);  // N V C
  m.cpu.regs.a = 0x05;
  m.StepWith({0x6E, 0x20, 0x10});  // DBNZ $20 -> 0, not taken
  EXPECT_EQ(m.cpu.regs.pc, 0x0203);
  EXPECT_EQ(m.Ram()[0x20], 0);
  m.StepWith({0x2E, 0x20, 0x10});  // CBNE $20: A != 0, taken
  EXPECT_EQ(m.cpu.regs.pc, 0x0216);
  EXPECT_EQ(m.cpu.PackPsw(), 0xC1);
}

// ---- the direct page and the I/O page -----------------------------------------------

TEST(Spc700Io, Set1OnF3RewritesTheSelectedDspRegister) {
  SpcTestMachine m;
  m.dsp.registers[0x4C] = 0x01;
  m.Ram()[0xF2] = 0x4C;
  m.StepWith({0x42, 0xF3});  // SET1 $F3.2
  using A = SpcDspRecorder::Access;
  ASSERT_EQ(m.dsp.Log().size(), 2u);
  EXPECT_EQ(m.dsp.Log()[0], (A{false, 0x4C, 0x01}));
  EXPECT_EQ(m.dsp.Log()[1], (A{true, 0x4C, 0x05}));
  m.dsp.Clear();
  m.StepWith({0xCA, 0xF3, 0x00 | (7 << 5)});  // MOV1 $00F3.7,C with C = 0
  ASSERT_EQ(m.dsp.Log().size(), 2u);
  EXPECT_EQ(m.dsp.Log()[1], (A{true, 0x4C, 0x05}));
}

struct BitReadCase {
  const char* name;
  uint8_t opcode;
  uint8_t c;
  uint8_t wantC;
  bool reads;  // whether $FD was read (and so cleared)
};

class Spc700BitReads : public ::testing::TestWithParam<BitReadCase> {};

TEST_P(Spc700BitReads, CounterReadOnlyWhenNeeded) {
  const BitReadCase& tc = GetParam();
  SpcTestMachine m;
  m.Ram()[0xFD] = 0x03;  // bit 0 set
  m.cpu.regs.c = tc.c;
  m.StepWith({tc.opcode, 0xFD, 0x00});  // op C,$00FD.0
  EXPECT_EQ(m.cpu.regs.c, tc.wantC);
  EXPECT_EQ(m.Ram()[0xFD], tc.reads ? 0 : 3);
}

INSTANTIATE_TEST_SUITE_P(Table, Spc700BitReads,
                         ::testing::Values(BitReadCase{"Or1WithC", 0x0A, 1, 1, false},
                                           BitReadCase{"Or1WithoutC", 0x0A, 0, 1, true},
                                           BitReadCase{"Or1NotWithoutC", 0x2A, 0, 0, true},
                                           BitReadCase{"Or1NotWithC", 0x2A, 1, 1, false},
                                           BitReadCase{"And1WithoutC", 0x4A, 0, 0, false},
                                           BitReadCase{"And1WithC", 0x4A, 1, 1, true},
                                           BitReadCase{"And1NotWithC", 0x6A, 1, 0, true},
                                           BitReadCase{"Eor1", 0x8A, 1, 0, true},
                                           BitReadCase{"Mov1", 0xAA, 0, 1, true}),
                         [](const ::testing::TestParamInfo<BitReadCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Spc700Io, StoresToTheCountersAreIgnoredAndReadNothing) {
  SpcTestMachine m;
  m.Ram()[0xFD] = 3;
  m.cpu.regs.a = 9;
  m.StepWith({0xC4, 0xFD});  // MOV $FD,A: no dummy read, no write
  EXPECT_EQ(m.Ram()[0xFD], 3);
  m.StepWith({0xC5, 0xFD, 0x00});  // MOV !$00FD,A
  EXPECT_EQ(m.Ram()[0xFD], 3);
  m.StepWith({0xAB, 0xFD});  // INC $FD: the read clears, the write is ignored
  EXPECT_EQ(m.Ram()[0xFD], 0);
  m.Ram()[0xFE] = 2;
  m.Ram()[0xFF] = 5;
  m.StepWith({0xBA, 0xFE});  // MOVW YA,$FE: both counters read and cleared
  EXPECT_EQ(m.cpu.regs.a, 2);
  EXPECT_EQ(m.cpu.regs.y, 5);
  EXPECT_EQ(m.Ram()[0xFE], 0);
  EXPECT_EQ(m.Ram()[0xFF], 0);
}

TEST(Spc700Io, DirectPageOneReachesPlainRam) {
  SpcTestMachine m;
  m.StepWith({0x40});  // SETP
  m.Ram()[0x01FD] = 6;
  m.cpu.regs.a = 0x2A;
  m.StepWith({0xC4, 0xF3});  // MOV $F3,A -> RAM $01F3
  m.StepWith({0xC4, 0xF1});  // MOV $F1,A -> RAM $01F1, no control write
  m.StepWith({0xE4, 0xFD});  // MOV A,$FD -> RAM $01FD, not cleared
  EXPECT_EQ(m.Ram()[0x01F3], 0x2A);
  EXPECT_EQ(m.Ram()[0x01F1], 0x2A);
  EXPECT_EQ(m.cpu.regs.a, 6);
  EXPECT_EQ(m.Ram()[0x01FD], 6);
  EXPECT_TRUE(m.dsp.Log().empty());
  EXPECT_TRUE(m.io->RomMapped());
  m.cpu.regs.x = 0x13;
  m.StepWith({0xF4, 0xE0});  // MOV A,$E0+X -> $01F3 (wraps within page 1)
  EXPECT_EQ(m.cpu.regs.a, 0x2A);
  // Sixteen-bit addresses still decode the I/O page.
  m.StepWith({0xC5, 0xF3, 0x00});  // MOV !$00F3,A
  ASSERT_EQ(m.dsp.Log().size(), 1u);
  EXPECT_TRUE(m.dsp.Log()[0].write);
  m.StepWith({0x20});  // CLRP
  m.StepWith({0xC4, 0xF3});
  EXPECT_EQ(m.dsp.Log().size(), 2u);
}

TEST(Spc700Io, IndirectPointersBypassTheDecoding) {
  SpcTestMachine m;
  m.Ram()[0xFD] = 0x34;  // pointer bytes in the counter cells, read raw
  m.Ram()[0xFE] = 0x12;
  m.Ram()[0x1236] = 0x99;
  m.cpu.regs.y = 2;
  m.StepWith({0xF7, 0xFD});  // MOV A,[$FD]+Y
  EXPECT_EQ(m.cpu.regs.a, 0x99);
  EXPECT_EQ(m.Ram()[0xFD], 0x34);
  EXPECT_EQ(m.Ram()[0xFE], 0x12);
}

TEST(Spc700Io, JumpTablePointerIsDecoded) {
  SpcTestMachine m;
  m.Ram()[0xFFFE] = 0x00;  // main RAM differs from the ROM's reset vector
  m.Ram()[0xFFFF] = 0x50;
  m.cpu.regs.x = 2;
  m.StepWith({0x1F, 0xFC, 0xFF});  // JMP [!$FFFC+X]
  EXPECT_EQ(m.cpu.regs.pc, 0xFFC0);
}

TEST(Spc700Io, RomReadsAndWritesThroughInstructions) {
  SpcTestMachine m;
  m.StepWith({0xE5, 0xC0, 0xFF});  // MOV A,!$FFC0
  EXPECT_EQ(m.cpu.regs.a, kIplRom[0]);
  m.cpu.regs.a = 0x5A;
  m.StepWith({0xC5, 0xC0, 0xFF});  // MOV !$FFC0,A
  m.StepWith({0x8F, 0x00, 0xF1});  // MOV $F1,#0: unmap
  m.StepWith({0xE5, 0xC0, 0xFF});
  EXPECT_EQ(m.cpu.regs.a, 0x5A);
  EXPECT_EQ(m.Ram()[0xFFC0], kIplRom[0]);  // main RAM keeps its byte
}

TEST(Spc700Io, SleepAndStopGoOn) {
  for (uint8_t op : {uint8_t{0xEF}, uint8_t{0xFF}}) {
    SpcTestMachine m;
    m.cpu.regs.run = 1;
    m.StepWith({op, 0xE8, 0x07});  // SLEEP or STOP; MOV A,#7
    EXPECT_EQ(m.cpu.regs.run, 0);
    EXPECT_EQ(m.cpu.regs.pc, 0x0201);
    m.cpu.Step();
    EXPECT_EQ(m.cpu.regs.a, 7);
  }
}

TEST(Spc700Io, PowerOnAndRestartRegisters) {
  SpcTestMachine m;
  m.io->PowerOn();
  m.cpu.PowerOn();
  EXPECT_EQ(m.cpu.regs.pc, 0xFFC0);
  EXPECT_EQ(m.cpu.regs.sp, 0xFF);
  EXPECT_EQ(m.cpu.PackPsw(), 0x00);
  m.cpu.Restart(0x0400, 1, 2, 3, 0x23, 0xEF);
  EXPECT_EQ(m.cpu.regs.pc, 0x0400);
  EXPECT_EQ(m.cpu.regs.sp, 0xEF);
  EXPECT_EQ(m.cpu.regs.dp, 0x0100);
  EXPECT_EQ(m.cpu.PackPsw(), 0x23);
  EXPECT_EQ(m.cpu.regs.run, 1);
}

TEST(Spc700Io, RunTicksStepsTimersBetweenBatches) {
  SpcTestMachine m;
  std::fill(m.Ram() + 0x0200, m.Ram() + 0x8000, uint8_t{0x00});  // NOPs
  m.Ram()[0xFC] = 2;
  m.Ram()[0xF1] = 0x04;
  m.io->Restart();
  m.cpu.RunTicks(10);
  EXPECT_EQ(m.cpu.regs.pc, 0x0200 + 10 * Spc700::kStepsPerTick);
  EXPECT_EQ(m.Ram()[0xFF], 5);
}

}  // namespace
}  // namespace apudeck::test
