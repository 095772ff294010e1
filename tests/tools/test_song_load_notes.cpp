// What a song's load goes without, as the tools say it on standard error:
// every sample file an MML song or a BMS chart names that does not load (not
// there, a FIFO, a folder, a broken WAVE) is named with why; the tools fail
// when none of them loads, and otherwise render what loads exactly as
// without those files. A damaged MIDI track is named, and a MIDI song
// without notes is refused as such, not as one without patches.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "loading/MidiFixtures.h"
#include "support/PcmSamples.h"
#include "support/Scratch.h"
#include "support/TestPaths.h"
#include "tools/RenderToolRun.h"

namespace {

namespace fs = std::filesystem;
using rendertest::OwnErr;
using rendertest::Quote;
using rendertest::RunResult;

// A mono 16-bit RIFF WAVE file of a short tone.
std::string ToneWave() { return tolvtest::MonoWaveFile(tolvtest::SineSamples(4410, 0.0627, 8000), 22050); }

// tolv-render or tolv-play (headless) with the shipped settings, in dir.
RunResult RunTool(const std::string& program, const std::string& args, const std::string& dir) {
  const std::string ini = "--ini " + Quote(tolvtest::RunDir() + "/tolv.ini") + " ";
  return rendertest::Render(ini + args, dir, program == "tolv-play" ? "TOLV_PLATFORM=headless" : "", 60,
                            program);
}

// A sample file of each kind that does not load, beside the songs, and
// what the read of each says.
struct BadFile {
  const char* name;
  const char* why;
};
constexpr BadFile BadFiles[] = {{"absent.wav", "No such file or directory"},
                                {"fifo.wav", "not a regular file"},
                                {"folder.wav", "is a directory"},
                                {"broken.wav", "not a RIFF WAVE file this program reads, or a damaged one"}};

// The songs of one format: every bad file and a good one, only the bad
// ones, only the good one (the same program numbers), and bad ones in a
// text the loader refuses.
struct Format {
  const char* ext;
  std::string some, none, good, refused;
};

std::vector<Format> Formats() {
  // MML: program n plays the file of ".load_wave n".
  std::string mmlBad, bmsBad, bmsNotes;
  int n = 0;
  for (const BadFile& f : BadFiles) {
    mmlBad += ".load_wave " + std::to_string(n) + " " + f.name + "\n";
    bmsBad += "#WAV0" + std::to_string(n + 1) + " " + f.name + "\n";
    bmsNotes += "0" + std::to_string(++n);
  }
  const std::string mmlNotes = "A @0 c4 @1 c4 @2 c4 @3 c4 @4 c4 c4\n";
  return {
      {"hvm", ".initialize .\n" + mmlBad + ".load_wave 4 good.wav\n" + mmlNotes,
       ".initialize .\n" + mmlBad + mmlNotes, ".initialize .\n.load_wave 4 good.wav\n" + mmlNotes,
       mmlBad + mmlNotes},
      {"bms", "#TITLE t\n" + bmsBad + "#WAV05 good.wav\n#00111:" + bmsNotes + "0505\n",
       "#TITLE t\n" + bmsBad + "#00111:" + bmsNotes + "0505\n",
       "#TITLE t\n#WAV05 good.wav\n#00111:" + bmsNotes + "0505\n", ""},
  };
}

TEST(SongLoadNotes, SampleFilesThatDoNotLoadAreNamed) {
  const std::string dir = tolvtest::ScratchDir("notes");
  tolvtest::WriteBytes(dir + "/good.wav", ToneWave());
  tolvtest::WriteBytes(dir + "/broken.wav", "RIFF\x04\0\0\0WAVEjunk");
  ASSERT_EQ(mkfifo((dir + "/fifo.wav").c_str(), 0600), 0);
  fs::create_directories(dir + "/folder.wav");
  for (const Format& f : Formats()) {
    SCOPED_TRACE(f.ext);
    const std::string ext = std::string(".") + f.ext;
    for (const auto& [song, text] :
         {std::pair{"some", &f.some}, {"none", &f.none}, {"good", &f.good}, {"refused", &f.refused}})
      tolvtest::WriteBytes(dir + "/" + song + ext, *text);
    auto lines = [&](const std::string& tool, const std::string& song) {
      std::string want;
      for (const BadFile& b : BadFiles)
        want += tool + ": " + song + ext + ": sample " + dir + "/" + b.name + ": " + b.why + "\n";
      return want;
    };
    for (const char* tool : {"tolv-render", "tolv-play"}) {
      SCOPED_TRACE(tool);
      // None loads: each is named, and the song is refused; nothing is written.
      RunResult r = RunTool(
          tool, Quote(dir + "/none" + ext) + (tool == std::string("tolv-render") ? " none.wav" : ""), dir);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(OwnErr(r.err), lines(tool, dir + "/none") + tool + ": cannot load " + dir + "/none" + ext +
                                   ": none of its samples loads\n");
      EXPECT_FALSE(fs::exists(dir + "/none.wav"));
      // The good one loads: the others are named and the song plays.
      r = RunTool(tool, Quote(dir + "/some" + ext), dir);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(OwnErr(r.err).substr(0, OwnErr(r.err).find("audio: ")), lines(tool, dir + "/some"));
    }
    // What loads sounds as in a song that never named the others.
    ASSERT_EQ(RunTool("tolv-render", "--force some" + ext + " some-out.wav", dir).status, 0);
    const RunResult good = RunTool("tolv-render", "--force good" + ext + " good-out.wav", dir);
    ASSERT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(OwnErr(good.err), "");
    const std::string rendered = tolvtest::ReadBytes(dir + "/good-out.wav");
    EXPECT_GT(rendered.size(), 44u);
    EXPECT_EQ(tolvtest::ReadBytes(dir + "/some-out.wav"), rendered);
    // A text the loader refuses is refused for what it is, not for the
    // samples it named.
    if (!f.refused.empty()) {
      const RunResult r = RunTool("tolv-render", "refused" + ext, dir);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(OwnErr(r.err), "tolv-render: cannot load refused" + ext +
                                   ": not a file the MML Loader reads, or a damaged one\n");
    }
  }
}

// A track whose first event has a data byte before any status byte cannot
// be read: it is named, and the song plays its other tracks. A song with no
// note at all is refused for that.
TEST(SongLoadNotes, ADamagedMidiTrackIsNamed) {
  const std::string dir = tolvtest::ScratchDir("midi");
  const auto note = miditest::Smf::Track({{0, {0x90, 60, 100}}, {96, {0x80, 60, 0}}});
  const auto damaged = miditest::Smf::Track({{0, {60, 100}}, {96, {0x80, 60, 0}}});
  const auto tempo = miditest::Smf::Track({{0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20}}});
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> tracks;
    int status;
    std::string err;  // every line after "tolv-render: "
  } cases[] = {
      {"damaged",
       {damaged},
       1,
       "damaged.mid: track 1 begins with a data byte where a status byte must come: it is not read\n"
       "cannot load damaged.mid: the song has no notes\n"},
      {"second",
       {note, damaged},
       0,
       "second.mid: track 2 begins with a data byte where a status byte must come: it is not read\n"},
      {"tempo", {tempo}, 1, "cannot load tempo.mid: the song has no notes\n"},
      {"sound", {tempo, note}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    miditest::Smf smf;
    smf.format = 1;
    smf.tracks = c.tracks;
    miditest::WriteFile(dir + "/" + c.name + ".mid", smf.Bytes());
    // In the run directory, where timidity.cfg finds the patches.
    const RunResult r = rendertest::Render(Quote(dir + "/" + c.name + ".mid"), tolvtest::RunDir(), "", 60);
    EXPECT_EQ(r.status, c.status) << r.err;
    std::string want;
    for (size_t at = 0; at < c.err.size();) {
      const size_t nl = c.err.find('\n', at);
      const std::string line = c.err.substr(at, nl + 1 - at);
      want +=
          "tolv-render: " + (line.rfind("cannot load ", 0) == 0 ? "cannot load " + dir + "/" + line.substr(12)
                                                                : dir + "/" + line);
      at = nl + 1;
    }
    EXPECT_EQ(OwnErr(r.err), want);
  }
}

}  // namespace
