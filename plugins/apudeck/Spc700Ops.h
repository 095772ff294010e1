#pragma once
// Internal to the interpreter: operand fetches, addressing modes and the
// instruction routines that the opcode table points at. Each routine is its
// own instantiation, so the data-access decoding (SpcIoPage::Read/Write,
// inline) is copied into every one.
//
// Choices where the instruction set leaves room:
// - Plain stores (MOV mem,reg; MOVW dp,YA; MOV dp,#imm; MOV dp,dp) make no
//   read of their destination, so storing to $FD-$FF never clears a counter.
// - SLEEP and STOP clear the run flag and go on with the next instruction;
//   nothing stops the interpreter (the frame loop keeps the timers running).
// - DAS performs the decimal adjustment after subtraction, using C and H as
//   the published instruction does.
// - INCW and DECW access the word in bus order: read low, write low, read
//   high, write high.
#include "plugins/apudeck/Spc700.h"

namespace apudeck {

enum class Mode { Dp, DpX, DpY, IndX, IndY, Abs, AbsX, AbsY, IdxInd, IndIdx };
enum class Reg { A, X, Y };
enum class Alu { Or, And, Eor, Cmp, Adc, Sbc };
enum class Shift { Asl, Rol, Lsr, Ror };
enum class Flag { N, V, C, Z };

struct Spc700Ops {
  using Routine = void (*)(Spc700&);

  // ---- bus -----------------------------------------------------------
  static uint8_t* Ram(Spc700& c) { return c.io_.Ram(); }
  static uint8_t Fetch(Spc700& c) { return Ram(c)[c.regs.pc++]; }
  static uint16_t Fetch16(Spc700& c) {
    const uint16_t lo = Fetch(c);
    return uint16_t(lo | (Fetch(c) << 8));
  }
  static uint8_t Read(Spc700& c, uint16_t a) { return c.io_.Read(a); }
  static void Write(Spc700& c, uint16_t a, uint8_t v) { c.io_.Write(a, v); }
  static uint16_t Dp(Spc700& c, uint8_t offset) { return uint16_t(c.regs.dp | offset); }
  static void Push(Spc700& c, uint8_t v) {
    c.io_.NoteEffect();
    Ram(c)[0x100 | c.regs.sp--] = v;
  }
  static uint8_t Pop(Spc700& c) { return Ram(c)[0x100 | ++c.regs.sp]; }
  static void Push16(Spc700& c, uint16_t v) {
    Push(c, uint8_t(v >> 8));
    Push(c, uint8_t(v));
  }
  static uint16_t Pop16(Spc700& c) {
    const uint16_t lo = Pop(c);
    return uint16_t(lo | (Pop(c) << 8));
  }
  // Pointer bytes of [dp+X] and [dp]+Y: plain RAM, the high byte wraps
  // within the direct page.
  static uint16_t PointerAt(Spc700& c, uint8_t offset) {
    return uint16_t(Ram(c)[Dp(c, offset)] | (Ram(c)[Dp(c, uint8_t(offset + 1))] << 8));
  }
  static uint16_t Vector(Spc700& c, uint16_t a) {
    return uint16_t(c.io_.ReadVector(a) | (c.io_.ReadVector(uint16_t(a + 1)) << 8));
  }
  // A 16-bit direct-page word through the decoding; the high byte wraps
  // within the page.
  static uint16_t ReadWord(Spc700& c, uint8_t offset) {
    const uint16_t lo = Read(c, Dp(c, offset));
    return uint16_t(lo | (Read(c, Dp(c, uint8_t(offset + 1))) << 8));
  }

  template <Mode m>
  static uint16_t Ea(Spc700& c) {
    const Spc700Regs& r = c.regs;
    if constexpr (m == Mode::Dp)
      return Dp(c, Fetch(c));
    else if constexpr (m == Mode::DpX)
      return Dp(c, uint8_t(Fetch(c) + r.x));
    else if constexpr (m == Mode::DpY)
      return Dp(c, uint8_t(Fetch(c) + r.y));
    else if constexpr (m == Mode::IndX)
      return Dp(c, r.x);
    else if constexpr (m == Mode::IndY)
      return Dp(c, r.y);
    else if constexpr (m == Mode::Abs)
      return Fetch16(c);
    else if constexpr (m == Mode::AbsX)
      return uint16_t(Fetch16(c) + r.x);
    else if constexpr (m == Mode::AbsY)
      return uint16_t(Fetch16(c) + r.y);
    else if constexpr (m == Mode::IdxInd)
      return PointerAt(c, uint8_t(Fetch(c) + r.x));
    else
      return uint16_t(PointerAt(c, Fetch(c)) + r.y);
  }

  template <Reg r>
  static uint8_t& R(Spc700& c) {
    if constexpr (r == Reg::A)
      return c.regs.a;
    else if constexpr (r == Reg::X)
      return c.regs.x;
    else
      return c.regs.y;
  }

  // ---- flags ---------------------------------------------------------
  static void SetH(Spc700& c, bool h) { c.regs.psw = uint8_t((c.regs.psw & ~kPswH) | (h ? kPswH : 0)); }
  // N and Z of an 8-bit result; gives the result back.
  static uint8_t Nz(Spc700& c, uint8_t v) {
    c.regs.n = v >> 7;
    c.regs.z = v == 0;
    return v;
  }
  // N and Z of a 16-bit result: N is bit 15, Z means the whole word is 0.
  static void Nz16(Spc700& c, uint16_t r) {
    c.regs.n = r >> 15;
    c.regs.z = r == 0;
  }
  static uint16_t YA(const Spc700& c) { return uint16_t(c.regs.y << 8 | c.regs.a); }
  static void SetYA(Spc700& c, uint16_t v) {
    c.regs.a = uint8_t(v);
    c.regs.y = uint8_t(v >> 8);
  }
  template <Flag f>
  static bool Test(const Spc700& c) {
    if constexpr (f == Flag::N)
      return c.regs.n != 0;
    else if constexpr (f == Flag::V)
      return c.regs.v != 0;
    else if constexpr (f == Flag::C)
      return c.regs.c != 0;
    else
      return c.regs.z != 0;
  }

  // ---- arithmetic and logic -------------------------------------------
  // ADC and SBC always clear H.
  template <Alu op>
  static uint8_t DoAlu(Spc700& c, uint8_t a, uint8_t m) {
    Spc700Regs& r = c.regs;
    if constexpr (op == Alu::Or)
      return Nz(c, uint8_t(a | m));
    else if constexpr (op == Alu::And)
      return Nz(c, uint8_t(a & m));
    else if constexpr (op == Alu::Eor)
      return Nz(c, uint8_t(a ^ m));
    else if constexpr (op == Alu::Cmp) {
      const int d = a - m;
      r.c = d >= 0;
      Nz(c, uint8_t(d));
      return a;
    } else if constexpr (op == Alu::Adc) {
      const unsigned sum = a + m + r.c;
      r.c = sum >= 0x100;
      r.v = (~(a ^ m) & (sum ^ m) & 0x80) != 0;
      SetH(c, false);
      return Nz(c, uint8_t(sum));
    } else {
      const int d = a - m - (1 - r.c);
      r.c = d >= 0;
      r.v = ((a ^ m) & (d ^ a) & 0x80) != 0;
      SetH(c, false);
      return Nz(c, uint8_t(d));
    }
  }
  template <Alu op, Mode m>
  static void AluA(Spc700& c) {
    const uint8_t v = Read(c, Ea<m>(c));
    c.regs.a = DoAlu<op>(c, c.regs.a, v);
  }
  template <Alu op>
  static void AluAImm(Spc700& c) {
    const uint8_t v = Fetch(c);
    c.regs.a = DoAlu<op>(c, c.regs.a, v);
  }
  template <Alu op>
  static void AluTo(Spc700& c, uint16_t dst, uint8_t src) {
    const uint8_t r = DoAlu<op>(c, Read(c, dst), src);
    if constexpr (op != Alu::Cmp) Write(c, dst, r);
  }
  // dp,dp and dp,#imm: the first operand byte is the source.
  template <Alu op>
  static void AluDpDp(Spc700& c) {
    const uint8_t src = Read(c, Dp(c, Fetch(c)));
    AluTo<op>(c, Dp(c, Fetch(c)), src);
  }
  template <Alu op>
  static void AluDpImm(Spc700& c) {
    const uint8_t src = Fetch(c);
    AluTo<op>(c, Dp(c, Fetch(c)), src);
  }
  template <Alu op>
  static void AluXY(Spc700& c) {
    const uint8_t src = Read(c, Dp(c, c.regs.y));
    AluTo<op>(c, Dp(c, c.regs.x), src);
  }
  template <Reg r, Mode m>
  static void CmpReg(Spc700& c) {
    const uint8_t v = Read(c, Ea<m>(c));
    DoAlu<Alu::Cmp>(c, R<r>(c), v);
  }
  template <Reg r>
  static void CmpRegImm(Spc700& c) {
    const uint8_t v = Fetch(c);
    DoAlu<Alu::Cmp>(c, R<r>(c), v);
  }

  template <Shift s>
  static uint8_t DoShift(Spc700& c, uint8_t m) {
    Spc700Regs& r = c.regs;
    uint8_t out;
    if constexpr (s == Shift::Asl)
      out = uint8_t(m << 1);
    else if constexpr (s == Shift::Rol)
      out = uint8_t(m << 1 | r.c);
    else if constexpr (s == Shift::Lsr)
      out = uint8_t(m >> 1);
    else
      out = uint8_t(r.c << 7 | m >> 1);
    r.c = (s == Shift::Asl || s == Shift::Rol) ? (m >> 7) : (m & 1);
    return Nz(c, out);
  }
  template <Shift s, Mode m>
  static void ShiftMem(Spc700& c) {
    const uint16_t a = Ea<m>(c);
    Write(c, a, DoShift<s>(c, Read(c, a)));
  }
  template <Shift s>
  static void ShiftA(Spc700& c) {
    c.regs.a = DoShift<s>(c, c.regs.a);
  }

  template <int delta, Mode m>
  static void IncMem(Spc700& c) {
    const uint16_t a = Ea<m>(c);
    const uint8_t v = uint8_t(Read(c, a) + delta);
    Nz(c, v);
    Write(c, a, v);
  }
  template <int delta, Reg r>
  static void IncReg(Spc700& c) {
    Nz(c, R<r>(c) = uint8_t(R<r>(c) + delta));
  }
  template <int delta>
  static void IncW(Spc700& c) {
    const uint8_t offset = Fetch(c);
    const uint16_t lo = Dp(c, offset), hi = Dp(c, uint8_t(offset + 1));
    const int low = Read(c, lo) + delta;
    Write(c, lo, uint8_t(low));
    const uint16_t w = uint16_t((Read(c, hi) << 8) + low);
    Write(c, hi, uint8_t(w >> 8));
    Nz16(c, w);
  }

  // ---- 16-bit ----------------------------------------------------------
  static void MovwYaDp(Spc700& c) {
    const uint16_t w = ReadWord(c, Fetch(c));
    SetYA(c, w);
    Nz16(c, w);
  }
  static void MovwDpYa(Spc700& c) {
    const uint8_t offset = Fetch(c);
    Write(c, Dp(c, offset), c.regs.a);
    Write(c, Dp(c, uint8_t(offset + 1)), c.regs.y);
  }
  // ADDW clears H.
  static void Addw(Spc700& c) {
    const uint32_t w = ReadWord(c, Fetch(c));
    const uint32_t ya = YA(c);
    const uint32_t sum = ya + w;
    c.regs.c = sum >= 0x10000;
    c.regs.v = (~(ya ^ w) & (w ^ sum) & 0x8000) != 0;
    SetH(c, false);
    SetYA(c, uint16_t(sum));
    Nz16(c, uint16_t(sum));
  }
  // SUBW's H is a test on bit 7 of the operands and the result, not a half borrow.
  static void Subw(Spc700& c) {
    const int w = ReadWord(c, Fetch(c));
    const int ya = YA(c);
    const int d = ya - w;
    c.regs.c = d >= 0;
    c.regs.v = ((ya ^ w) & (d ^ ya) & 0x8000) != 0;
    SetH(c, ((ya ^ w) & 0x80) && ((d ^ ya) & 0x80));
    SetYA(c, uint16_t(d));
    Nz16(c, uint16_t(d));
  }
  static void Cmpw(Spc700& c) {
    const int d = YA(c) - ReadWord(c, Fetch(c));
    c.regs.c = d >= 0;
    Nz16(c, uint16_t(d));
  }
  // MUL: N from bit 7 of the new Y, Z only when the whole product is 0.
  static void Mul(Spc700& c) {
    const uint16_t p = uint16_t(c.regs.y * c.regs.a);
    SetYA(c, p);
    Nz16(c, p);
  }
  // DIV: A := quotient mod 256, Y := remainder, V := 0, H unchanged;
  // by 0: A = Y = 0xFF, V = 1, N set, Z clear.
  static void Div(Spc700& c) {
    Spc700Regs& r = c.regs;
    if (r.x != 0) {
      const uint16_t ya = YA(c);
      r.a = uint8_t(ya / r.x);
      r.y = uint8_t(ya % r.x);
      r.v = 0;
      Nz(c, r.a);
    } else {
      r.a = r.y = 0xFF;
      r.v = 1;
      Nz(c, 0x80);
    }
  }
  // DAA works from A alone: C is cleared first, H is not consulted.
  static void Daa(Spc700& c) {
    Spc700Regs& r = c.regs;
    r.c = 0;
    int low = r.a & 0x0F, high = r.a >> 4;
    if (low > 9) {
      low -= 10;
      ++high;
    }
    if (high > 9) {
      high -= 10;
      r.c = 1;
    }
    Nz(c, r.a = uint8_t(high << 4 | low));
  }
  static void Das(Spc700& c) {
    Spc700Regs& r = c.regs;
    if (!r.c || r.a > 0x99) {
      r.a = uint8_t(r.a - 0x60);
      r.c = 0;
    }
    if (!(r.psw & kPswH) || (r.a & 0x0F) > 9) r.a = uint8_t(r.a - 6);
    Nz(c, r.a);
  }
  static void Xcn(Spc700& c) { Nz(c, c.regs.a = uint8_t(c.regs.a << 4 | c.regs.a >> 4)); }

  // ---- moves -----------------------------------------------------------
  template <Reg r, Mode m>
  static void Load(Spc700& c) {
    Nz(c, R<r>(c) = Read(c, Ea<m>(c)));
  }
  template <Reg r>
  static void LoadImm(Spc700& c) {
    Nz(c, R<r>(c) = Fetch(c));
  }
  template <Reg r, Mode m>
  static void Store(Spc700& c) {
    const uint16_t a = Ea<m>(c);
    Write(c, a, R<r>(c));
  }
  template <Reg dst, Reg src>
  static void MovRR(Spc700& c) {
    Nz(c, R<dst>(c) = R<src>(c));
  }
  static void MovXSp(Spc700& c) { Nz(c, c.regs.x = c.regs.sp); }
  static void MovSpX(Spc700& c) { c.regs.sp = c.regs.x; }
  static void MovDpImm(Spc700& c) {
    const uint8_t v = Fetch(c);
    Write(c, Dp(c, Fetch(c)), v);
  }
  static void MovDpDp(Spc700& c) {
    const uint8_t v = Read(c, Dp(c, Fetch(c)));
    Write(c, Dp(c, Fetch(c)), v);
  }
  static void MovAXInc(Spc700& c) { Nz(c, c.regs.a = Read(c, Dp(c, c.regs.x++))); }
  static void MovXIncA(Spc700& c) { Write(c, Dp(c, c.regs.x++), c.regs.a); }

  // ---- bits ------------------------------------------------------------
  template <int bit, bool set>
  static void SetClr1(Spc700& c) {
    const uint16_t a = Dp(c, Fetch(c));
    const uint8_t m = Read(c, a);
    Write(c, a, set ? uint8_t(m | 1 << bit) : uint8_t(m & ~(1 << bit)));
  }
  // TSET1 and TCLR1 take N and Z from A AND the byte before the change.
  template <bool set>
  static void Tset(Spc700& c) {
    const uint16_t a = Fetch16(c);
    const uint8_t m = Read(c, a);
    Nz(c, uint8_t(c.regs.a & m));
    Write(c, a, set ? uint8_t(m | c.regs.a) : uint8_t(m & ~c.regs.a));
  }
  // mem.bit: address in bits 0-12, bit number in bits 13-15.
  static uint16_t MemBit(Spc700& c, int& bit) {
    const uint16_t op = Fetch16(c);
    bit = op >> 13;
    return op & 0x1FFF;
  }
  static uint8_t BitAt(Spc700& c, uint16_t a, int bit) { return (Read(c, a) >> bit) & 1; }
  // OR1 reads memory only when C is 0, AND1 only when C is 1.
  template <bool invert>
  static void Or1(Spc700& c) {
    int bit;
    const uint16_t a = MemBit(c, bit);
    if (!c.regs.c) c.regs.c = BitAt(c, a, bit) ^ invert;
  }
  template <bool invert>
  static void And1(Spc700& c) {
    int bit;
    const uint16_t a = MemBit(c, bit);
    if (c.regs.c) c.regs.c = BitAt(c, a, bit) ^ invert;
  }
  static void Eor1(Spc700& c) {
    int bit;
    const uint16_t a = MemBit(c, bit);
    c.regs.c ^= BitAt(c, a, bit);
  }
  static void Mov1ToC(Spc700& c) {
    int bit;
    const uint16_t a = MemBit(c, bit);
    c.regs.c = BitAt(c, a, bit);
  }
  static void Mov1FromC(Spc700& c) {
    int bit;
    const uint16_t a = MemBit(c, bit);
    const uint8_t m = Read(c, a);
    Write(c, a, uint8_t((m & ~(1 << bit)) | c.regs.c << bit));
  }
  static void Not1(Spc700& c) {
    int bit;
    const uint16_t a = MemBit(c, bit);
    Write(c, a, uint8_t(Read(c, a) ^ 1 << bit));
  }

  // ---- flags and P -------------------------------------------------------
  static void Nop(Spc700&) {}
  static void Sleep(Spc700& c) { c.regs.run = 0; }
  static void Clrc(Spc700& c) { c.regs.c = 0; }
  static void Setc(Spc700& c) { c.regs.c = 1; }
  static void Notc(Spc700& c) { c.regs.c ^= 1; }
  static void Clrv(Spc700& c) {
    c.regs.v = 0;
    SetH(c, false);
  }
  static void Clrp(Spc700& c) {
    c.regs.psw &= uint8_t(~kPswP);
    c.regs.dp = 0x0000;
  }
  static void Setp(Spc700& c) {
    c.regs.psw |= kPswP;
    c.regs.dp = 0x0100;
  }
  static void Ei(Spc700& c) { c.regs.psw |= kPswI; }
  static void Di(Spc700& c) { c.regs.psw &= uint8_t(~kPswI); }

  // ---- control flow ------------------------------------------------------
  static void BranchIf(Spc700& c, bool taken) {
    const int8_t rel = int8_t(Fetch(c));
    if (!taken) return;
    c.regs.pc = uint16_t(c.regs.pc + rel);
    if (rel < 0) c.NoteBackJump();
  }
  template <Flag f, bool set>
  static void Branch(Spc700& c) {
    BranchIf(c, Test<f>(c) == set);
  }
  static void Bra(Spc700& c) { BranchIf(c, true); }
  template <int bit, bool set>
  static void Bbx(Spc700& c) {
    const uint8_t m = Read(c, Dp(c, Fetch(c)));
    BranchIf(c, (((m >> bit) & 1) != 0) == set);
  }
  template <Mode m>
  static void Cbne(Spc700& c) {
    const uint8_t v = Read(c, Ea<m>(c));
    BranchIf(c, c.regs.a != v);
  }
  static void DbnzDp(Spc700& c) {
    const uint16_t a = Dp(c, Fetch(c));
    const uint8_t v = uint8_t(Read(c, a) - 1);
    Write(c, a, v);
    BranchIf(c, v != 0);
  }
  static void DbnzY(Spc700& c) { BranchIf(c, --c.regs.y != 0); }

  static void JmpAbs(Spc700& c) {
    const uint16_t from = c.regs.pc;
    c.regs.pc = Fetch16(c);
    if (c.regs.pc < from) c.NoteBackJump();
  }
  static void JmpIndX(Spc700& c) {
    const uint16_t a = uint16_t(Fetch16(c) + c.regs.x);
    const uint16_t lo = Read(c, a);
    c.regs.pc = uint16_t(lo | Read(c, uint16_t(a + 1)) << 8);
  }
  static void Call(Spc700& c) {
    const uint16_t target = Fetch16(c);
    Push16(c, c.regs.pc);
    c.regs.pc = target;
  }
  static void Pcall(Spc700& c) {
    const uint8_t u = Fetch(c);
    Push16(c, c.regs.pc);
    c.regs.pc = uint16_t(0xFF00 | u);
  }
  template <int n>
  static void Tcall(Spc700& c) {
    Push16(c, c.regs.pc);
    c.regs.pc = Vector(c, uint16_t(0xFFDE - 2 * n));
  }
  static void Brk(Spc700& c) {
    Push16(c, c.regs.pc);
    Push(c, c.PackPsw());
    c.regs.psw = uint8_t((c.regs.psw | kPswB) & ~kPswI);
    c.regs.pc = Vector(c, 0xFFDE);
  }
  static void Ret(Spc700& c) { c.regs.pc = Pop16(c); }
  static void Reti(Spc700& c) {
    c.UnpackPsw(Pop(c));
    c.regs.pc = Pop16(c);
  }

  // ---- stack ---------------------------------------------------------------
  template <Reg r>
  static void PushR(Spc700& c) {
    Push(c, R<r>(c));
  }
  template <Reg r>
  static void PopR(Spc700& c) {
    R<r>(c) = Pop(c);
  }  // no flags
  static void PushPsw(Spc700& c) { Push(c, c.PackPsw()); }
  static void PopPsw(Spc700& c) { c.UnpackPsw(Pop(c)); }
};

}  // namespace apudeck
