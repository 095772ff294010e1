// The DSP register decoder: KON, KOF, FLG and ENDX, the computed reads, and
// the register writes that reach the voice model.
#include <gtest/gtest.h>

#include "SpcFileBuilder.h"
#include "SpcTestMachine.h"
#include "plugins/apudeck/SpcDsp.h"

namespace apudeck::test {
namespace {

struct Dsp : ::testing::Test {
  SpcDsp dsp;
  void SetUp() override {
    dsp.Reset();
    dsp.bridge.outputRate = 44100;
    // Voice 0 and 1: ADSR holding at the top, pitch 0x1000.
    for (int v = 0; v < 2; ++v) {
      dsp.regs[16 * v + RegAdsr1] = 0x8F;
      dsp.regs[16 * v + RegAdsr2] = 0xE0;
      dsp.regs[16 * v + RegPitchH] = 0x10;
      dsp.regs[16 * v + RegVolL] = 100;
    }
  }
};

TEST_F(Dsp, ResetValues) {
  EXPECT_EQ(dsp.regs[RegEndx], 0xFF);
  EXPECT_EQ(dsp.regs[RegFlg], 0x60);
  EXPECT_EQ(dsp.regs[RegKon], 0);
  EXPECT_EQ(dsp.bridge.keyedOn, 0);
}

TEST_F(Dsp, KonZeroChangesNothing) {
  dsp.regs[RegKon] = 0x04;
  dsp.WriteDspRegister(RegKon, 0);
  EXPECT_EQ(dsp.regs[RegKon], 0x04);
  EXPECT_EQ(dsp.bridge.keyedOn, 0);
  EXPECT_EQ(dsp.bridge.voices[2].state, EnvelopeOff);
}

TEST_F(Dsp, KonKeysVoicesAndKeepsBits) {
  dsp.WriteDspRegister(RegKon, 0x01);
  dsp.WriteDspRegister(RegKon, 0x02);
  EXPECT_EQ(dsp.regs[RegKon], 0x03);  // the mirror keeps the keyed bits
  EXPECT_EQ(dsp.bridge.keyedOn, 0x03);
  EXPECT_EQ(dsp.bridge.voices[0].state, EnvelopeSustain);
  EXPECT_EQ(dsp.bridge.voices[0].level, 127);
  EXPECT_EQ(dsp.bridge.voices[1].pitch, 0x1000 * 8);
  // ENVX reads the level of a keyed voice, 0 for the others.
  EXPECT_EQ(dsp.ReadDspRegister(0x08), 127);
  EXPECT_EQ(dsp.ReadDspRegister(0x28), 0);
  // Bit 7 of the select byte is ignored ($88 is ENVX of voice 0).
  EXPECT_EQ(dsp.ReadDspRegister(0x88), 127);
}

TEST_F(Dsp, KofOfASilentVoiceChangesOnlyTheMirror) {
  dsp.WriteDspRegister(RegKon, 0x01);
  dsp.WriteDspRegister(RegKof, 0x02);
  EXPECT_EQ(dsp.regs[RegKof], 0x02);
  EXPECT_EQ(dsp.regs[RegKon], 0x01);
  EXPECT_EQ(dsp.bridge.keyedOn, 0x01);
  EXPECT_EQ(dsp.bridge.voices[1].state, EnvelopeOff);
  EXPECT_EQ(dsp.bridge.voices[0].state, EnvelopeSustain);
  // A keyed voice is released and leaves the masks.
  dsp.WriteDspRegister(RegKof, 0x01);
  EXPECT_EQ(dsp.bridge.voices[0].state, EnvelopeRelease);
  EXPECT_EQ(dsp.bridge.keyedOn, 0);
  EXPECT_EQ(dsp.regs[RegKon], 0);
  EXPECT_EQ(dsp.ReadDspRegister(0x08), 0);
  dsp.WriteDspRegister(RegKof, 0);
  EXPECT_EQ(dsp.regs[RegKof], 0);
}

TEST_F(Dsp, EndxReadsAndWrites) {
  EXPECT_EQ(dsp.ReadDspRegister(RegEndx), 0xFF);
  EXPECT_EQ(dsp.ReadDspRegister(RegEndx), 0x00);  // a read clears it
  dsp.VoiceEnded(3);
  EXPECT_EQ(dsp.ReadDspRegister(RegEndx), 0x08);
  dsp.VoiceEnded(1);
  dsp.WriteDspRegister(RegEndx, 0x55);  // any write clears it
  EXPECT_EQ(dsp.regs[RegEndx], 0);
  // A voice that ends through its release sets its bit and clears KON/KOF.
  dsp.WriteDspRegister(RegKon, 0x01);
  dsp.WriteDspRegister(RegKof, 0x01);
  dsp.UpdateVoices(nullptr, 882);
  EXPECT_EQ(dsp.bridge.voices[0].state, EnvelopeOff);
  EXPECT_EQ(dsp.regs[RegEndx], 0x01);
  EXPECT_EQ(dsp.regs[RegKof], 0x00);
}

TEST_F(Dsp, FlgSoftReset) {
  dsp.WriteDspRegister(RegKon, 0x03);
  dsp.WriteDspRegister(RegFlg, 0x1F);  // noise clock only
  EXPECT_EQ(dsp.bridge.voices[0].state, EnvelopeSustain);
  EXPECT_EQ(dsp.regs[RegFlg], 0x1F);
  dsp.WriteDspRegister(RegFlg, 0x80);
  EXPECT_EQ(dsp.regs[RegFlg], 0x80);
  EXPECT_EQ(dsp.regs[RegEndx], 0xFF);
  EXPECT_EQ(dsp.regs[RegKon], 0);
  EXPECT_EQ(dsp.regs[RegKof], 0);
  EXPECT_EQ(dsp.bridge.voices[0].state, EnvelopeOff);
  EXPECT_EQ(dsp.bridge.voices[1].state, EnvelopeOff);
  EXPECT_EQ(dsp.bridge.keyedOn, 0x03);  // the mask stays as it was
}

TEST_F(Dsp, VoiceRegisterWrites) {
  dsp.WriteDspRegister(RegKon, 0x01);
  // Volume: the larger magnitude on both sides, sign kept.
  dsp.WriteDspRegister(RegVolL, uint8_t(-100));
  dsp.WriteDspRegister(RegVolR, 50);
  EXPECT_EQ(dsp.bridge.voices[0].volumeLeft, -100);
  EXPECT_EQ(dsp.bridge.voices[0].volumeRight, -100);
  // Pitch from both bytes, 14 bits, times 8; written even when unchanged.
  dsp.WriteDspRegister(RegPitchH, 0xFF);
  EXPECT_EQ(dsp.bridge.voices[0].pitch, 0x3F00 * 8);
  dsp.bridge.voices[0].pitch = 0;
  dsp.WriteDspRegister(RegPitchH, 0xFF);
  EXPECT_EQ(dsp.bridge.voices[0].pitch, 0x3F00 * 8);
  // A source change of a sounding voice asks for a new key-on.
  dsp.bridge.voices[0].noteSent = 1;
  dsp.WriteDspRegister(RegSrcn, 7);
  EXPECT_EQ(dsp.bridge.voices[0].source, 7);
  EXPECT_EQ(dsp.bridge.voices[0].noteSent, 0);
  // Direct GAIN (needs ADSR off): level at once.
  dsp.WriteDspRegister(RegAdsr1, 0x0F);
  dsp.WriteDspRegister(RegGain, 0x40);
  EXPECT_EQ(dsp.bridge.voices[0].level, 64);
  EXPECT_EQ(dsp.bridge.voices[0].mode, EnvelopeModeDirectGain);
  // NON and PMON reach the model; DIR and the echo registers are stored.
  dsp.WriteDspRegister(RegNon, 0x01);
  EXPECT_EQ(dsp.bridge.voices[0].noise, 1);
  dsp.WriteDspRegister(RegPmon, 0x06);
  EXPECT_EQ(dsp.bridge.pitchModulation, 0x06);
  dsp.WriteDspRegister(RegDir, 0x12);
  EXPECT_EQ(dsp.ReadDspRegister(RegDir), 0x12);
}

// The program reaches the decoder through $F2/$F3.
TEST(DspPort, ProgramWritesThroughTheIoPage) {
  SpcTestMachine m;
  SpcDsp dsp;
  dsp.Reset();
  m.io->SetDspPort(&dsp);
  std::vector<uint8_t> code;
  WriteDsp(code, RegDir, 0x33);
  code.insert(code.end(), {0x8F, 0x7C, 0xF2, 0xE4, 0xF3, 0xC4, 0x10, 0xE4, 0xF3, 0xC4, 0x11, 0xFF});
  m.Load(0x0200, code);
  m.RunToStop(100);
  EXPECT_EQ(dsp.regs[RegDir], 0x33);
  EXPECT_EQ(m.Ram()[0x10], 0xFF);  // ENDX after reset
  EXPECT_EQ(m.Ram()[0x11], 0x00);  // then cleared by the read
}

}  // namespace
}  // namespace apudeck::test
