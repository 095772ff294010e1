// The I/O page decoding, the control register, the ROM mapping and the timers.
#include <gtest/gtest.h>

#include "SpcTestMachine.h"
#include "plugins/apudeck/IplRom.h"

namespace apudeck::test {
namespace {

class SpcIoPageTest : public ::testing::Test {
 protected:
  SpcTestMachine m;
  SpcIoPage& io = *m.io;
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) io.TickTimers();
  }
};

TEST_F(SpcIoPageTest, PowerOnState) {
  SpcIoPage fresh;
  fresh.PowerOn();
  for (uint32_t a = 0; a < kIplRomBase; ++a)
    if (a != 0xF1) {
      ASSERT_EQ(fresh.Ram()[a], 0xFF) << a;
    }
  EXPECT_EQ(fresh.Ram()[0xF1], 0x80);
  EXPECT_TRUE(fresh.RomMapped());
  for (uint32_t i = 0; i < kIplRomSize; ++i) {
    EXPECT_EQ(fresh.Ram()[kIplRomBase + i], kIplRom[i]);
    EXPECT_EQ(fresh.RamUnderRom()[i], kIplRom[i]);
  }
  EXPECT_EQ(kIplRom[62] | kIplRom[63] << 8, 0xFFC0);  // reset vector
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(fresh.Timer(t).enable, 0);
    EXPECT_EQ(fresh.Timer(t).counter, 0);
    EXPECT_EQ(fresh.Timer(t).target, 0);
  }
  // $F1 was stored, not decoded: no timer runs.
  fresh.TickTimers();
  EXPECT_EQ(fresh.Ram()[0xFF], 0xFF);
}

TEST_F(SpcIoPageTest, ReadingACounterClearsIt) {
  m.Ram()[0xFD] = 7;
  EXPECT_EQ(io.Read(0xFD), 7);
  EXPECT_EQ(io.Read(0xFD), 0);
  m.Ram()[0xFE] = 0x3A;  // a file may hold any byte: only the 4 counter bits read
  EXPECT_EQ(io.Read(0xFE), 0x0A);
  EXPECT_EQ(m.Ram()[0xFE], 0);
}

TEST_F(SpcIoPageTest, WritingACounterChangesNothing) {
  m.Ram()[0xFD] = 5;
  for (uint16_t a : {0xFD, 0xFE, 0xFF}) io.Write(a, 0x0C);
  EXPECT_EQ(m.Ram()[0xFD], 5);
  EXPECT_EQ(m.Ram()[0xFE], 0);
  EXPECT_EQ(m.Ram()[0xFF], 0);
}

TEST_F(SpcIoPageTest, EnablingTwiceRestartsOnlyOnce) {
  io.Write(0xFA, 4);
  io.Write(0xF1, 0x01);
  Ticks(8 * 6);  // timer 0: six steps of a period of 4
  EXPECT_EQ(m.Ram()[0xFD], 1);
  EXPECT_EQ(io.Timer(0).counter, 2);
  io.Write(0xF1, 0x01);  // already enabled: keeps running
  EXPECT_EQ(io.Timer(0).counter, 2);
  EXPECT_EQ(m.Ram()[0xFD], 1);
  io.Write(0xF1, 0x00);  // stop keeps the counters
  Ticks(64);
  EXPECT_EQ(io.Timer(0).counter, 2);
  EXPECT_EQ(m.Ram()[0xFD], 1);
  io.Write(0xF1, 0x01);  // a new enable restarts from 0
  EXPECT_EQ(io.Timer(0).counter, 0);
  EXPECT_EQ(m.Ram()[0xFD], 0);
}

struct TimerCase {
  int timer;
  uint8_t target;  // written to $FA + timer
  int ticks;
  uint8_t output;    // $FD + timer afterwards
  uint16_t counter;  // internal counter afterwards
};

class SpcTimerCounts : public SpcIoPageTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(SpcTimerCounts, AfterTicks) {
  const TimerCase& tc = GetParam();
  io.Write(uint16_t(0xFA + tc.timer), tc.target);
  io.Write(0xF1, uint8_t(1 << tc.timer));
  Ticks(tc.ticks);
  EXPECT_EQ(m.Ram()[0xFD + tc.timer], tc.output);
  EXPECT_EQ(io.Timer(tc.timer).counter, tc.counter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpcTimerCounts,
    ::testing::Values(TimerCase{2, 4, 10, 2, 2},     // timer 2 steps on every tick
                      TimerCase{2, 1, 17, 1, 0},     // period 1: output wraps after 16
                      TimerCase{2, 0, 255, 0, 255},  // $FC = 0 means 256
                      TimerCase{2, 0, 256, 1, 0}, TimerCase{2, 0, 256 * 16, 0, 0},  // 4-bit output wraps to 0
                      TimerCase{0, 2, 8 * 5, 2, 1},  // timers 0 and 1 step every 8th tick
                      TimerCase{0, 2, 8 * 5 - 1, 2, 0},
                      TimerCase{0, 0, 8 * 256 - 1, 0, 255},  // $FA = 0: 256 of its steps
                      TimerCase{0, 0, 8 * 256, 1, 0}, TimerCase{1, 3, 8 * 9, 3, 0}, TimerCase{1, 3, 7, 0, 0}),
    [](const ::testing::TestParamInfo<TimerCase>& info) {
      const TimerCase& t = info.param;
      return "Timer" + std::to_string(t.timer) + "Target" + std::to_string(t.target) + "Ticks" +
             std::to_string(t.ticks);
    });

TEST_F(SpcIoPageTest, TickCounterRunsToEight) {
  for (int i = 1; i < 8; ++i) {
    io.TickTimers();
    EXPECT_EQ(io.TickCounter(), uint32_t(i));
  }
  io.TickTimers();
  EXPECT_EQ(io.TickCounter(), 0u);
}

TEST_F(SpcIoPageTest, TargetTakesEffectAtOnce) {
  io.Write(0xFC, 100);
  io.Write(0xF1, 0x04);
  Ticks(50);
  io.Write(0xFC, 60);  // still ahead of the count
  EXPECT_EQ(m.Ram()[0xFC], 60);
  Ticks(10);
  EXPECT_EQ(m.Ram()[0xFF], 1);
  Ticks(40);
  io.Write(0xFC, 20);  // now behind the count (40): the 8-bit counter wraps first
  Ticks(255 - 40);
  EXPECT_EQ(m.Ram()[0xFF], 1);
  Ticks(1 + 20);
  EXPECT_EQ(m.Ram()[0xFF], 2);
}

TEST_F(SpcIoPageTest, OutputPortsKeepTheInputValues) {
  m.Ram()[0xF4] = 0x12;
  io.Write(0xF4, 0x55);
  EXPECT_EQ(io.Read(0xF4), 0x12);
  EXPECT_EQ(io.OutputPort(0), 0x55);
  io.Write(0xF7, 0x66);
  EXPECT_EQ(io.OutputPort(3), 0x66);
}

TEST_F(SpcIoPageTest, ControlClearsInputPorts) {
  for (int i = 0; i < 4; ++i) m.Ram()[0xF4 + i] = uint8_t(0x10 + i);
  io.Write(0xF1, 0x10);
  EXPECT_EQ(m.Ram()[0xF4], 0);
  EXPECT_EQ(m.Ram()[0xF5], 0);
  EXPECT_EQ(m.Ram()[0xF6], 0x12);
  io.Write(0xF1, 0x20);
  EXPECT_EQ(m.Ram()[0xF6], 0);
  EXPECT_EQ(m.Ram()[0xF7], 0);
  EXPECT_EQ(m.Ram()[0xF1], 0x20);
}

TEST_F(SpcIoPageTest, RomMappingThroughControl) {
  ASSERT_TRUE(io.RomMapped());
  EXPECT_EQ(io.Read(0xFFC0), kIplRom[0]);
  EXPECT_EQ(io.Read(0xFFFE), 0xC0);
  io.Write(0xFFC0, 0x5A);  // to the RAM under the ROM, mapped or not
  EXPECT_EQ(io.Read(0xFFC0), kIplRom[0]);
  EXPECT_EQ(m.Ram()[0xFFC0], kIplRom[0]);  // main RAM untouched
  io.Write(0xF1, 0x00);
  EXPECT_FALSE(io.RomMapped());
  EXPECT_EQ(io.Read(0xFFC0), 0x5A);
  io.Write(0xF1, 0x80);
  EXPECT_EQ(io.Read(0xFFC0), kIplRom[0]);
  EXPECT_EQ(io.ReadVector(0xFFC0), 0x5A);  // vectors always from the RAM under the ROM
}

TEST_F(SpcIoPageTest, DspPortSelectsThroughF2) {
  m.dsp.registers[0x08] = 0x33;
  io.Write(0xF2, 0x88);  // bit 7 ignored: ENVX of voice 0
  EXPECT_EQ(io.Read(0xF3), 0x33);
  m.Ram()[0xF3] = 0x77;
  io.Write(0xF2, 0x4C);
  io.Write(0xF3, 0x01);
  EXPECT_EQ(m.Ram()[0xF3], 0x77);  // the RAM cell is not written
  EXPECT_EQ(m.Ram()[0xF2], 0x4C);
  ASSERT_EQ(m.dsp.Log().size(), 2u);
  EXPECT_EQ(m.dsp.Log()[0], (SpcDspRecorder::Access{false, 0x08, 0x33}));
  EXPECT_EQ(m.dsp.Log()[1], (SpcDspRecorder::Access{true, 0x4C, 0x01}));
  io.SetDspPort(nullptr);
  EXPECT_EQ(io.Read(0xF3), 0);
  io.Write(0xF3, 0x02);  // goes nowhere
}

TEST_F(SpcIoPageTest, PlainCellsOfThePage) {
  for (uint16_t a : {0xF0, 0xF2, 0xF8, 0xF9}) {
    io.Write(a, uint8_t(a));
    EXPECT_EQ(io.Read(a), uint8_t(a));
  }
  io.Write(0xFB, 0);
  EXPECT_EQ(io.Timer(1).target, 256);
  EXPECT_EQ(m.Ram()[0xFB], 0);
}

TEST_F(SpcIoPageTest, FlatMemoryWithoutDecoding) {
  io.SetDecoding(false);
  io.Write(0xF3, 9);
  io.Write(0xF1, 0x07);
  io.Write(0xFFC0, 0x44);
  m.Ram()[0xFD] = 3;
  EXPECT_EQ(io.Read(0xF3), 9);
  EXPECT_EQ(io.Read(0xFD), 3);
  EXPECT_EQ(io.Read(0xFD), 3);
  EXPECT_EQ(io.Read(0xFFC0), 0x44);
  EXPECT_EQ(io.ReadVector(0xFFC0), 0x44);
  EXPECT_EQ(io.Timer(0).enable, 0);
  EXPECT_TRUE(m.dsp.Log().empty());
}

TEST_F(SpcIoPageTest, RestartFromFileRam) {
  // A file with timers 0 and 2 enabled, ROM unmapped, port clear bit 4.
  m.Ram()[0xFA] = 0;
  m.Ram()[0xFB] = 7;
  m.Ram()[0xFC] = 3;
  m.Ram()[0xFD] = 9;
  m.Ram()[0xF4] = 0xAA;
  m.Ram()[0xF1] = 0x15;
  io.SetTickCounter(5);
  io.Restart();
  EXPECT_EQ(io.TickCounter(), 0u);
  EXPECT_EQ(io.Timer(0).enable, 1);
  EXPECT_EQ(io.Timer(1).enable, 0);
  EXPECT_EQ(io.Timer(2).enable, 1);
  EXPECT_EQ(io.Timer(0).target, 256);
  EXPECT_EQ(io.Timer(1).target, 7);
  EXPECT_EQ(io.Timer(2).target, 3);
  EXPECT_EQ(m.Ram()[0xFD], 0);  // newly enabled: output cleared
  EXPECT_EQ(m.Ram()[0xF4], 0);
  EXPECT_FALSE(io.RomMapped());
  // A second restart leaves the running timer 2 alone, with the file's count.
  Ticks(5);
  m.Ram()[0xFF] = 4;
  io.Restart();
  EXPECT_EQ(io.Timer(2).counter, 2);
  EXPECT_EQ(m.Ram()[0xFF], 4);
}

}  // namespace
}  // namespace apudeck::test
