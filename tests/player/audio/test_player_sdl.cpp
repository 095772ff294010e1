// The player on SDL's own drivers: the disk driver's raw file holds the
// song's bytes once the underrun spans are cut out, capture read from the
// driver's input file is mixed in, and the dummy driver takes open, pause
// and close loops.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "player/audio/PlayerFixture.h"
#include "player/audio/WaveIn.h"
#include "support/PcmSamples.h"

using playertest::DirectRender;

namespace {

using tolvtest::FirstSoundFrame;

std::vector<int16_t> Raw(const std::string& path) { return tolvtest::PcmSamples(tolvtest::ReadBytes(path)); }

void WaitWritten(CPlayer& p, int64_t frames, int seconds = 60) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (p.Output().GetPosition().written < frames && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Real SDL devices: the SDL backend in place of the fake, TOLV_PLATFORM not
// headless.
class PlayerSdl : public playertest::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    audio = &SdlAudioBackend();
    unsetenv("TOLV_PLATFORM");
  }
};

}  // namespace

TEST_F(PlayerSdl, DiskDriverFileHoldsTheSongBetweenItsUnderruns) {
  const std::string raw = dir + "/out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "11", 1);  // about twice real time
  CPlayer& p = Make();
  ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
  ASSERT_EQ(p.LastOpenOutcome(), OpenLoaded);
  const int64_t frames = 4 * 44100;
  WaitWritten(p, frames);
  ASSERT_GE(p.Output().GetPosition().written, frames);
  ASSERT_EQ(p.Stop(StopClose), 1);
  const WaveOutStats stats = p.Output().OutputStats();

  const std::vector<int16_t> ref = DirectRender(ini, songA, frames);
  const std::vector<int16_t> all = Raw(raw);
  // The stream begins where the song's first sound lies in both.
  const size_t lead = FirstSoundFrame(ref);
  ASSERT_LT(lead, size_t(frames));
  const size_t sound = FirstSoundFrame(all);
  ASSERT_GE(sound, lead);
  std::vector<int16_t> stream(all.begin() + ptrdiff_t(2 * (sound - lead)), all.end());
  ASSERT_GE(int64_t(stream.size() / 2), stats.deviceFrames);
  stream.resize(size_t(stats.deviceFrames) * 2);
  for (auto span = stats.spans.rbegin(); span != stats.spans.rend(); ++span) {
    ASSERT_LE(span->at + span->frames, int64_t(stream.size() / 2));
    for (int64_t i = 0; i < 2 * span->frames; ++i) EXPECT_EQ(stream[size_t(2 * span->at + i)], 0);
    stream.erase(stream.begin() + ptrdiff_t(2 * span->at),
                 stream.begin() + ptrdiff_t(2 * (span->at + span->frames)));
  }
  EXPECT_EQ(stats.underruns, int32_t(stats.spans.size()));
  ASSERT_GE(stream.size(), ref.size() / 2) << "underruns " << stats.underruns;
  const size_t n = std::min(stream.size(), ref.size());
  EXPECT_TRUE(std::equal(ref.begin(), ref.begin() + ptrdiff_t(n), stream.begin()));
}

TEST_F(PlayerSdl, DiskDriverCaptureIsMixedIn) {
  const std::string raw = dir + "/out.raw", input = dir + "/in.raw";
  std::vector<int16_t> level(2 * 44100 * 20, 1000);
  tolvtest::WriteBytes(input, std::string(reinterpret_cast<const char*>(level.data()), level.size() * 2));
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "11", 1);
  CPlayer& p = Make();
  p.ToggleLineIn();  // the line-in flag on (key L)
  ASSERT_EQ(p.Open(OpenRequest::NoNewFile()), 1);
  ASSERT_TRUE(p.WaveIn().IsOpen());
  WaitWritten(p, 6 * 44100);
  ASSERT_EQ(p.Stop(StopClose), 1);
  // The input at the mix's scale: a run of whole buffers at 2000.
  const std::vector<int16_t> out = Raw(raw);
  size_t run = 0, longest = 0;
  for (int16_t s : out) {
    run = s == 2000 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_GE(longest, size_t(2 * 11040));
}

TEST_F(PlayerSdl, DummyDriverTakesOpenPauseAndCloseLoops) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  CPlayer& p = Make();
  for (int loop = 0; loop < 5; ++loop) {
    SCOPED_TRACE(loop);
    ASSERT_EQ(p.Open(OpenRequest::File(loop % 2 ? songA : songB)), 1);
    ASSERT_EQ(p.LastOpenOutcome(), OpenLoaded);
    WaitWritten(p, 3 * 11040 + 1);
    EXPECT_EQ(p.Pause(), 1);
    EXPECT_EQ(p.Pause(), 1);
    EXPECT_TRUE(p.IsPlaying());
    EXPECT_EQ(p.Stop(StopClose), 1);
    EXPECT_FALSE(p.Output().IsOpen());
    EXPECT_GE(p.Output().OutputStats().framesWritten, 3 * 11040);
  }
}
