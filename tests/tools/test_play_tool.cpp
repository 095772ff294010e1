// tolv-play on the headless backend at fast pace: for every song of the
// corpus, with the render thread (timer 2) and with the output callback
// alone (timer 1), the WAVE file it writes begins with exactly the frames
// tolv-render writes for the song's first pass. On SDL's disk driver the
// device plays all of it before the tool closes it. Its command line, its
// failures and a signal while it plays.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "loading/MidiFixtures.h"
#include "loading/ModFixture.h"
#include "support/CorpusSongs.h"
#include "support/PcmSamples.h"
#include "support/Scratch.h"
#include "support/TestPaths.h"
#include "tools/RenderToolRun.h"

namespace {

using rendertest::Quote;
using rendertest::RunResult;

// tolv-play ARGS after the VAR=value words of env, in the run directory
// (where timidity.cfg is) or in the folder where.
RunResult Play(const std::string& env, const std::string& args,
               const std::string& where = tolvtest::RunDir()) {
  return rendertest::Render(args, where, env, 120, "tolv-play");
}

// tolv-render ARGS in the run directory.
RunResult RenderInRun(const std::string& args) { return rendertest::Render(args, tolvtest::RunDir()); }

std::string Data(const std::string& wav) {
  const std::string bytes = tolvtest::ReadBytes(wav);
  return bytes.size() < 44 ? std::string() : bytes.substr(44);
}

struct Case {
  std::string song;
  int timer;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.song << " with timer " << c.timer; }

std::vector<Case> CorpusCases() {
  std::vector<Case> cases;
  for (const std::string& s : tolvtest::CorpusSongs())
    for (int timer : {2, 1}) cases.push_back({s, timer});
  return cases;
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return tolvtest::SongTestName(info.param.song) + "_timer" + std::to_string(info.param.timer);
}

class PlayToolCorpus : public testing::TestWithParam<Case> {};

}  // namespace

TEST_P(PlayToolCorpus, WritesTheRenderToolsFramesFirst) {
  const Case& c = GetParam();
  const std::string dir = tolvtest::ScratchDir("play");
  const std::string ini = dir + "/tolv.ini";
  tolvtest::WriteBytes(ini, tolvtest::ShippedSettingsWith("timer=" + std::to_string(c.timer) + "\n"));
  const std::string ref = dir + "/render.wav", played = dir + "/play.wav";
  const RunResult render = RenderInRun("--ini " + Quote(ini) + " " + Quote(c.song) + " " + Quote(ref));
  ASSERT_EQ(render.status, 0) << render.err;
  const RunResult play = Play("TOLV_PLATFORM=headless TOLV_AUDIO_OUT=" + Quote(played),
                              "--ini " + Quote(ini) + " " + Quote(c.song));
  ASSERT_EQ(play.status, 0) << play.err;
  std::smatch m;
  const std::string line = play.LastLine();
  static const std::regex re(
      R"(^frames=(\d+) seconds=\d+\.\d{3} render=\d+\.\d{3} speed=\d+\.\dx underruns=0$)");
  ASSERT_TRUE(std::regex_match(line, m, re)) << line;
  EXPECT_NE(play.err.find("audio: frames=" + std::string(m[1]) + " underruns=0 min_lead_ms="),
            std::string::npos)
      << play.err;

  const std::string want = Data(ref), got = Data(played);
  ASSERT_FALSE(want.empty());
  // Whole buffers up to the one that ends the pass: the render tool's
  // length rounded up to a buffer.
  const size_t buffers = (want.size() / 4 + 11039) / 11040;
  ASSERT_EQ(got.size(), buffers * 11040 * 4) << "the render tool wrote " << want.size() / 4 << " frames";
  EXPECT_EQ(size_t(std::stoll(m[1])) * 4, got.size());
  // Compared in pieces so that a difference says where it is.
  const size_t piece = 11040 * 4;
  for (size_t at = 0; at < want.size(); at += piece) {
    const size_t n = std::min(piece, want.size() - at);
    ASSERT_EQ(got.compare(at, n, want, at, n), 0) << "first difference in the frames from " << at / 4;
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, PlayToolCorpus, testing::ValuesIn(CorpusCases()), CaseName);

TEST(PlayTool, CommandLineAndFailures) {
  const std::string dir = tolvtest::ScratchDir("play");
  const std::string env = "TOLV_PLATFORM=headless";
  for (const char* args : {"", "--seconds", "--seconds 0 x.mod", "--seconds abc x.mod", "--frobnicate x.mod",
                           "-x", "-h", "a.mod b.mod", "--ini /nonexistent/tolv.ini x.mod"}) {
    const RunResult r = Play(env, args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("tolv-play:"), std::string::npos) << args;
  }
  const std::string missing = dir + "/missing.mod";
  const RunResult r = Play(env, Quote(missing));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
}

// One line on standard error says why, and the status is 1, with no line of
// figures: a song that does not load (what the file read or the loader
// said), an output that cannot be opened (said once, although the player
// tries twice; on the tool's own line) or written, an output that is the
// song itself (through a link too), which stays as it was.
TEST(PlayTool, FailuresSayWhyAndExitWith1) {
  const std::string dir = tolvtest::ScratchDir("play");
  const std::string song = tolvtest::CorpusDir() + "/mod/AnarchyMenu1.mod";
  const std::string missing = dir + "/missing.mod", junk = dir + "/junk.mod";
  tolvtest::WriteBytes(junk, "not a module");
  const std::string own = dir + "/own.mod", link = dir + "/link.wav";
  const std::string songBytes = tolvtest::ReadBytes(song);
  tolvtest::WriteBytes(own, songBytes);
  ASSERT_EQ(symlink(own.c_str(), link.c_str()), 0);
  const std::string start = "tolv-play: cannot start the audio output for ";
  const struct {
    std::string out, song, line;
    bool whole;  // the line is all standard error holds
  } cases[] = {
      {"", missing, "tolv-play: cannot load " + missing + ": No such file or directory\n", true},
      {"", junk, "tolv-play: cannot load " + junk + ": not a file the MOD Loader reads, or a damaged one\n",
       true},
      {dir, song, start + song + ": cannot write " + dir + ": is a directory\n", true},
      {"/dev/full", song, "audio: the WAVE file could not be written (/dev/full: No space left on device)\n",
       false},
      {own, own, start + own + ": cannot write " + own + ": the same file as the song " + own + "\n", true},
      {link, own, start + own + ": cannot write " + link + ": the same file as the song " + own + "\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out + " " + c.song);
    const RunResult r =
        Play("TOLV_PLATFORM=headless TOLV_AUDIO_OUT=" + Quote(c.out), "--seconds 0.1 " + Quote(c.song));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "") << "no figures for a run that failed";
    if (c.whole) {
      EXPECT_EQ(rendertest::OwnErr(r.err), c.line);
      continue;
    }
    const size_t at = r.err.find(c.line);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(c.line, at + 1), std::string::npos) << "said once: " << r.err;
  }
  EXPECT_TRUE(tolvtest::ReadBytes(own) == songBytes) << "the song was written over";
  // A MIDI song none of whose programs finds a patch would be silence.
  miditest::Smf smf;
  smf.tracks.push_back(miditest::Smf::Track({{0, {0x90, 60, 100}}, {96, {0x80, 60, 0}}}));
  miditest::WriteFile(dir + "/a.mid", smf.Bytes());
  miditest::WriteText(dir + "/timidity.cfg", "dir " + dir + "\n0 missing\n");
  const RunResult r = Play("TOLV_PLATFORM=headless", "a.mid", dir);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "tolv-play: cannot load a.mid: none of its programs has a patch that loads (from " + dir +
                       "/timidity.cfg)\n");
}

// Stopped by a signal while it writes over an existing TOLV_AUDIO_OUT at the
// real-time pace, tolv-play ends as the signal does and leaves the file as
// it was, with no temporary file beside it.
TEST(PlayTool, ASignalLeavesTheOutputAsItWas) {
  const std::string dir = tolvtest::ScratchDir("play");
  const std::string wav = dir + "/a.wav";
  const std::string song = tolvtest::CorpusDir() + "/mod/AnarchyMenu1.mod";
  // One signal, or a second one that comes while the first is handled.
  for (const char* kill : {"kill -TERM $pid", "kill -TERM $pid; kill -INT $pid"}) {
    SCOPED_TRACE(kill);
    tolvtest::WriteBytes(wav, "precious");
    // The signal comes a second after the temporary file appeared ("seen").
    const std::string script =
        "cd " + Quote(tolvtest::RunDir()) +
        " && TOLV_PLATFORM=headless TOLV_AUDIO_PACE=realtime TOLV_AUDIO_OUT=" + Quote(wav) + " " +
        Quote(tolvtest::BinDir() + "/tolv-play") + " --seconds 30 " + Quote(song) +
        " >/dev/null 2>&1 & pid=$!; i=0; while [ $i -lt 200 ]; do if ls -A " + Quote(dir) +
        " | grep -q '^\\.a\\.wav\\.'; then echo seen; break; fi; sleep 0.05; i=$((i+1)); done; sleep 1; " +
        kill + "; wait $pid";
    FILE* run = popen(("sh -c " + Quote(script)).c_str(), "r");
    ASSERT_NE(run, nullptr);
    char said[16] = {};
    const size_t n = fread(said, 1, sizeof said - 1, run);
    const int s = pclose(run);
    EXPECT_EQ(std::string(said, n), "seen\n") << "the temporary file was there";
    ASSERT_TRUE(WIFEXITED(s));
    // Ended by the first signal, or by the second while the first is handled.
    const bool second = std::string(kill).find("INT") != std::string::npos;
    EXPECT_TRUE(WEXITSTATUS(s) == 128 + SIGTERM || (second && WEXITSTATUS(s) == 128 + SIGINT))
        << WEXITSTATUS(s);
    EXPECT_EQ(tolvtest::ReadBytes(wav), "precious");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"a.wav"}) << "no temporary file is left";
  }
}

// Without a sound output the one line names the output and why, as SDL's
// audio gives it: a driver that does not start, a wavedevID that names no
// device.
TEST(PlayTool, AnOutputThatDoesNotOpenIsNamedWithTheReason) {
  const std::string dir = tolvtest::ScratchDir("play");
  const std::string song = tolvtest::CorpusDir() + "/mod/AnarchyMenu1.mod";
  tolvtest::WriteBytes(dir + "/nodevice.ini", tolvtest::ShippedSettingsWith("wavedevID=-2\n"));
  struct Case {
    std::string env, args, why;
    bool sdlReason;  // SDL's text follows
  } cases[] = {
      {"SDL_AUDIODRIVER=nosuch", "",
       "SDL's audio driver \"nosuch\" (SDL_AUDIODRIVER) does not start: ", true},
      {"SDL_AUDIODRIVER=dummy", "--ini " + Quote(dir + "/nodevice.ini") + " ",
       "wavedevID -2 names no device (0 or -1: the default device, 1 to N: the devices SDL lists)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    const RunResult r = Play("TOLV_PLATFORM=sdl " + c.env, c.args + Quote(song));
    EXPECT_EQ(r.status, 1);
    const std::string line = "tolv-play: cannot start the audio output for " + song + ": " + c.why;
    EXPECT_EQ(r.err.rfind(line, 0), 0u) << r.err;
    const std::string own = rendertest::OwnErr(r.err);
    EXPECT_EQ(std::count(own.begin(), own.end(), '\n'), 1) << r.err;
    EXPECT_EQ(own.size() > line.size() + 1, c.sdlReason) << own;
  }
}

TEST(PlayTool, StopsAfterTheBufferThatReachesTheSecondsGiven) {
  const std::string dir = tolvtest::ScratchDir("play");
  const std::string wav = dir + "/out.wav";
  const std::string song = tolvtest::CorpusDir() + "/mod/AnarchyMenu1.mod";
  struct Case {
    const char* pace;
    const char* seconds;
    size_t buffers;  // of 11040 frames
  } cases[] = {{"fast", "3", 12}, {"fast", "0.1", 1}, {"fast", "10", 40}, {"realtime", "1", 4}};
  for (const Case& c : cases) {
    const RunResult r = Play(
        std::string("TOLV_PLATFORM=headless TOLV_AUDIO_PACE=") + c.pace + " TOLV_AUDIO_OUT=" + Quote(wav),
        std::string("--seconds ") + c.seconds + " " + Quote(song));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Data(wav).size() / 4, c.buffers * 11040) << c.pace << " " << c.seconds << " s";
    EXPECT_NE(r.LastLine().find("frames=" + std::to_string(c.buffers * 11040) + " "), std::string::npos)
        << r.LastLine();
  }
}

namespace {

// One note and a pattern break on the next row: a first pass of two rows
// (10584 frames), shorter than one output buffer.
std::string OneNoteMod(const std::string& path) {
  modtest::TinyMod m;
  m.samples[0] = {2000, 0, 64, 0, 0, "one"};
  m.Set(0, 0, 0, modtest::Cell{ModPeriodTable[24], 1, 0, 0});
  m.Set(0, 1, 0, modtest::Cell{0, 0, 0xD, 0});
  return m.Write(path);
}

}  // namespace

// The disk driver writes what the device plays: every frame tolv-render
// renders for the same seconds (or the whole first pass) is in its file,
// the last ones too.
TEST(PlayTool, OnTheSdlDiskDriverTheDevicePlaysAllOfIt) {
  const std::string dir = tolvtest::ScratchDir("play");
  const std::string corpus = tolvtest::CorpusDir() + "/mod/AnarchyMenu1.mod";
  struct Case {
    std::string song, seconds;
  } cases[] = {{corpus, "1"}, {corpus, "3"}, {OneNoteMod(dir + "/one.mod"), ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.song + " " + c.seconds);
    const std::string raw = dir + "/disk.raw", ref = dir + "/render.wav";
    const std::string seconds = c.seconds.empty() ? "" : "--seconds " + c.seconds + " ";
    const RunResult render = RenderInRun("--force " + seconds + Quote(c.song) + " " + Quote(ref));
    ASSERT_EQ(render.status, 0) << render.err;
    const RunResult play = Play("TOLV_PLATFORM=sdl SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Quote(raw),
                                seconds + Quote(c.song));
    ASSERT_EQ(play.status, 0) << play.err;
    ASSERT_NE(play.LastLine().find(" underruns=0"), std::string::npos) << play.LastLine();

    const std::vector<int16_t> want = tolvtest::PcmSamples(Data(ref)),
                               all = tolvtest::PcmSamples(tolvtest::ReadBytes(raw));
    const size_t lead = tolvtest::FirstSoundFrame(want), sound = tolvtest::FirstSoundFrame(all);
    ASSERT_LT(lead, want.size() / 2);
    ASSERT_GE(sound, lead);
    const size_t start = 2 * (sound - lead);
    ASSERT_GE(all.size(), start + want.size())
        << "the device played " << (all.size() - start) / 2 << " of " << want.size() / 2 << " frames";
    EXPECT_TRUE(std::equal(want.begin(), want.end(), all.begin() + ptrdiff_t(start)));
  }
}
