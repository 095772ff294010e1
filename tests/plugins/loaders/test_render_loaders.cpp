// tolv-render on an MML song, a BMS chart and a CYM log written here: each
// renders to its end (exit 0), with every onset at the frame of the
// engine's tick and every pitch where the song puts it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LoaderFixtures.h"
#include "engine/song/Song.h"
#include "tests/loading/MidiFixtures.h"

namespace {

using loadertest::TempDir;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs tolv-render in dir on song (in blocks of block frames, 0: its
// default); the WAVE file it wrote.
std::string RenderFile(const TempDir& dir, const std::string& song, int& status, int block = 0) {
  const std::string out = dir.File("out.wav");
  std::remove(out.c_str());
  const std::string cmd = "cd " + Quote(dir.path) + " && " + Quote(tolvtest::BinDir() + "/tolv-render") +
                          " --ini " + Quote(tolvtest::RunDir() + "/tolv.ini") +
                          (block > 0 ? " --block " + std::to_string(block) : std::string()) + " " +
                          Quote(song) + " " + Quote(out) + " >" + Quote(dir.File("log.txt")) + " 2>&1";
  const int s = system(cmd.c_str());
  status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  std::ifstream f(out, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The left channel of what tolv-render wrote for song.
std::vector<double> Render(const TempDir& dir, const std::string& song, int& status) {
  const std::string wav = RenderFile(dir, song, status);
  std::vector<double> left;
  const size_t data = wav.find("data");
  if (data == std::string::npos) return left;
  for (size_t i = data + 8; i + 4 <= wav.size(); i += 4)
    left.push_back(int16_t(uint8_t(wav[i]) | uint8_t(wav[i + 1]) << 8));
  return left;
}

// The first frame at or after from whose level passes threshold.
long Onset(const std::vector<double>& x, long from, double threshold = 2000) {
  for (long i = std::max(from, 0L); i < long(x.size()); ++i)
    if (std::fabs(x[i]) > threshold) return i;
  return -1;
}

double Magnitude(const std::vector<double>& x, double hz, long from, long n) {
  std::complex<double> sum = 0;
  for (long i = 0; i < n && from + i < long(x.size()); ++i)
    sum += (0.5 - 0.5 * std::cos(2 * M_PI * i / n)) * x[from + i] *
           std::polar(1.0, -2 * M_PI * hz * i / 44100.0);
  return std::abs(sum);
}

double PeakFrequency(const std::vector<double>& x, double lo, double hi, long from, long n) {
  double best = lo, bestMag = -1;
  for (double f = lo; f <= hi; f += 1.0)
    if (double m = Magnitude(x, f, from, n); m > bestMag) bestMag = m, best = f;
  for (double f = best - 1; f <= best + 1; f += 0.05)
    if (double m = Magnitude(x, f, from, n); m > bestMag) bestMag = m, best = f;
  return best;
}

// A decaying cosine: full level at its first frame.
std::vector<int16_t> Tone(double hz, int frames) {
  std::vector<int16_t> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    s[size_t(i)] =
        int16_t(std::lround(30000 * std::cos(2 * M_PI * hz * i / 44100.0) * (1.0 - double(i) / frames)));
  return s;
}

// A WAVE sample sounds at its own rate on o5 c (its base note 48 + 12).
TEST(RenderLoaders, MmlWithAWaveSample) {
  TempDir dir("render_hvm");
  dir.Write("tone.wav", tolvtest::MonoWaveFile(Tone(441.0, 12000)));
  const std::string song =
      dir.Write("tune.hvm",
                ".title Render\r\n.maxchannel 1\r\n.initialize\r\n\r\n.load_wave 0 tone.wav\r\n"
                "t120\r\nA @0 v15 l4 c r a r g r < c r\r\n");
  int status = -1;
  const std::vector<double> left = Render(dir, song, status);
  ASSERT_EQ(status, 0);
  const long tick = CSong::TickLength(256, 1250, 120);
  const long quarter = 48 * tick;
  ASSERT_GE(long(left.size()), 8 * quarter);
  const int notes[4] = {48, 57, 55, 60};  // o4 c, a, g; "<" raises the octave
  for (int k = 0; k < 4; ++k) {
    const long at = 2 * k * quarter;
    EXPECT_EQ(Onset(left, at - 200), at) << "note " << k;
    const double hz = 441.0 * std::exp2((notes[k] - 60) / 12.0);
    EXPECT_NEAR(PeakFrequency(left, 100, 2000, at + 64, 8192), hz, hz * 0.002) << "note " << k;
  }
}

// A held tone (a looping GUS patch that sustains until its key off and
// then releases at its fastest rate, within an envelope tick): the second
// half of the rest right after each note is silent.
TEST(RenderLoaders, MmlRestAfterAHeldNoteIsSilent) {
  TempDir dir("render_hvm_rest");
  miditest::GusWave w;
  w.modes = 1 | 4 | 32 | 64;  // 16-bit, loop, sustain, envelope
  w.data.clear();
  for (const int16_t v : Tone(882.0, 200)) miditest::Le(w.data, uint16_t(v), 2);
  w.loopEnd = int32_t(w.data.size());
  const uint8_t offsets[6] = {250, 250, 250, 250, 40, 10};  // at the default rates, all the fastest
  std::copy(offsets, offsets + 6, w.offsets);
  const std::vector<uint8_t> patch = miditest::GusPatch({w});
  dir.Write("held.pat", std::string(patch.begin(), patch.end()));
  const std::string song = dir.Write(
      "rest.hvm",
      ".maxchannel 1\r\n.initialize\r\n\r\n.load_wave 0 held.pat\r\nt120\r\nA @0 v15 l4 c r a r\r\n");
  int status = -1;
  const std::vector<double> left = Render(dir, song, status);
  ASSERT_EQ(status, 0);
  const long quarter = 48 * CSong::TickLength(256, 1250, 120);
  ASSERT_GE(long(left.size()), 4 * quarter);
  for (int k = 0; k < 2; ++k) {
    const long at = 2 * k * quarter;
    double held = 0, rest = 0;
    for (long i = at + quarter / 2; i < at + quarter; ++i) held = std::max(held, std::fabs(left[size_t(i)]));
    for (long i = at + quarter + quarter / 2; i < at + 2 * quarter; ++i)
      rest = std::max(rest, std::fabs(left[size_t(i)]));
    EXPECT_GT(held, 5000) << "note " << k << " sounds to its end";
    EXPECT_LT(rest, 100) << "the rest after note " << k;
  }
}

// An instrument made over a loaded wave gives its sample the 12-byte block
// of three parameter words for the sample mixer: no frames, so its notes
// sound nothing, the same in every run, and nothing reads past the block.
TEST(RenderLoaders, MmlInstrumentBlockOverAWaveHasNoFrames) {
  TempDir dir("render_hvm_block");
  dir.Write("tone.wav", tolvtest::MonoWaveFile(Tone(441.0, 22050)));
  const std::string song = dir.Write("block.hvm",
                                     ".maxchannel 1\r\n.initialize\r\n\r\n.load_wave 0 tone.wav\r\n"
                                     ".make_inst 0, 0, 1, 2, 3\r\nt120\r\nA @0 v15 l4 c r c r\r\n");
  int status = -1;
  const std::vector<double> left = Render(dir, song, status);
  ASSERT_EQ(status, 0);
  EXPECT_GT(left.size(), 44100u);  // four quarter notes at 120 beats a minute
  EXPECT_EQ(Onset(left, 0, 0), -1) << "a note sounds";
}

TEST(RenderLoaders, BmsWithTwoKeySounds) {
  TempDir dir("render_bms");
  dir.Write("low.wav", tolvtest::MonoWaveFile(Tone(300.0, 6000)));
  dir.Write("high.wav", tolvtest::MonoWaveFile(Tone(1200.0, 6000)));
  const std::string chart = dir.Write("chart.bms",
                                      "#TITLE Two\r\n#BPM 120\r\n#WAV01 low.wav\r\n#WAV02 high.wav\r\n"
                                      "#00111:01020102\r\n#00211:0201\r\n#00311:01\r\n");
  int status = -1;
  const std::vector<double> left = Render(dir, chart, status);
  ASSERT_EQ(status, 0);
  const long tick = CSong::TickLength(256, 1250, 120);
  struct Object {
    long ticks;
    double hz;
  };
  // The song ends at its last object (tick 576): the ones before it sound whole.
  const Object objects[6] = {{192, 300}, {240, 1200}, {288, 300}, {336, 1200}, {384, 1200}, {480, 300}};
  for (const Object& o : objects) {
    const long at = o.ticks * tick;
    EXPECT_EQ(Onset(left, at - 200), at) << "object at tick " << o.ticks;
    const double other = o.hz == 300 ? 1200 : 300;
    EXPECT_GT(Magnitude(left, o.hz, at, 2048), 10 * Magnitude(left, other, at, 2048))
        << "object at tick " << o.ticks;
  }
}

// A CYM log's register writes: one voice, a lone carrier at full level.
std::string CymVoice() {
  std::string log;
  auto w = [&log](int r, int v) {
    log += char(r);
    log += char(v);
  };
  w(0x20, 0xC7);
  for (int op = 0; op < 4; ++op) {
    w(0x40 + 8 * op, 0x01);
    w(0x60 + 8 * op, op == 0 ? 0 : 0x7F);
    w(0x80 + 8 * op, 0x1F);
    w(0xE0 + 8 * op, 0x0F);
  }
  return log;
}

TEST(RenderLoaders, CymPitches) {
  TempDir dir("render_cym");
  std::string log = CymVoice();
  auto w = [&log](int r, int v) {
    log += char(r);
    log += char(v);
  };
  for (int kc : {0x4A, 0x3A, 0x4E}) {
    w(0x28, kc);
    w(0x08, 0x08);
    log += std::string(50, '\0');
    w(0x08, 0x00);
    log += std::string(10, '\0');
  }
  const std::string song = dir.Write("pitches.cym", log);
  int status = -1;
  const std::vector<double> left = Render(dir, song, status);
  ASSERT_EQ(status, 0);
  const long tick = CSong::TickLength(256, 1000, 60);
  EXPECT_NEAR(double(left.size()), 180.0 * tick, 11040);  // ends with the log
  const double hz[3] = {440.0, 220.0, 523.251};
  for (int k = 0; k < 3; ++k) {
    const long at = 60 * k * tick + 2048;
    const double f = PeakFrequency(left, hz[k] * 0.9, hz[k] * 1.1, at, 16384);
    EXPECT_NEAR(f, hz[k], hz[k] * 0.005) << "note " << k;
  }
}

// Songs whose whole pass is shorter than one block: what tolv-render writes
// is the same, byte for byte, whatever block size it renders with.
TEST(RenderLoaders, ShortSongsRenderWholeAtEveryBlockSize) {
  TempDir dir("render_short");
  std::string cym = CymVoice();
  cym += std::string("\x28\x4A\x08\x08", 4) + std::string(5, '\0') + std::string("\x08\x00", 2) +
         std::string(2, '\0');
  struct Song {
    std::string file;
    long frames;  // the length of its pass
  };
  const Song songs[] = {
      // One eighth note: 24 ticks.
      {dir.Write("eighth.hvm", ".title Short\r\n.maxchannel 1\r\n.initialize\r\n\r\nt220\r\nA v15 l8 c\r\n"),
       24L * CSong::TickLength(256, 1250, 220)},
      // Seven frames of the log, 1/60 s each.
      {dir.Write("short.cym", cym), 7L * CSong::TickLength(256, 1000, 60)},
  };
  for (const Song& song : songs) {
    std::string first;
    for (int block : {64, 1024, 11040, 65535}) {
      int status = -1;
      const std::string wav = RenderFile(dir, song.file, status, block);
      ASSERT_EQ(status, 0) << song.file << " block " << block;
      ASSERT_GE(wav.size(), 44u);
      EXPECT_EQ(long(wav.size() - 44) / 4, song.frames) << song.file << " block " << block;
      if (first.empty()) first = wav;
      EXPECT_TRUE(wav == first) << song.file << ": block " << block << " differs from block 64";
    }
  }
}

}  // namespace
