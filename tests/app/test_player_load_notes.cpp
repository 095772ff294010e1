// The player plays what of a song loads and says on standard error what
// did not, in the lines the tools print: each sample file an MML song names
// that does not load, and why a chart none of whose samples loads is
// silent.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "app/PlayerRun.h"
#include "support/PcmSamples.h"

namespace {

using apptest::RunFolder;
using apptest::WaveData;

// A mono 16-bit RIFF WAVE file of a short tone.
std::string ToneWave() { return tolvtest::MonoWaveFile(tolvtest::SineSamples(22050, 0.0627, 8000), 22050); }

TEST(PlayerLoadNotes, SamplesThatDoNotLoadAreNamedAndTheRestPlays) {
  RunFolder run;
  ASSERT_FALSE(run.dir.empty());
  run.Write("good.wav", ToneWave());
  ASSERT_EQ(mkfifo(run.Path("fifo.wav").c_str(), 0600), 0);
  run.Write("song.hvm", ".initialize .\n.load_wave 0 absent.wav\n.load_wave 1 good.wav\nA @0 c1 @1 c1 c1\n");
  run.Write("chart.bms", "#TITLE t\n#WAV01 absent.wav\n#WAV02 fifo.wav\n#00111:0102\n");
  const auto r = run.Run("drop " + run.Path("song.hvm") + "\nwait-idle\nwait-audio 3\ndrop " +
                         run.Path("chart.bms") + "\nwait-idle\nframes 2\nclose\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("tolv: " + run.Path("song.hvm") + ": sample " + run.Path("absent.wav") +
                       ": No such file or directory\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("tolv: " + run.Path("chart.bms") + ": sample " + run.Path("absent.wav") +
                       ": No such file or directory\ntolv: " + run.Path("chart.bms") + ": sample " +
                       run.Path("fifo.wav") + ": not a regular file\ntolv: " + run.Path("chart.bms") +
                       ": none of its samples loads\n"),
            std::string::npos)
      << r.err;
  // The song plays the sample that loaded.
  const std::string played = WaveData(run.Path("out.wav"));
  ASSERT_GE(played.size(), 3u * 44100 * 4);
  EXPECT_NE(played.find_first_not_of('\0'), std::string::npos) << "silence";
}

}  // namespace
