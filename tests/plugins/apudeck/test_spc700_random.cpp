// Random RAM images and register sets, each run for 50 emulation frames with
// the I/O page, timers and a recording DSP attached; the sanitizer build
// watches every access. Eight shards of 25 images so they run side by side.
#include <gtest/gtest.h>

#include <random>

#include "SpcTestMachine.h"

namespace apudeck::test {
namespace {

constexpr int kShards = 8;
constexpr int kImagesPerShard = 25;
constexpr int kFrames = 50;

struct Snapshot {
  Spc700Regs regs;
  std::vector<uint8_t> ram;
  std::vector<uint8_t> underRom;
  uint64_t dspWrites;
};

Snapshot RunImage(uint32_t seed) {
  std::mt19937 rng(seed);
  auto byte = [&] { return uint8_t(rng() & 0xFF); };
  auto io = std::make_unique<SpcIoPage>();
  SpcDspRecorder dsp(64);
  io->SetDspPort(&dsp);
  for (uint32_t a = 0; a < SpcIoPage::kRamSize; ++a) io->Ram()[a] = byte();
  for (uint32_t i = 0; i < kIplRomSize; ++i) io->RamUnderRom()[i] = byte();
  for (auto& r : dsp.registers) r = byte();
  io->Restart();  // timers and ROM mapping from the image's $F1-$FC
  Spc700 cpu(*io);
  cpu.Restart(uint16_t(rng()), byte(), byte(), byte(), byte(), byte());
  for (int f = 0; f < kFrames; ++f) cpu.RunTicks(Spc700::kTicksPerFrame);
  return {cpu.regs, std::vector<uint8_t>(io->Ram(), io->Ram() + SpcIoPage::kRamSize),
          std::vector<uint8_t>(io->RamUnderRom(), io->RamUnderRom() + kIplRomSize), dsp.Writes()};
}

class Spc700Random : public ::testing::TestWithParam<int> {};

TEST_P(Spc700Random, FiftyFramesPerImage) {
  const int shard = GetParam();
  for (int i = 0; i < kImagesPerShard; ++i) {
    const uint32_t seed = uint32_t(0x5EED0000 + shard * kImagesPerShard + i);
    const Snapshot first = RunImage(seed);
    if (i == 0) {  // the machine depends on nothing but its image
      const Snapshot again = RunImage(seed);
      EXPECT_EQ(first.regs.pc, again.regs.pc);
      EXPECT_EQ(first.regs.sp, again.regs.sp);
      EXPECT_EQ(first.ram, again.ram);
      EXPECT_EQ(first.underRom, again.underRom);
      EXPECT_EQ(first.dspWrites, again.dspWrites);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, Spc700Random, ::testing::Range(0, kShards));

}  // namespace
}  // namespace apudeck::test
