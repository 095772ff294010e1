// The player with the corpus songs. Frames rendered with timer mode 0 in
// fixed frame times are the bytes of a direct render in the same step
// sizes; and a second song, swapped in while the first plays, starts on a
// buffer boundary with exactly its own first frames.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/audio/HeadlessAudioSystem.h"
#include "player/audio/PlayerFixture.h"
#include "support/CorpusSongs.h"

using playertest::DirectRender;
using playertest::PlayerTest;

namespace {

// Each instantiation is named after its song by SongTestName.
std::string SongName(const testing::TestParamInfo<std::string>& info) {
  return tolvtest::SongTestName(info.param);
}

// The shipped settings and instrument set, in the run directory.
class PlayerCorpus : public PlayerTest, public testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // Entered after the base SetUp so the shipped settings and instrument set are found in the run
    // directory. TearDown destroys the player before leaving it.
    inRun = std::make_unique<tolvtest::InDirectory>(tolvtest::RunDir());
  }
  void TearDown() override {
    PlayerTest::TearDown();
    inRun.reset();
  }
  CPlayer& MakeFromRun(const std::string& tolvLines) {
    ini = dir + "/tolv.ini";
    tolvtest::WriteBytes(ini, tolvtest::ShippedSettingsWith(tolvLines));
    CSettings settings;
    settings.SetPath(ini.c_str());
    // Unlike PlayerTest::Make, no reader table is passed.
    player = std::make_unique<CPlayer>(tolvtest::BackendsWith(*audio));
    player->ReadSettings(settings);
    return *player;
  }
  std::unique_ptr<tolvtest::InDirectory> inRun;
};

}  // namespace

TEST_P(PlayerCorpus, FramesInFixedTimesEqualADirectRenderInTheSameSteps) {
  CPlayer& p = MakeFromRun("timer=0\n");
  ASSERT_EQ(p.Open(OpenRequest::File(GetParam())), 1);
  ASSERT_EQ(p.LastOpenOutcome(), OpenLoaded);
  // Frames of 40 ms; the device returns a buffer once the next one is
  // full, so the output callback never renders.
  std::vector<int> steps = {11040, 11040};
  while (fake.Writes().size() < 40) {
    const int fill = p.Output().GetSnapshot().fillIndex;
    ASSERT_EQ(p.FrameRender(40), 1);
    const COutputRing::Snapshot after = p.Output().GetSnapshot();
    // An unchanged fill index whose buffer is still free means no buffer went to the device.
    // Otherwise one did, and completing a buffer returns it, so the output callback never has to
    // render.
    if (after.fillIndex == fill && after.bufferState[size_t(fill)] == BufferFree) {
      steps.push_back(after.stepFrames);
    } else {
      steps.push_back(after.stepFrames);
      ASSERT_EQ(fake.CompleteOut(1), 1);
    }
  }
  const std::vector<int16_t> written = Written();
  // Rendered directly in the recorded steps and cut to the number of frames the device received.
  const std::vector<int16_t> ref = DirectRender(ini, GetParam(), int64_t(written.size() / 2), steps);
  ASSERT_EQ(written.size(), ref.size());
  // Compared in 11040-frame blocks so a failure names the first frame of the differing block.
  for (size_t at = 0; at < ref.size(); at += 2 * 11040)
    ASSERT_TRUE(std::equal(ref.begin() + ptrdiff_t(at),
                           ref.begin() + ptrdiff_t(std::min(ref.size(), at + 2 * 11040)),
                           written.begin() + ptrdiff_t(at)))
        << "first difference in the frames from " << at / 2;
}

// One instantiation per corpus song.
INSTANTIATE_TEST_SUITE_P(Corpus, PlayerCorpus, testing::ValuesIn(tolvtest::CorpusSongs()), SongName);

TEST_F(PlayerTest, ASecondSongStartsOnABufferBoundaryWithItsOwnFrames) {
  tolvtest::InDirectory inRun(tolvtest::RunDir());
  const std::string wav = dir + "/two.wav";
  // The headless backend writes everything it plays to this WAV file.
  HeadlessAudioSystem headless({wav, false, ""});
  const std::string first = tolvtest::CorpusDir() + "/mod/AnarchyMenu1.mod";
  const std::string second = tolvtest::CorpusDir() + "/xm/intro.xm";
  ini = tolvtest::RunDir() + "/tolv.ini";
  CSettings settings;
  settings.SetPath(ini.c_str());
  player = std::make_unique<CPlayer>(tolvtest::BackendsWith(headless));
  player->ReadSettings(settings);
  auto waitWritten = [&](int64_t frames) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (player->Output().GetPosition().written < frames && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  ASSERT_EQ(player->Open(OpenRequest::File(first)), 1);
  waitWritten(5 * 11040);
  ASSERT_EQ(player->Open(OpenRequest::File(second)), 1);
  // Frames written when the second song was opened; the wait then runs 12 more buffers past it.
  const int64_t swapped = player->Output().GetPosition().written;
  waitWritten(swapped + 12 * 11040);
  ASSERT_EQ(player->Stop(StopClose), 1);
  // Stopping and destroying the player finishes the WAV file before it is read.
  player.reset();

  const std::string bytes = tolvtest::ReadBytes(wav);
  // Skips the 44-byte WAV header and reads the rest as 16-bit samples.
  std::vector<int16_t> out((bytes.size() - 44) / 2);
  std::memcpy(out.data(), bytes.data() + 44, out.size() * 2);
  const std::vector<int16_t> ref = DirectRender(ini, second, 8 * 11040);
  const std::vector<int16_t> head = DirectRender(ini, first, 5 * 11040);
  ASSERT_TRUE(std::equal(head.begin(), head.end(), out.begin())) << "the first song from its start";
  bool found = false;
  // Looks at each buffer boundary from the fifth on for the second song's first eight buffers,
  // matched exactly.
  for (size_t k = 5; !found && (k + 8) * 11040 * 2 <= out.size(); ++k)
    found = std::equal(ref.begin(), ref.end(), out.begin() + ptrdiff_t(k * 11040 * 2));
  EXPECT_TRUE(found);
}
