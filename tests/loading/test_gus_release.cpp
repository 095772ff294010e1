// GUS-patch notes end as the patch hardware ends them: a key off before the
// envelope's hold releases from the level reached (a short bass note does
// not run its whole decay first), and a note held past its hold releases
// through the patch's release stages as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "LoaderInfo.h"
#include "base/FileBytes.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "loading/midi/GusPatch.h"
#include "loading/midi/MidReader.h"
#include "support/SignalMeasure.h"
#include "support/TestPaths.h"
#include "tests/loading/MidiFixtures.h"

namespace {

using miditest::Smf;

constexpr int kWindow = 441;  // 10 ms

// One note of `hold` MIDI ticks (200 a second) on the program, then silence.
std::vector<uint8_t> OneNote(int program, uint32_t hold) {
  Smf smf;
  smf.division = 100;  // 120 beats a minute
  smf.tracks.push_back(Smf::Track(
      {{0, {0xC0, uint8_t(program)}}, {0, {0x90, 40, 100}}, {hold, {0x80, 40, 0}}, {2000, {0x90, 1, 0}}}));
  return smf.Bytes();
}

std::vector<double> WindowLevels(const std::vector<int32_t>& mix) {
  std::vector<double> levels;
  for (size_t at = 0; at + kWindow <= mix.size() / 2; at += kWindow)
    levels.push_back(tolvtest::Rms(mix, at, kWindow));
  return levels;
}

TEST(GusRelease, ShortBassNoteFallsSixtyDecibelsWithinThePatchsRelease) {
  const std::string patch = "/usr/share/midi/freepats/Tone_000/032_Acoustic_Bass.pat";
  if (!std::filesystem::exists("/etc/timidity/freepats.cfg") || !std::filesystem::exists(patch))
    GTEST_SKIP() << "freepats is not installed";
  // The patch's first release stage: from the level reached down at the
  // ramp speed of its rate byte 3 (v / 8192 levels per frame).
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(patch.c_str(), bytes));
  ASSERT_GT(bytes.size(), size_t(239 + 96));
  const int peakOffset = bytes[239 + 43], rate3 = bytes[239 + 37 + 3];
  const double releaseFrames = peakOffset * 8192.0 / GusRateValue(rate3);
  const double tick = 2767;  // frames per envelope tick of MIDI songs
  ASSERT_LT(releaseFrames, 2.0 * CSong::OutputRate) << "a patch with a short release stage";

  CSong song;
  const std::vector<uint8_t> smf = OneNote(32, 60);  // 0.3 s
  const std::string config = tolvtest::SourceDir() + "/dist/run";
  ASSERT_EQ(LoadMidMemory(&song, smf.data(), smf.size(), LoadFlagAll, config.c_str()), 0);
  const std::vector<double> levels = WindowLevels(tolvtest::RenderMix(song, 4 * CSong::OutputRate));
  const size_t noteOff = size_t(0.3 * CSong::OutputRate / kWindow);
  const double peak = *std::max_element(levels.begin(), levels.begin() + noteOff);
  ASSERT_GT(peak, 0);
  size_t quiet = noteOff;
  while (quiet < levels.size() && levels[quiet] > peak * 1e-3) ++quiet;
  const double after = double(quiet - noteOff) * kWindow;
  EXPECT_LE(after, releaseFrames + 2 * tick + 2 * kWindow)
      << "silent " << after / CSong::OutputRate << " s after the note-off";
  for (size_t w = quiet; w < levels.size(); ++w) ASSERT_LE(levels[w], peak * 1e-3) << "window " << w;
}

// A patch of the test's own: a looping square whose decay reaches its hold
// within a few milliseconds, and release stages of about 50 ms.
class GusHeldNote : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = miditest::ScratchDir();
    miditest::GusWave w;
    w.modes = 1 | 4 | 32 | 64;  // 16-bit, loop, sustain, envelope
    w.data.clear();
    for (int i = 0; i < 200; ++i) miditest::Le(w.data, uint32_t(uint16_t((i / 10) % 2 ? 9000 : -9000)), 2);
    w.loopStart = 0;
    w.loopEnd = int32_t(w.data.size());
    const uint8_t rates[6] = {63, 63, 63, 0x50, 0x48, 0x60};
    const uint8_t offsets[6] = {250, 240, 200, 120, 40, 10};
    std::copy(rates, rates + 6, w.rates);
    std::copy(offsets, offsets + 6, w.offsets);
    miditest::WriteFile(dir + "/held.pat", miditest::GusPatch({w}));
    miditest::WriteText(dir + "/timidity.cfg", "dir " + dir + "\n0 held\n");
  }
  // The note's mix, with every sample's release mode forced when asked.
  std::vector<int32_t> Render(uint32_t hold, bool asBefore) {
    CSong song;
    const std::vector<uint8_t> smf = OneNote(0, hold);
    EXPECT_EQ(LoadMidMemory(&song, smf.data(), smf.size(), LoadFlagAll, dir.c_str()), 0);
    int fromLevel = 0;
    for (int i = 0; i < song.sampleCount; ++i) {
      CSample* s = song.GetSample(i);
      if (!s || !s->ready) continue;
      fromLevel += s->releaseMode == SampleReleaseFromLevel;
      if (asBefore) s->releaseMode = SampleReleaseAfterEnvelope;
    }
    EXPECT_EQ(fromLevel, 1);
    return tolvtest::RenderMix(song, CSong::OutputRate);
  }
  std::string dir;
};

TEST_F(GusHeldNote, PastItsHoldItReleasesThroughTheStagesAsBefore) {
  const std::vector<int32_t> now = Render(100, false), before = Render(100, true);  // 0.5 s
  ASSERT_EQ(now.size(), before.size());
  EXPECT_TRUE(now == before);
  EXPECT_GT(tolvtest::Rms(now, 0, 22050), 0);
}

TEST_F(GusHeldNote, BeforeItsHoldItReleasesFromTheLevelReached) {
  // A key off after 5 ms, during the decay: the level falls from there.
  const std::vector<int32_t> now = Render(1, false), before = Render(1, true);
  EXPECT_FALSE(now == before);
  const std::vector<double> levels = WindowLevels(now);
  EXPECT_EQ(levels[60], 0) << "ended within 0.6 s";
}

}  // namespace
