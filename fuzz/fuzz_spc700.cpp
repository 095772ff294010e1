// Runs the SPC700 interpreter on a fuzzed machine for a bounded number of
// steps. Input: 8 bytes of registers and switches, then the 64 KiB RAM image,
// then the 64-byte RAM under the boot ROM; missing bytes are 0 (NOP).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "plugins/apudeck/Spc700.h"
#include "plugins/apudeck/SpcDspRecorder.h"
#include "plugins/apudeck/SpcIoPage.h"

namespace {
constexpr size_t kHeader = 8;
constexpr uint32_t kTicks = 200;  // 6400 instructions, 200 timer ticks
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t header[kHeader] = {};
  std::memcpy(header, data, size < kHeader ? size : kHeader);
  const uint8_t* rest = size > kHeader ? data + kHeader : nullptr;
  size_t restSize = size > kHeader ? size - kHeader : 0;

  static auto io = std::make_unique<apudeck::SpcIoPage>();  // reused: 64 KiB each run
  static apudeck::SpcDspRecorder dsp(256);
  dsp.Clear();
  dsp.registers = {};
  io->SetDspPort(&dsp);
  io->SetDecoding((header[7] & 0x01) == 0);  // bit 0: flat memory as in the conformance data

  uint8_t* ram = io->Ram();
  const size_t ramBytes = restSize < apudeck::SpcIoPage::kRamSize ? restSize : apudeck::SpcIoPage::kRamSize;
  std::memset(ram, 0, apudeck::SpcIoPage::kRamSize);
  if (ramBytes) std::memcpy(ram, rest, ramBytes);
  restSize -= ramBytes;
  std::memset(io->RamUnderRom(), 0, apudeck::kIplRomSize);
  if (restSize) std::memcpy(io->RamUnderRom(), rest + ramBytes, restSize < 64 ? restSize : 64);
  for (int t = 0; t < 3; ++t) io->Timer(t) = {};  // as after power-on, then the file's $F1
  io->Restart();

  apudeck::Spc700 cpu(*io);
  cpu.Restart(uint16_t(header[0] | header[1] << 8), header[2], header[3], header[4], header[5], header[6]);
  cpu.RunTicks(kTicks);
  return 0;
}
