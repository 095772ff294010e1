// Small SPC700 programs assembled here, run to their STOP, and checked by the
// results they leave in RAM.
#include <gtest/gtest.h>

#include "SpcTestMachine.h"

namespace apudeck::test {
namespace {

// 8 x 8 -> 16-bit multiply by shift and add: $10 multiplicand, $11 multiplier,
// product at $12/$13; then the same product by MUL at $14/$15.
std::vector<uint8_t> ShiftMultiply() {
  Asm a(0x0200);
  a.B({0xFA, 0x11, 0x18})     // MOV $18,$11      keep the multiplier for MUL
      .B({0x8F, 0x00, 0x12})  // MOV $12,#0
      .B({0x8F, 0x00, 0x13})  // MOV $13,#0
      .B({0xFA, 0x10, 0x16})  // MOV $16,$10      shifted multiplicand, low
      .B({0x8F, 0x00, 0x17})  // MOV $17,#0       and high
      .B({0xCD, 0x08})        // MOV X,#8
      .Label("loop")
      .B({0x4B, 0x11})      // LSR $11
      .Rel({0x90}, "skip")  // BCC skip
      .B({0xBA, 0x16})      // MOVW YA,$16
      .B({0x7A, 0x12})      // ADDW YA,$12
      .B({0xDA, 0x12})      // MOVW $12,YA
      .Label("skip")
      .B({0x0B, 0x16})      // ASL $16
      .B({0x2B, 0x17})      // ROL $17
      .B({0x1D})            // DEC X
      .Rel({0xD0}, "loop")  // BNE loop
      .B({0xE4, 0x10})      // MOV A,$10
      .B({0xEB, 0x18})      // MOV Y,$18
      .B({0xCF})            // MUL YA
      .B({0xDA, 0x14})      // MOVW $14,YA
      .B({0xFF});           // STOP
  return a.Bytes();
}

TEST(Spc700Programs, ShiftMultiplyAgreesWithMul) {
  const std::vector<uint8_t> code = ShiftMultiply();
  const int values[] = {0, 1, 2, 3, 7, 15, 16, 99, 127, 128, 200, 254, 255};
  for (int x : values) {
    for (int y : values) {
      SpcTestMachine m;
      m.Load(0x0200, code);
      m.Ram()[0x10] = uint8_t(x);
      m.Ram()[0x11] = uint8_t(y);
      ASSERT_LT(m.RunToStop(10'000), 10'000u);
      const int byShifts = m.Ram()[0x12] | m.Ram()[0x13] << 8;
      const int byMul = m.Ram()[0x14] | m.Ram()[0x15] << 8;
      EXPECT_EQ(byShifts, x * y) << x << " x " << y;
      EXPECT_EQ(byMul, x * y) << x << " x " << y;
    }
  }
}

// Fibonacci numbers F(0)..F(23) as words in a direct-page table at $40 (ADDW,
// counted by DBNZ), then a CBNE search for the first entry whose low byte is
// 0xE9 (F(13) = 233), its byte index stored at $30.
TEST(Spc700Programs, FibonacciTableAndSearch) {
  Asm a(0x0200);
  a.B({0x8F, 0x00, 0x10})  // MOV $10,#0       a = F(0)
      .B({0x8F, 0x00, 0x11})
      .B({0x8F, 0x01, 0x12})  // MOV $12,#1       b = F(1)
      .B({0x8F, 0x00, 0x13})
      .B({0x8F, 24, 0x20})  // MOV $20,#24      count
      .B({0xCD, 0x00})      // MOV X,#0
      .Label("gen")
      .B({0xE4, 0x10})           // MOV A,$10
      .B({0xD4, 0x40})           // MOV $40+X,A
      .B({0x3D})                 // INC X
      .B({0xE4, 0x11})           // MOV A,$11
      .B({0xD4, 0x40})           // MOV $40+X,A
      .B({0x3D})                 // INC X
      .B({0xBA, 0x10})           // MOVW YA,$10
      .B({0x7A, 0x12})           // ADDW YA,$12      a + b
      .B({0xDA, 0x14})           // MOVW $14,YA
      .B({0xBA, 0x12})           // MOVW YA,$12
      .B({0xDA, 0x10})           // MOVW $10,YA      a = b
      .B({0xBA, 0x14})           // MOVW YA,$14
      .B({0xDA, 0x12})           // MOVW $12,YA      b = a + b
      .Rel({0x6E, 0x20}, "gen")  // DBNZ $20,gen
      .B({0xCD, 0x00})           // MOV X,#0
      .B({0xE8, 0xE9})           // MOV A,#$E9
      .Label("search")
      .Rel({0xDE, 0x40}, "next")  // CBNE $40+X,next
      .Rel({0x2F}, "found")       // BRA found
      .Label("next")
      .B({0x3D, 0x3D})        // INC X, INC X
      .B({0xC8, 48})          // CMP X,#48
      .Rel({0xD0}, "search")  // BNE search
      .B({0xCD, 0xFF})        // MOV X,#$FF       not found
      .Label("found")
      .B({0xD8, 0x30})  // MOV $30,X
      .B({0xFF});       // STOP
  SpcTestMachine m;
  m.Load(0x0200, a.Bytes());
  ASSERT_LT(m.RunToStop(10'000), 10'000u);

  uint32_t f0 = 0, f1 = 1;
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(m.Ram()[0x40 + 2 * i] | m.Ram()[0x41 + 2 * i] << 8, int(f0)) << "F(" << i << ")";
    const uint32_t next = f0 + f1;
    f0 = f1;
    f1 = next;
  }
  EXPECT_EQ(m.Ram()[0x10] | m.Ram()[0x11] << 8, 46368);          // F(24)
  EXPECT_EQ(m.Ram()[0x12] | m.Ram()[0x13] << 8, 75025 - 65536);  // F(25), wrapped by ADDW
  EXPECT_EQ(m.Ram()[0x20], 0);
  EXPECT_EQ(m.Ram()[0x30], 26);
}

}  // namespace
}  // namespace apudeck::test
