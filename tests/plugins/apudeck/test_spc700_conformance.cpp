// Runs the single-instruction SPC700 conformance cases (one file per opcode)
// against the interpreter with the I/O page switched off, and compares
// registers and memory. Where this interpreter deliberately differs from the
// published instruction set, the table below says what is not compared and why.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "plugins/apudeck/Spc700.h"
#include "plugins/apudeck/SpcIoPage.h"
#include "support/TestPaths.h"

namespace apudeck {
namespace {

using nlohmann::json;

// One row per opcode whose interpreter result differs from the case data: pswIgnored bits are
// masked out of both the result and the expected PSW, skip, when set, drops whole cases by their
// initial state, and reason is printed with the count of dropped cases.
struct Deviation {
  uint8_t opcode;
  uint8_t pswIgnored;                 // PSW bits not compared
  bool (*skip)(const json& initial);  // cases not compared at all, or null
  const char* reason;
};

// Drops DAA cases that start with C set, because the interpreter clears C before correcting and so
// never adds 0x60 for an incoming carry.
bool InitialC(const json& in) { return (in["psw"].get<int>() & kPswC) != 0; }
// YA / X with Y >= X needs a quotient of at least 256; for example Y = 1, A = 0, X = 1 gives
// 0x100. Any X = 0 case also lands here, since every Y is >= 0.
bool QuotientOverflows(const json& in) { return in["y"].get<int>() >= in["x"].get<int>(); }

constexpr const char* kAdcH = "ADC always clears H";
constexpr const char* kSbcH = "SBC always clears H";

// Searched linearly and the first match wins, so each opcode should have at most one row.
const Deviation kDeviations[] = {
    {0x84, kPswH, nullptr, kAdcH},
    {0x85, kPswH, nullptr, kAdcH},
    {0x86, kPswH, nullptr, kAdcH},
    {0x87, kPswH, nullptr, kAdcH},
    {0x88, kPswH, nullptr, kAdcH},
    {0x89, kPswH, nullptr, kAdcH},
    {0x94, kPswH, nullptr, kAdcH},
    {0x95, kPswH, nullptr, kAdcH},
    {0x96, kPswH, nullptr, kAdcH},
    {0x97, kPswH, nullptr, kAdcH},
    {0x98, kPswH, nullptr, kAdcH},
    {0x99, kPswH, nullptr, kAdcH},
    {0xA4, kPswH, nullptr, kSbcH},
    {0xA5, kPswH, nullptr, kSbcH},
    {0xA6, kPswH, nullptr, kSbcH},
    {0xA7, kPswH, nullptr, kSbcH},
    {0xA8, kPswH, nullptr, kSbcH},
    {0xA9, kPswH, nullptr, kSbcH},
    {0xB4, kPswH, nullptr, kSbcH},
    {0xB5, kPswH, nullptr, kSbcH},
    {0xB6, kPswH, nullptr, kSbcH},
    {0xB7, kPswH, nullptr, kSbcH},
    {0xB8, kPswH, nullptr, kSbcH},
    {0xB9, kPswH, nullptr, kSbcH},
    {0x7A, kPswH, nullptr, "ADDW always clears H"},
    {0x9A, kPswH, nullptr, "SUBW takes H from a bit-7 test of operands and result, not a half borrow"},
    {0x0E, kPswN | kPswZ, nullptr, "TSET1 takes N and Z from A AND the old byte, not from A - byte"},
    {0x4E, kPswN | kPswZ, nullptr, "TCLR1 takes N and Z from A AND the old byte, not from A - byte"},
    {0xCF, kPswZ, nullptr, "MUL sets Z only for a zero product, not from the high byte"},
    {0x9E, kPswH, QuotientOverflows,
     "DIV leaves H alone; when Y >= X (quotient beyond 8 bits, or X = 0) it gives the quotient mod 256 "
     "(X = 0: A = Y = 0xFF, V = 1) instead of the hardware's overflow result"},
    {0xDF, 0, InitialC, "DAA clears C first and corrects from A alone, so an incoming C adds no 0x60"},
};

// Returns null for opcodes that are compared on every flag and every case.
const Deviation* FindDeviation(int opcode) {
  for (const Deviation& d : kDeviations)
    if (d.opcode == opcode) return &d;
  return nullptr;
}

std::string DataDir() { return tolvtest::SourceDir() + "/../shared/spc700-tests"; }

// Counts the result parts recorded so far in the current test; growth after a case means that case
// added a report.
int FailureCount() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

void RunOpcode(int opcode) {
  const int failuresBefore = FailureCount();
  char name[16];
  // The 16-byte buffer holds "/ff.json" and its terminator with room to spare.
  std::snprintf(name, sizeof name, "/%02x.json", opcode);
  std::ifstream file(DataDir() + name);
  // An ASSERT here returns only from RunOpcode, so the row test goes on with the next opcode.
  ASSERT_TRUE(file.is_open()) << "conformance data missing: " << DataDir() + name;
  const json cases = json::parse(file);
  ASSERT_FALSE(cases.empty());

  const Deviation* dev = FindDeviation(opcode);
  // With kPswH ignored, every bit but H is compared; without a deviation the mask is 0xFF.
  const uint8_t pswMask = uint8_t(~(dev ? dev->pswIgnored : 0));
  auto io = std::make_unique<SpcIoPage>();
  // Decoding is off, so the cases' addresses in $F0-$FF read and write plain RAM.
  io->SetDecoding(false);
  // One CPU and one memory serve every case of the opcode; each case reloads all registers and RAM
  // before stepping.
  Spc700 cpu(*io);
  int compared = 0, skipped = 0;

  for (const json& tc : cases) {
    const json& in = tc["initial"];
    const json& out = tc["final"];
    // Skipped cases are not counted as compared and get no trace.
    if (dev && dev->skip && dev->skip(in)) {
      ++skipped;
      continue;
    }
    SCOPED_TRACE(tc["name"].get<std::string>());
    uint8_t* ram = io->Ram();
    // All RAM is zeroed first so bytes from the previous case cannot leak; only the listed
    // addresses are then set.
    std::fill(ram, ram + SpcIoPage::kRamSize, 0);
    for (const json& pair : in["ram"]) ram[pair[0].get<int>()] = uint8_t(pair[1].get<int>());
    cpu.regs.pc = uint16_t(in["pc"].get<int>());
    cpu.regs.a = uint8_t(in["a"].get<int>());
    cpu.regs.x = uint8_t(in["x"].get<int>());
    cpu.regs.y = uint8_t(in["y"].get<int>());
    cpu.regs.sp = uint8_t(in["sp"].get<int>());
    // UnpackPsw also sets the direct page from P, which the addressing of the step depends on.
    cpu.UnpackPsw(uint8_t(in["psw"].get<int>()));

    cpu.Step();

    EXPECT_EQ(cpu.regs.pc, out["pc"].get<int>());
    EXPECT_EQ(cpu.regs.a, out["a"].get<int>());
    EXPECT_EQ(cpu.regs.x, out["x"].get<int>());
    EXPECT_EQ(cpu.regs.y, out["y"].get<int>());
    EXPECT_EQ(cpu.regs.sp, out["sp"].get<int>());
    const uint8_t want = uint8_t(out["psw"].get<int>());
    // The message prints the raw, unmasked PSW, so ignored bits may differ there without failing.
    EXPECT_EQ(cpu.PackPsw() & pswMask, want & pswMask)
        << std::hex << "psw got 0x" << int(cpu.regs.psw) << " want 0x" << int(want);
    // Only the addresses listed in the final state are checked; other RAM may differ.
    for (const json& pair : out["ram"]) {
      const int address = pair[0].get<int>();
      EXPECT_EQ(ram[address], pair[1].get<int>()) << "at $" << std::hex << address;
    }
    ++compared;
    // Later cases of this opcode are not run after the first failing one.
    if (FailureCount() > failuresBefore) break;  // one case's report per opcode is enough
  }
  // Fails when every case of the file was skipped.
  EXPECT_GT(compared, 0);
  // skipped is only raised through dev->skip, so dev is non-null here.
  if (skipped) std::printf("opcode %02X: %d cases not compared (%s)\n", opcode, skipped, dev->reason);
}

// One test per row of sixteen opcodes ($x0-$xF).
class Spc700Conformance : public ::testing::TestWithParam<int> {};

// The parameter is the high nibble; for example row 9 with low 0xE runs opcode 0x9E.
TEST_P(Spc700Conformance, MatchesEveryCase) {
  for (int low = 0; low < 16; ++low) {
    const int opcode = GetParam() << 4 | low;
    SCOPED_TRACE(::testing::Message() << "opcode " << std::hex << opcode);
    RunOpcode(opcode);
  }
}

// Range(0, 16) makes sixteen tests named row0x to rowFx; "rowFx" and its terminator fit the 8-byte
// buffer.
INSTANTIATE_TEST_SUITE_P(Opcodes, Spc700Conformance, ::testing::Range(0, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                           char name[8];
                           std::snprintf(name, sizeof name, "row%Xx", info.param);
                           return std::string(name);
                         });

}  // namespace
}  // namespace apudeck
