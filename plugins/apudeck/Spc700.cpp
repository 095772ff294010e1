#include "plugins/apudeck/Spc700.h"

#include <array>

#include "ByteOrder.h"
#include "plugins/apudeck/Spc700Ops.h"

namespace apudeck {

namespace {

using O = Spc700Ops;
using M = Mode;
using enum Alu;
using enum Shift;

// The 256 routines in opcode order, sixteen to a line.
constexpr std::array<O::Routine, 256> kOpcodeTable = {
    // 0x00
    O::Nop, O::Tcall<0>, O::SetClr1<0, true>, O::Bbx<0, true>, O::AluA<Or, M::Dp>, O::AluA<Or, M::Abs>,
    O::AluA<Or, M::IndX>, O::AluA<Or, M::IdxInd>, O::AluAImm<Or>, O::AluDpDp<Or>, O::Or1<false>,
    O::ShiftMem<Asl, M::Dp>, O::ShiftMem<Asl, M::Abs>, O::PushPsw, O::Tset<true>, O::Brk,
    // 0x10
    O::Branch<Flag::N, false>, O::Tcall<1>, O::SetClr1<0, false>, O::Bbx<0, false>, O::AluA<Or, M::DpX>,
    O::AluA<Or, M::AbsX>, O::AluA<Or, M::AbsY>, O::AluA<Or, M::IndIdx>, O::AluDpImm<Or>, O::AluXY<Or>,
    O::IncW<-1>, O::ShiftMem<Asl, M::DpX>, O::ShiftA<Asl>, O::IncReg<-1, Reg::X>, O::CmpReg<Reg::X, M::Abs>,
    O::JmpIndX,
    // 0x20
    O::Clrp, O::Tcall<2>, O::SetClr1<1, true>, O::Bbx<1, true>, O::AluA<And, M::Dp>, O::AluA<And, M::Abs>,
    O::AluA<And, M::IndX>, O::AluA<And, M::IdxInd>, O::AluAImm<And>, O::AluDpDp<And>, O::Or1<true>,
    O::ShiftMem<Rol, M::Dp>, O::ShiftMem<Rol, M::Abs>, O::PushR<Reg::A>, O::Cbne<M::Dp>, O::Bra,
    // 0x30
    O::Branch<Flag::N, true>, O::Tcall<3>, O::SetClr1<1, false>, O::Bbx<1, false>, O::AluA<And, M::DpX>,
    O::AluA<And, M::AbsX>, O::AluA<And, M::AbsY>, O::AluA<And, M::IndIdx>, O::AluDpImm<And>, O::AluXY<And>,
    O::IncW<1>, O::ShiftMem<Rol, M::DpX>, O::ShiftA<Rol>, O::IncReg<1, Reg::X>, O::CmpReg<Reg::X, M::Dp>,
    O::Call,
    // 0x40
    O::Setp, O::Tcall<4>, O::SetClr1<2, true>, O::Bbx<2, true>, O::AluA<Eor, M::Dp>, O::AluA<Eor, M::Abs>,
    O::AluA<Eor, M::IndX>, O::AluA<Eor, M::IdxInd>, O::AluAImm<Eor>, O::AluDpDp<Eor>, O::And1<false>,
    O::ShiftMem<Lsr, M::Dp>, O::ShiftMem<Lsr, M::Abs>, O::PushR<Reg::X>, O::Tset<false>, O::Pcall,
    // 0x50
    O::Branch<Flag::V, false>, O::Tcall<5>, O::SetClr1<2, false>, O::Bbx<2, false>, O::AluA<Eor, M::DpX>,
    O::AluA<Eor, M::AbsX>, O::AluA<Eor, M::AbsY>, O::AluA<Eor, M::IndIdx>, O::AluDpImm<Eor>, O::AluXY<Eor>,
    O::Cmpw, O::ShiftMem<Lsr, M::DpX>, O::ShiftA<Lsr>, O::MovRR<Reg::X, Reg::A>, O::CmpReg<Reg::Y, M::Abs>,
    O::JmpAbs,
    // 0x60
    O::Clrc, O::Tcall<6>, O::SetClr1<3, true>, O::Bbx<3, true>, O::AluA<Cmp, M::Dp>, O::AluA<Cmp, M::Abs>,
    O::AluA<Cmp, M::IndX>, O::AluA<Cmp, M::IdxInd>, O::AluAImm<Cmp>, O::AluDpDp<Cmp>, O::And1<true>,
    O::ShiftMem<Ror, M::Dp>, O::ShiftMem<Ror, M::Abs>, O::PushR<Reg::Y>, O::DbnzDp, O::Ret,
    // 0x70
    O::Branch<Flag::V, true>, O::Tcall<7>, O::SetClr1<3, false>, O::Bbx<3, false>, O::AluA<Cmp, M::DpX>,
    O::AluA<Cmp, M::AbsX>, O::AluA<Cmp, M::AbsY>, O::AluA<Cmp, M::IndIdx>, O::AluDpImm<Cmp>, O::AluXY<Cmp>,
    O::Addw, O::ShiftMem<Ror, M::DpX>, O::ShiftA<Ror>, O::MovRR<Reg::A, Reg::X>, O::CmpReg<Reg::Y, M::Dp>,
    O::Reti,
    // 0x80
    O::Setc, O::Tcall<8>, O::SetClr1<4, true>, O::Bbx<4, true>, O::AluA<Adc, M::Dp>, O::AluA<Adc, M::Abs>,
    O::AluA<Adc, M::IndX>, O::AluA<Adc, M::IdxInd>, O::AluAImm<Adc>, O::AluDpDp<Adc>, O::Eor1,
    O::IncMem<-1, M::Dp>, O::IncMem<-1, M::Abs>, O::LoadImm<Reg::Y>, O::PopPsw, O::MovDpImm,
    // 0x90
    O::Branch<Flag::C, false>, O::Tcall<9>, O::SetClr1<4, false>, O::Bbx<4, false>, O::AluA<Adc, M::DpX>,
    O::AluA<Adc, M::AbsX>, O::AluA<Adc, M::AbsY>, O::AluA<Adc, M::IndIdx>, O::AluDpImm<Adc>, O::AluXY<Adc>,
    O::Subw, O::IncMem<-1, M::DpX>, O::IncReg<-1, Reg::A>, O::MovXSp, O::Div, O::Xcn,
    // 0xA0
    O::Ei, O::Tcall<10>, O::SetClr1<5, true>, O::Bbx<5, true>, O::AluA<Sbc, M::Dp>, O::AluA<Sbc, M::Abs>,
    O::AluA<Sbc, M::IndX>, O::AluA<Sbc, M::IdxInd>, O::AluAImm<Sbc>, O::AluDpDp<Sbc>, O::Mov1ToC,
    O::IncMem<1, M::Dp>, O::IncMem<1, M::Abs>, O::CmpRegImm<Reg::Y>, O::PopR<Reg::A>, O::MovXIncA,
    // 0xB0
    O::Branch<Flag::C, true>, O::Tcall<11>, O::SetClr1<5, false>, O::Bbx<5, false>, O::AluA<Sbc, M::DpX>,
    O::AluA<Sbc, M::AbsX>, O::AluA<Sbc, M::AbsY>, O::AluA<Sbc, M::IndIdx>, O::AluDpImm<Sbc>, O::AluXY<Sbc>,
    O::MovwYaDp, O::IncMem<1, M::DpX>, O::IncReg<1, Reg::A>, O::MovSpX, O::Das, O::MovAXInc,
    // 0xC0
    O::Di, O::Tcall<12>, O::SetClr1<6, true>, O::Bbx<6, true>, O::Store<Reg::A, M::Dp>,
    O::Store<Reg::A, M::Abs>, O::Store<Reg::A, M::IndX>, O::Store<Reg::A, M::IdxInd>, O::CmpRegImm<Reg::X>,
    O::Store<Reg::X, M::Abs>, O::Mov1FromC, O::Store<Reg::Y, M::Dp>, O::Store<Reg::Y, M::Abs>,
    O::LoadImm<Reg::X>, O::PopR<Reg::X>, O::Mul,
    // 0xD0
    O::Branch<Flag::Z, false>, O::Tcall<13>, O::SetClr1<6, false>, O::Bbx<6, false>, O::Store<Reg::A, M::DpX>,
    O::Store<Reg::A, M::AbsX>, O::Store<Reg::A, M::AbsY>, O::Store<Reg::A, M::IndIdx>,
    O::Store<Reg::X, M::Dp>, O::Store<Reg::X, M::DpY>, O::MovwDpYa, O::Store<Reg::Y, M::DpX>,
    O::IncReg<-1, Reg::Y>, O::MovRR<Reg::A, Reg::Y>, O::Cbne<M::DpX>, O::Daa,
    // 0xE0
    O::Clrv, O::Tcall<14>, O::SetClr1<7, true>, O::Bbx<7, true>, O::Load<Reg::A, M::Dp>,
    O::Load<Reg::A, M::Abs>, O::Load<Reg::A, M::IndX>, O::Load<Reg::A, M::IdxInd>, O::LoadImm<Reg::A>,
    O::Load<Reg::X, M::Abs>, O::Not1, O::Load<Reg::Y, M::Dp>, O::Load<Reg::Y, M::Abs>, O::Notc,
    O::PopR<Reg::Y>, O::Sleep,
    // 0xF0
    O::Branch<Flag::Z, true>, O::Tcall<15>, O::SetClr1<7, false>, O::Bbx<7, false>, O::Load<Reg::A, M::DpX>,
    O::Load<Reg::A, M::AbsX>, O::Load<Reg::A, M::AbsY>, O::Load<Reg::A, M::IndIdx>, O::Load<Reg::X, M::Dp>,
    O::Load<Reg::X, M::DpY>, O::MovDpDp, O::Load<Reg::Y, M::DpX>, O::IncReg<1, Reg::Y>,
    O::MovRR<Reg::Y, Reg::A>, O::DbnzY, O::Sleep,  // 0xFF STOP acts as SLEEP
};

}  // namespace

void Spc700::Step() {
  ++steps_;
  const uint8_t opcode = io_.Ram()[regs.pc++];
  kOpcodeTable[opcode](*this);
}

void Spc700::Run(uint32_t steps) {
  for (uint32_t i = 0; i < steps; ++i) Step();
}

// The ticks fall after every 32nd step counted from the call's start; the
// next one after the step count `boundary`.
void Spc700::RunTicks(uint32_t ticks) {
  watch_.valid = false;  // the state may have changed since the last call
  watching_ = idleSkip_;
  uint64_t boundary = steps_ + kStepsPerTick;
  uint32_t done = 0;
  while (done < ticks) {
    batchEnd_ = boundary;
    while (steps_ < batchEnd_) Step();
    if (idleLoop_) {  // WatchLoop cut the batch short
      SkipIdle(ticks - done, boundary, done);
      continue;
    }
    io_.TickTimers();
    ++done;
    boundary += kStepsPerTick;
  }
  watching_ = false;
}

// A loop is idle when one pass through it, from its head back to its head,
// left every register and flag as it was and made no observable change
// (Effects): the machine is then in the state it started the pass in, and
// until something outside the program changes (a timer steps an output
// counter, the call ends and the DSP's voices move) it repeats that pass.
void Spc700::WatchLoop() {
  const uint32_t effects = io_.Effects();
  if (watch_.valid && watch_.effects == effects && watch_.regs == regs) {
    idleLoop_ = uint32_t(steps_ - watch_.steps);
    batchEnd_ = 0;
    return;
  }
  watch_.regs = regs;
  watch_.steps = steps_;
  watch_.effects = effects;
  watch_.valid = true;
}

// Advances whole idle passes up to the next tick that steps an output
// counter, or the last tick of the call; the quiet ticks on the way happen
// as they would. `ticksLeft` counts the ticks still due in this call, the
// first at `boundary`.
void Spc700::SkipIdle(uint32_t ticksLeft, uint64_t& boundary, uint32_t& ticksDone) {
  const uint32_t pass = idleLoop_;
  idleLoop_ = 0;
  watch_.valid = false;
  const uint64_t horizon = boundary + uint64_t(kStepsPerTick) * io_.QuietTicks(ticksLeft - 1);
  const uint64_t skip = (horizon - steps_) / pass * pass;
  steps_ += skip;
  skipped_ += skip;
  // A tick falls after step `boundary`: the ones passed are quiet.
  if (boundary < steps_) {
    const uint32_t passed = uint32_t((steps_ - boundary + kStepsPerTick - 1) / kStepsPerTick);
    io_.SkipQuietTicks(passed);
    ticksDone += passed;
    boundary += uint64_t(kStepsPerTick) * passed;
  }
}

uint8_t Spc700::PackPsw() {
  regs.psw = uint8_t((regs.n ? kPswN : 0) | (regs.v ? kPswV : 0) | (regs.psw & 0x3C) | (regs.z ? kPswZ : 0) |
                     (regs.c ? kPswC : 0));
  return regs.psw;
}

void Spc700::UnpackPsw(uint8_t psw) {
  regs.psw = psw;
  regs.n = (psw & kPswN) ? 1 : 0;
  regs.z = (psw & kPswZ) ? 1 : 0;
  regs.c = psw & kPswC;
  regs.v = (psw & kPswV) ? 1 : 0;
  regs.dp = (psw & kPswP) ? 0x0100 : 0x0000;
}

void Spc700::PowerOn() {
  const uint8_t* ram = io_.Ram();
  regs = Spc700Regs{};
  regs.pc = ReadLe16(ram + 0xFFFE);
  UnpackPsw(0);
  regs.run = 1;
}

void Spc700::Restart(uint16_t pc, uint8_t a, uint8_t x, uint8_t y, uint8_t psw, uint8_t sp) {
  regs.pc = pc;
  regs.a = a;
  regs.x = x;
  regs.y = y;
  regs.sp = sp;
  UnpackPsw(psw);
  regs.run = 1;
}

}  // namespace apudeck
