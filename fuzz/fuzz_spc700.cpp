// Runs the SPC700 interpreter on a fuzzed machine for a bounded number of
// steps, twice: skipping idle loops and stepping every instruction; the two
// must end in the same state. Input: 8 bytes of registers and switches, then
// the 64 KiB RAM image, then the 64-byte RAM under the boot ROM; missing
// bytes are 0 (NOP).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "ByteOrder.h"
#include "plugins/apudeck/Spc700.h"
#include "plugins/apudeck/SpcDspRecorder.h"
#include "plugins/apudeck/SpcIoPage.h"

namespace {
constexpr size_t kHeader = 8;
constexpr uint32_t kTicks = 200;  // 6400 instructions, 200 timer ticks
}  // namespace

namespace {

struct Machine {
  std::unique_ptr<apudeck::SpcIoPage> io = std::make_unique<apudeck::SpcIoPage>();  // 64 KiB, reused
  apudeck::SpcDspRecorder dsp{256};
};

void Setup(Machine& m, const uint8_t* header, const uint8_t* rest, size_t restSize) {
  m.dsp.Clear();
  m.dsp.registers = {};
  apudeck::SpcIoPage& io = *m.io;
  io.SetDspPort(&m.dsp);
  io.SetDecoding((header[7] & 0x01) == 0);  // bit 0: flat memory as in the conformance data
  uint8_t* ram = io.Ram();
  const size_t ramBytes = restSize < apudeck::SpcIoPage::kRamSize ? restSize : apudeck::SpcIoPage::kRamSize;
  std::memset(ram, 0, apudeck::SpcIoPage::kRamSize);
  if (ramBytes) std::memcpy(ram, rest, ramBytes);
  restSize -= ramBytes;
  std::memset(io.RamUnderRom(), 0, apudeck::kIplRomSize);
  if (restSize) std::memcpy(io.RamUnderRom(), rest + ramBytes, restSize < 64 ? restSize : 64);
  for (int t = 0; t < 3; ++t) io.Timer(t) = {};  // as after power-on, then the file's $F1
  io.Restart();
}

bool SameState(const apudeck::Spc700& a, const apudeck::Spc700& b, const Machine& ma, const Machine& mb) {
  if (!(a.regs == b.regs) || a.Steps() != b.Steps()) return false;
  const apudeck::SpcIoPage &ia = *ma.io, &ib = *mb.io;
  if (std::memcmp(ia.Ram(), ib.Ram(), apudeck::SpcIoPage::kRamSize) != 0) return false;
  if (std::memcmp(ia.RamUnderRom(), ib.RamUnderRom(), apudeck::kIplRomSize) != 0) return false;
  for (int t = 0; t < 3; ++t) {
    const apudeck::SpcTimer &ta = ia.Timer(t), &tb = ib.Timer(t);
    if (ta.enable != tb.enable || ta.counter != tb.counter || ta.target != tb.target) return false;
  }
  for (int p = 0; p < 4; ++p)
    if (ia.OutputPort(p) != ib.OutputPort(p)) return false;
  return ia.TickCounter() == ib.TickCounter() && ia.RomMapped() == ib.RomMapped() &&
         ma.dsp.Log() == mb.dsp.Log() && ma.dsp.registers == mb.dsp.registers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t header[kHeader] = {};
  std::memcpy(header, data, size < kHeader ? size : kHeader);
  const uint8_t* rest = size > kHeader ? data + kHeader : nullptr;
  const size_t restSize = size > kHeader ? size - kHeader : 0;

  static Machine skipping, stepping;
  Setup(skipping, header, rest, restSize);
  Setup(stepping, header, rest, restSize);
  apudeck::Spc700 fast(*skipping.io), slow(*stepping.io);
  slow.SetIdleSkip(false);
  for (apudeck::Spc700* cpu : {&fast, &slow})
    cpu->Restart(ReadLe16(header), header[2], header[3], header[4], header[5], header[6]);
  fast.RunTicks(kTicks);
  slow.RunTicks(kTicks);
  if (!SameState(fast, slow, skipping, stepping)) __builtin_trap();
  return 0;
}
