// tolv-render as scripts use it: arguments, exit codes, the last line of
// its output, the WAVE file and where rendering stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "loading/ModFixture.h"
#include "tests/tools/RenderToolRun.h"

using modtest::Cell;
using modtest::TinyMod;
using namespace rendertest;

namespace {

uint32_t Le32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

long FramesOf(const RunResult& r) {
  std::smatch m;
  std::string line = r.LastLine();
  static const std::regex re(R"(^frames=(\d+) seconds=(\d+\.\d{3}) render=(\d+\.\d{3}) speed=(\d+\.\d)x$)");
  if (!std::regex_match(line, m, re)) return -1;
  return std::stol(m[1]);
}

}  // namespace

TEST(RenderTool, BadArgumentsExitWith2) {
  std::string song = LoopingSong().Write(TestFile("render_loop.mod"));
  const char* bad[] = {"",
                       "--wavemix 2 SONG",
                       "--wavemix",
                       "--block 0 SONG",
                       "--block x SONG",
                       "--seconds -1 SONG",
                       "--seconds abc SONG",
                       "--frobnicate SONG",
                       "-x SONG",  // an option, not a song, before "--"
                       "SONG -w",
                       "SONG a.wav b.wav",
                       "SONG ''",  // an empty OUT name
                       "--ini /nonexistent/tolv.ini SONG"};
  for (std::string args : bad) {
    size_t at = args.find("SONG");
    if (at != std::string::npos) args.replace(at, 4, Quote(song));
    RunResult r = Render(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_FALSE(r.err.empty()) << args;
  }
  EXPECT_EQ(OwnErr(Render("-x " + Quote(song)).err).rfind("tolv-render: unknown option -x\nusage:", 0), 0u);
  // After "--" a word that begins with '-' is a name.
  const RunResult r = Render("-- -x");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(OwnErr(r.err).rfind("tolv-render: cannot load -x", 0), 0u) << r.err;
}

// Every number on the command line of tolv-render and tolv-play is decimal,
// as their usage writes it: no other base, sign, blank or exponent.
TEST(RenderTool, NumbersAreDecimalAsTheUsageSays) {
  const std::string song = LoopingSong().Write(TestFile("render_numbers.mod"));
  const struct {
    const char* program;
    const char* option;
    const char* value;
    bool taken;
  } cases[] = {
      {"tolv-render", "--seconds", "0.1", true},     {"tolv-render", "--seconds", ".1", true},
      {"tolv-render", "--seconds", "1.", true},      {"tolv-render", "--seconds", "0x10", false},
      {"tolv-render", "--seconds", " 5", false},     {"tolv-render", "--seconds", "5 ", false},
      {"tolv-render", "--seconds", "+1", false},     {"tolv-render", "--seconds", "1e-1", false},
      {"tolv-render", "--seconds", "0x1p-3", false}, {"tolv-render", "--seconds", "inf", false},
      {"tolv-render", "--seconds", "nan", false},    {"tolv-render", "--seconds", ".", false},
      {"tolv-render", "--seconds", "1.2.3", false},  {"tolv-render", "--seconds", "", false},
      {"tolv-render", "--block", "64", true},        {"tolv-render", "--block", "0064", true},
      {"tolv-render", "--block", "0x40", false},     {"tolv-render", "--block", " 64", false},
      {"tolv-render", "--block", "+64", false},      {"tolv-render", "--block", "64.0", false},
      {"tolv-render", "--block", "1e2", false},      {"tolv-render", "--wavemix", "0", true},
      {"tolv-render", "--wavemix", "01", true},      {"tolv-render", "--wavemix", " 1", false},
      {"tolv-render", "--wavemix", "0x1", false},    {"tolv-render", "--wavemix", "-0", false},
      {"tolv-play", "--seconds", ".1", true},        {"tolv-play", "--seconds", "0x10", false},
      {"tolv-play", "--seconds", " 5", false},       {"tolv-play", "--seconds", "1e0", false},
      {"tolv-play", "--seconds", "+1", false},
  };
  for (const auto& c : cases) {
    const std::string option = std::string(c.option) + " " + Quote(c.value);
    SCOPED_TRACE(std::string(c.program) + " " + option);
    // The other numbers keep the run short.
    const std::string rest = std::string(c.option) == "--seconds" ? "" : "--seconds 0.1 ";
    const RunResult r =
        Render(option + " " + rest + Quote(song), "", "TOLV_PLATFORM=headless", 120, c.program);
    if (c.taken) {
      EXPECT_EQ(r.status, 0) << r.err;
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.err.find(std::string(c.program) + ": bad value for " + c.option), std::string::npos)
          << r.err;
    }
  }
}

// One line names the song and why: what the file read said, that no loader
// takes its extension, or that the loader the extension chose refused it
// (a built-in reader and a loader plug-in).
TEST(RenderTool, UnloadableSongExitsWith1NamingTheFileAndWhy) {
  const std::string junk = TestFile("render_junk.mod");
  std::ofstream(junk) << "not a module";
  const std::string noext = TestFile("render_song_without_dot"), other = TestFile("render_song.xyz");
  LoopingSong().Write(noext);
  LoopingSong().Write(other);
  const std::string mml = TestFile("render_no_initialize.hvm");
  std::ofstream(mml) << "A o4 c4 t120\n";
  const struct {
    std::string path;
    const char* why;
  } cases[] = {
      {TestFile("render_missing.mod"), "No such file or directory"},
      {junk, "not a file the MOD Loader reads, or a damaged one"},
      {noext, "no loader takes a name without an extension"},
      {other, "no loader takes .xyz files"},
      {mml, "not a file the MML Loader reads, or a damaged one"},
  };
  for (const auto& c : cases) {
    RunResult r = Render(Quote(c.path));
    EXPECT_EQ(r.status, 1) << c.path;
    EXPECT_EQ(r.err, "tolv-render: cannot load " + c.path + ": " + c.why + "\n");
  }
}

TEST(RenderTool, RendersTheFirstPassToAWaveFile) {
  std::string song = LoopingSong().Write(TestFile("render_loop.mod"));
  std::string wav = OutputFile("render_loop.wav");
  RunResult r = Render("--block 1000 " + Quote(song) + " " + Quote(wav));
  ASSERT_EQ(r.status, 0) << r.err;
  long frames = FramesOf(r);
  ASSERT_GT(frames, 0) << r.LastLine();
  // 3 x 64 rows of 6 ticks of 885 frames, whatever the block size.
  const long pass = 3 * 64 * 6 * 885;
  EXPECT_EQ(frames, pass);
  std::string w = Slurp(wav);
  ASSERT_EQ(w.size(), 44 + size_t(frames) * 4);
  EXPECT_EQ(w.substr(0, 4), "RIFF");
  EXPECT_EQ(w.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le32(w, 4), w.size() - 8);
  EXPECT_EQ(Le32(w, 20), 1u | 2u << 16);  // PCM, stereo
  EXPECT_EQ(Le32(w, 24), 44100u);
  EXPECT_EQ(Le32(w, 28), 44100u * 4);
  EXPECT_EQ(Le32(w, 32), 4u | 16u << 16);  // block align, bits
  EXPECT_EQ(w.substr(36, 4), "data");
  EXPECT_EQ(Le32(w, 40), uint32_t(frames) * 4);
  bool sound = false;
  for (size_t i = 44; i + 1 < w.size() && !sound; i += 2) sound = w[i] != 0 || w[i + 1] != 0;
  EXPECT_TRUE(sound);
}

TEST(RenderTool, CountsTheSamplesAtFullScale) {
  // Quiet: the looping song's four channels; loud: 32 channels at once.
  TinyMod loud = LoopingSong();
  loud.magic = "32CH";
  loud.channels = 32;
  for (int p = 0; p < 3; ++p)
    for (int k = 0; k < 32; ++k) loud.Set(p, 0, k, Cell{ModPeriodTable[24], 1, 0, 0});
  for (const TinyMod& mod : {LoopingSong(), loud}) {
    const std::string song = mod.Write(TestFile("render_full.mod")), wav = TestFile("render_full.wav");
    RunResult r = Render("--force --seconds 2 " + Quote(song) + " " + Quote(wav));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string w = Slurp(wav);
    long fullScale = 0;
    for (size_t i = 44; i + 1 < w.size(); i += 2) {
      const int16_t v = int16_t(uint8_t(w[i]) | uint8_t(w[i + 1]) << 8);
      fullScale += v >= 32767 || v <= -32767;
    }
    // The line before the last: the count and its share of all samples.
    const std::string lines = r.out.substr(0, r.out.rfind('\n', r.out.size() - 2));
    const std::string line = lines.substr(lines.rfind('\n') + 1);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(^clipped=(\d+) share=(\d+\.\d{3})%$)"))) << r.out;
    EXPECT_EQ(std::stol(m[1]), fullScale);
    EXPECT_NEAR(std::stod(m[2]), 100.0 * double(fullScale) / (2 * 2 * 44100.0), 0.001);
    EXPECT_EQ(fullScale > 0, mod.channels == 32) << line;
  }
}

TEST(RenderTool, StopsWhereASongEndsOrAtTheSecondsGiven) {
  // Plays once: order 0 jumps past the restart order.
  TinyMod once = LoopingSong();
  once.restart = 1;
  once.Set(0, 0, 3, Cell{0, 0, 0xB, 2});
  std::string song = once.Write(TestFile("render_once.mod"));
  RunResult r = Render("--block 1000 " + Quote(song));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FramesOf(r), 65 * 6 * 885);

  std::string loop = LoopingSong().Write(TestFile("render_loop.mod"));
  r = Render("--seconds 1 --block 1000 " + Quote(loop));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FramesOf(r), 44100);
  r = Render("--seconds=0.5 " + Quote(loop));
  EXPECT_EQ(FramesOf(r), 22050);
}

TEST(RenderTool, TheFirstPassLastsAsLongWhateverTheBlockSize) {
  // A corpus MOD and the test's own, in blocks from 441 frames to the
  // default: the same length, the song's own (at most a tick apart).
  std::vector<std::string> songs = {LoopingSong().Write(TestFile("render_blocks.mod"))};
  const std::string corpus = tolvtest::CorpusDir() + "/mod/android-commando_hiscore.mod";
  if (std::ifstream(corpus)) songs.push_back(corpus);
  for (const std::string& song : songs) {
    const long whole = FramesOf(Render(Quote(song)));
    ASSERT_GT(whole, 0) << song;
    for (const char* block : {"441", "885", "4096", "1048576"}) {
      const long frames = FramesOf(Render(std::string("--block ") + block + " " + Quote(song)));
      EXPECT_NEAR(frames, whole, 885) << song << " --block " << block;
    }
  }
}

TEST(RenderTool, SettingsFileAndKernelChoice) {
  std::string song = LoopingSong().Write(TestFile("render_loop.mod"));
  std::string plain = OutputFile("render_plain.wav"), interp = OutputFile("render_interp.wav");
  ASSERT_EQ(Render("--seconds 0.5 --wavemix 0 " + Quote(song) + " " + Quote(plain)).status, 0);
  ASSERT_EQ(Render("--seconds 0.5 --wavemix 1 " + Quote(song) + " " + Quote(interp)).status, 0);
  EXPECT_NE(Slurp(plain), Slurp(interp));

  // wavemix from the settings file when the command line does not say.
  std::string ini0 = TestFile("render_wavemix0.ini");
  std::ofstream(ini0) << "[tolv]\r\nwavemix=0\r\n\r\n[extensions]\r\nmod=loadmod\r\n";
  std::string fromIni = OutputFile("render_ini.wav");
  ASSERT_EQ(Render("--seconds 0.5 --ini " + Quote(ini0) + " " + Quote(song) + " " + Quote(fromIni)).status,
            0);
  EXPECT_EQ(Slurp(fromIni), Slurp(plain));

  // A settings file without a MOD loader loads no MOD.
  std::string none = TestFile("render_nomod.ini");
  std::ofstream(none) << "[tolv]\nwavemix=1\n[extensions]\ns3m=loads3m\n";
  RunResult r = Render("--ini " + Quote(none) + " " + Quote(song));
  EXPECT_EQ(r.status, 1);
}
