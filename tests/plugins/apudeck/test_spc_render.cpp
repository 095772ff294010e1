// SPC files from the builder rendered with tolv-render through the shipped
// settings: the tone's fundamental is the hardware's, the note starts in the
// first 20 ms frame, the program's key-off silences it within its release,
// a file keyed only by its DSP register image plays through the restart, a
// write of the low pitch byte alone retunes a sounding voice, and an attack
// swells in its own time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SpcFileBuilder.h"
#include "SpcTestMachine.h"
#include "support/TestPaths.h"

namespace apudeck::test {
namespace {

constexpr double kRate = 44100.0;

// The left channel of a rendered WAVE file (16-bit stereo, 44-byte header).
std::vector<int16_t> Render(const SpcFileBuilder& file, const std::string& name, double seconds) {
  const std::string song = tolvtest::TestDir() + "/spc2_" + name + ".spc";
  const std::string wav = tolvtest::TestDir() + "/spc2_" + name + ".wav";
  EXPECT_TRUE(file.Write(song));
  std::remove(wav.c_str());
  const std::string cmd = "'" + tolvtest::BinDir() + "/tolv-render' --ini '" + tolvtest::RunDir() +
                          "/tolv.ini' --seconds " + std::to_string(seconds) + " '" + song + "' '" + wav +
                          "' > /dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::vector<int16_t> left;
  FILE* f = std::fopen(wav.c_str(), "rb");
  if (!f) return left;
  std::fseek(f, 44, SEEK_SET);
  int16_t frame[2];
  while (std::fread(frame, sizeof frame, 1, f) == 1) left.push_back(frame[0]);
  std::fclose(f);
  return left;
}

double Rms(const std::vector<int16_t>& s, double from, double to) {
  const size_t a = size_t(from * kRate), b = std::min(s.size(), size_t(to * kRate));
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
  return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
}

// The fundamental from the rising zero crossings (interpolated) in a window.
double Fundamental(const std::vector<int16_t>& s, double from, double to) {
  const size_t a = size_t(from * kRate), b = std::min(s.size(), size_t(to * kRate));
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = a + 1; i < b; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double t = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) * kRate / (last - first) : 0.0;
}

double Cents(double measured, double expected) { return 1200.0 * std::log2(measured / expected); }

size_t Onset(const std::vector<int16_t>& s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (std::abs(s[i]) > 500) return i;
  return s.size();
}

// The hardware plays a one-block (16-sample) square at pitch P at
// P * 32000 / 4096 / 16 Hz.
double SquareHz(int pitch) { return pitch * 32000.0 / 4096.0 / 16.0; }

// Emits a wait of `periods` hundredths of a second on timer 0 (8000 / 80
// = 100 Hz), counted down in $10, then the DSP writes and an endless BRA.
void WaitThenWriteAndSpin(Asm& a, uint8_t periods, const std::vector<uint8_t>& dspWrites) {
  a.B({0x8F, 80, 0xFA})       // MOV $FA,#80    timer 0: 100 Hz
      .B({0x8F, 0x01, 0xF1})  // MOV $F1,#$01   start it
      .B({0x8F, periods, 0x10})
      .Label("wait")
      .B({0xE4, 0xFD})             // MOV A,$FD
      .Rel({0xF0}, "wait")         // BEQ wait
      .Rel({0x6E, 0x10}, "wait");  // DBNZ $10,wait
  for (uint8_t b : dspWrites) a.B({b});
  a.Label("spin").Rel({0x2F}, "spin");  // BRA spin
}

TEST(SpcRender, ProgramKeysOnAndOffByTimer) {
  const int pitch = 0x0384;
  SpcFileBuilder f;
  f.Source(0x03, 0, 0x0400, 0x0400).SquareBlock(0x0400);
  Asm a(0x0200);
  std::vector<uint8_t> setup;
  WriteDsp(setup, 0x00, 127);
  WriteDsp(setup, 0x01, 127);
  WriteDsp(setup, 0x02, uint8_t(pitch));
  WriteDsp(setup, 0x03, uint8_t(pitch >> 8));
  WriteDsp(setup, 0x04, 0);
  WriteDsp(setup, 0x05, 0x8F);  // ADSR, instant attack
  WriteDsp(setup, 0x06, 0xE0);  // SL 7, hold
  WriteDsp(setup, RegKon, 0x01);
  for (uint8_t b : setup) a.B({b});
  std::vector<uint8_t> off;
  WriteDsp(off, RegKof, 0x01);
  WaitThenWriteAndSpin(a, 50, off);  // 0.5 s, then key off
  f.Code(0x0200, a.Bytes());

  const std::vector<int16_t> s = Render(f, "program", 1.0);
  ASSERT_GE(s.size(), size_t(kRate * 0.99));
  EXPECT_LT(Onset(s), size_t(kRate * 0.020));  // within the first 20 ms frame
  const double hz = Fundamental(s, 0.1, 0.45);
  EXPECT_NEAR(Cents(hz, SquareHz(pitch)), 0.0, 5.0) << hz;
  const double tone = Rms(s, 0.1, 0.45);
  EXPECT_GT(tone, 1000.0);
  // Key-off at 0.5 s of emulated time (the emulation runs up to one frame
  // ahead of the rendered sound): silent one frame and the 4 ms release
  // after it.
  EXPECT_GT(Rms(s, 0.40, 0.46), tone * 0.5);
  EXPECT_LT(Rms(s, 0.55, 0.95), tone * 0.01);
}

TEST(SpcRender, RegisterImageAloneKeysTheVoice) {
  const int pitch = 0x0800;
  SpcFileBuilder f;
  f.Source(0x03, 0, 0x0400, 0x0400).SquareBlock(0x0400).Voice(0, uint16_t(pitch));
  f.Dsp(RegKon) = 0x01;
  f.Code(0x0200, {0x2F, 0xFE});  // the program only spins
  const std::vector<int16_t> s = Render(f, "image", 0.6);
  ASSERT_GE(s.size(), size_t(kRate * 0.59));
  EXPECT_LT(Onset(s), size_t(kRate * 0.020));
  const double hz = Fundamental(s, 0.05, 0.55);
  EXPECT_NEAR(Cents(hz, SquareHz(pitch)), 0.0, 5.0) << hz;
  EXPECT_GT(Rms(s, 0.05, 0.55), 1000.0);
}

// Vibrato and small slides of the drivers write PITCHL alone: the voice
// keyed by the register image takes the new pitch as soon as the program
// writes it, 0.3 s in, with PITCHH untouched.
TEST(SpcRender, LowPitchByteAloneRetunesTheVoice) {
  struct Case {
    const char* what;
    int from, to;
  };
  const Case cases[] = {
      {"up", 0x0800, 0x08C0},
      {"down", 0x08F0, 0x0810},
  };
  for (const Case& c : cases) {
    SpcFileBuilder f;
    f.Source(0x03, 0, 0x0400, 0x0400).SquareBlock(0x0400).Voice(0, uint16_t(c.from));
    f.Dsp(RegKon) = 0x01;
    Asm a(0x0200);
    std::vector<uint8_t> low;
    WriteDsp(low, RegPitchL, uint8_t(c.to));
    WaitThenWriteAndSpin(a, 30, low);  // 0.3 s, then the low pitch byte alone
    f.Code(0x0200, a.Bytes());

    const std::vector<int16_t> s = Render(f, std::string("pitchl_") + c.what, 0.7);
    ASSERT_GE(s.size(), size_t(kRate * 0.69)) << c.what;
    const double before = Fundamental(s, 0.05, 0.28), after = Fundamental(s, 0.34, 0.68);
    EXPECT_NEAR(Cents(before, SquareHz(c.from)), 0.0, 5.0) << c.what << ": " << before;
    EXPECT_NEAR(Cents(after, SquareHz(c.to)), 0.0, 5.0) << c.what << ": " << after;
    EXPECT_GT(Rms(s, 0.34, 0.68), 1000.0) << c.what;
  }
}

// ADSR1 0x84: attack rate 4, 640 ms from silence to the top (SL 7, held).
// The level rises linearly, so 95 % of the held loudness comes after about
// 610 ms.
TEST(SpcRender, AttackReachesItsLevelInItsTableTime) {
  SpcFileBuilder f;
  f.Source(0x03, 0, 0x0400, 0x0400).SquareBlock(0x0400).Voice(0, 0x0800);
  f.Dsp(RegAdsr1) = 0x84;
  f.Dsp(RegAdsr2) = 0xE0;
  f.Dsp(RegKon) = 0x01;
  f.Code(0x0200, {0x2F, 0xFE});
  const std::vector<int16_t> s = Render(f, "attack", 1.5);
  ASSERT_GE(s.size(), size_t(kRate * 1.49));
  const double held = Rms(s, 1.0, 1.45);
  ASSERT_GT(held, 1000.0);
  double reached = -1;
  for (double t = 0; t < 1.0; t += 0.005) {
    if (Rms(s, t, t + 0.010) >= 0.95 * held) {
      reached = t + 0.005;  // the middle of the first window at 95 %
      break;
    }
  }
  EXPECT_GE(reached, 0.55);
  EXPECT_LE(reached, 0.70);
  // Half-way up at about half the attack time.
  EXPECT_NEAR(Rms(s, 0.31, 0.33) / held, 0.5, 0.1);
}

}  // namespace
}  // namespace apudeck::test
