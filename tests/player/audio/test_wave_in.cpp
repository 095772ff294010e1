// Capture into the two-second ring on the recording backend, the capture
// mixed into the output, and CD audio.
#include <gtest/gtest.h>

#include <cstring>

#include "player/audio/CdTrack.h"
#include "player/audio/PlayerFixture.h"
#include "player/audio/WaveIn.h"
#include "support/platform/FakeCdAudio.h"

using playertest::PlayerTest;

namespace {
// Fills each block with its own number in every byte.
struct Numbered {
  // Starts at 1, so the first completed block is filled with 1 and each later fill with the next
  // number.
  int next = 1;
  // The lambda captures this, so the Numbered object must outlive the fake's use of the filler.
  std::function<void(uint8_t*, size_t)> Fill() {
    return [this](uint8_t* data, size_t bytes) { std::memset(data, next++, bytes); };
  }
};

// The CWaveIn is built on the fake backend and destroyed in TearDown, before the fixture's own
// members go.
class WaveInTest : public ::testing::Test {
 protected:
  void TearDown() override { in.reset(); }
  FakeAudioSystem fake;
  WaveFormat format;
  std::unique_ptr<CWaveIn> in = std::make_unique<CWaveIn>(fake);
};
}  // namespace

// Before Open, Start and Stop return 0 and Read returns null.
TEST_F(WaveInTest, OpensOnceWithBlocksOfTheBufferLength) {
  EXPECT_EQ(in->Start(), 0) << "not open";
  EXPECT_EQ(in->Stop(), 0);
  int got = 0;
  EXPECT_EQ(in->Read(4, &got), nullptr);
  // A buffer length of 100 gives blocks of 4416 frames.
  ASSERT_EQ(in->Open(3, &format, 100), 1);
  EXPECT_EQ(in->BlockFrames(), 4416);
  // A second Open is refused without calling the backend and leaves the block size as it was.
  EXPECT_EQ(in->Open(4, &format, 250), 0) << "already open";
  EXPECT_EQ(fake.Calls(), std::vector<std::string>{"in.open 3"});
  EXPECT_EQ(in->BlockFrames(), 4416);
  // Makes the next capture open fail, so the other CWaveIn's Open returns 0 and it stays closed.
  fake.FailInOpens(1);
  CWaveIn other(fake);
  EXPECT_EQ(other.Open(0, &format, 250), 0);
  EXPECT_FALSE(other.IsOpen());
}

// A block is 4416 frames of four bytes, 17664 bytes. Read returns data only when more bytes than
// asked are waiting.
TEST_F(WaveInTest, RingReadsWaitForMoreThanAskedAndStopAtTheRingsEnd) {
  ASSERT_EQ(in->Open(0, &format, 100), 1);
  ASSERT_EQ(in->Start(), 1);
  EXPECT_EQ(fake.Calls(),
            (std::vector<std::string>{"in.open 0", "in.reset", "in.add 0", "in.add 1", "in.start"}));
  Numbered blocks;
  const int block = 4416 * 4;
  ASSERT_EQ(fake.CompleteIn(1, blocks.Fill()), 1);
  EXPECT_EQ(fake.QueuedIn(), 2u) << "each block queues the next buffer";
  int got = 0;
  EXPECT_EQ(in->Read(block, &got), nullptr) << "exactly as many bytes as asked are waiting";
  const uint8_t* p = in->Read(block - 1, &got);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(got, block - 1);
  EXPECT_EQ(p[0], 1);

  // 20 blocks pass the ring's end (352800 bytes): the writer wraps.
  ASSERT_EQ(fake.CompleteIn(18, blocks.Fill()), 18);
  // With 19 blocks written (335616 bytes) and 17663 already read, this read moves the read
  // position to 335000.
  ASSERT_NE(in->Read(335000 - (block - 1), &got), nullptr);
  EXPECT_EQ(in->ReadPos(), 335000);
  ASSERT_EQ(fake.CompleteIn(1, blocks.Fill()), 1);
  // 20 × 17664 − 352800 leaves the write position 480 bytes past the ring's start.
  EXPECT_EQ(in->WritePos(), 20 * block - CWaveIn::RingBytes);
  // Asking for 20000 bytes yields only the 17800 left before the ring's end, and the read position
  // wraps to 0.
  p = in->Read(20000, &got);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(got, CWaveIn::RingBytes - 335000) << "up to the ring's end";
  // Byte 335000 lies in block 19 (bytes 317952 to 335615); the ring's last byte belongs to block
  // 20.
  EXPECT_EQ(p[0], 19);
  EXPECT_EQ(p[got - 1], 20);
  EXPECT_EQ(in->ReadPos(), 0);
  p = in->Read(100, &got);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(got, 100);
  EXPECT_EQ(p[0], 20) << "the block's rest, at the ring's start";
}

// Start while recording returns 1 without queueing again; Stop and Start reset both ring
// positions.
TEST_F(WaveInTest, StartingAgainQueuesTwoBuffersAndResetsTheRing) {
  ASSERT_EQ(in->Open(0, &format, 100), 1);
  ASSERT_EQ(in->Start(), 1);
  Numbered blocks;
  fake.CompleteIn(2, blocks.Fill());
  EXPECT_GT(in->WritePos(), 0);
  EXPECT_EQ(in->Start(), 1) << "already recording";
  ASSERT_EQ(in->Stop(), 1);
  EXPECT_FALSE(in->IsRecording());
  ASSERT_EQ(in->Start(), 1);
  // The buffers the reset hands back are not queued again.
  EXPECT_EQ(fake.QueuedIn(), 2u);
  EXPECT_EQ(in->WritePos(), 0);
  EXPECT_EQ(in->ReadPos(), 0);
}

// Close stops and resets before closing, and leaves Read returning null.
TEST_F(WaveInTest, CloseTakesEveryBufferBackBeforeFreeingThem) {
  ASSERT_EQ(in->Open(0, &format, 100), 1);
  ASSERT_EQ(in->Start(), 1);
  fake.ClearLog();
  in->Close();
  EXPECT_EQ(fake.Calls(), (std::vector<std::string>{"in.stop", "in.reset", "in.close"}));
  // The two buffers came back during the reset and were appended.
  EXPECT_FALSE(in->IsOpen());
  int got = 0;
  EXPECT_EQ(in->Read(4, &got), nullptr);
  in->Close();  // no effect
  EXPECT_EQ(fake.Count("in.close"), 1);
}

// With timer 1, opening with no new file opens the output and the capture device; recording starts
// only once line-in is on.
TEST_F(PlayerTest, LineInIsMixedIntoTheOutput) {
  CPlayer& p = Make("timer=1\n");
  ASSERT_EQ(p.Open(OpenRequest::NoNewFile()), 1);
  ASSERT_TRUE(fake.InOpen());
  p.ToggleLineIn();                   // the line-in flag on (key L)
  ASSERT_EQ(fake.CompleteOut(1), 1);  // this step starts recording
  EXPECT_TRUE(fake.InStarted());
  // Fills every captured sample with 1000; after mixing, each output sample reads 2000.
  ASSERT_EQ(fake.CompleteIn(2,
                            [](uint8_t* data, size_t bytes) {
                              for (size_t i = 0; i + 1 < bytes; i += 2) {
                                const int16_t s = 1000;
                                std::memcpy(data + i, &s, 2);
                              }
                            }),
            2);
  ASSERT_EQ(fake.CompleteOut(1), 1);
  const auto writes = fake.Writes();
  ASSERT_EQ(writes.size(), 4u);
  std::vector<int16_t> last(writes.back().bytes.size() / 2);
  std::memcpy(last.data(), writes.back().bytes.data(), writes.back().bytes.size());
  // Each captured sample is added at the mix's scale.
  EXPECT_TRUE(std::all_of(last.begin(), last.end(), [](int16_t s) { return s == 2000; })) << last[0];

  // The flag off stops recording at the next step; the commands close and
  // reopen the device.
  p.ToggleLineIn();  // and off
  ASSERT_EQ(fake.CompleteOut(1), 1);
  EXPECT_FALSE(fake.InStarted());
  // Each Post returns 1. The commands run only in ProcessCommands, under the output lock: capture
  // is closed and then reopened on device 0.
  ASSERT_EQ(p.GetCommandQueue()->Post(CmdCapture, 0, 0), 1);
  ASSERT_EQ(p.GetCommandQueue()->Post(CmdCapture, 1, 0), 1);
  fake.ClearLog();
  ASSERT_EQ(p.TryLockOutput(), 1);
  p.ProcessCommands();
  p.UnlockOutput();
  EXPECT_EQ(fake.Calls(), (std::vector<std::string>{"in.stop", "in.reset", "in.close", "in.open 0"}));
  EXPECT_TRUE(fake.InOpen());
}

// With nothing playing, StartCapture opens the output as well; StopCapture closes only the capture
// device.
TEST_F(PlayerTest, CaptureCommandRunsTheOutputWhenNothingPlays) {
  CPlayer& p = Make("timer=1\n");
  p.StartCapture();
  EXPECT_TRUE(p.Output().IsOpen());
  EXPECT_TRUE(fake.InOpen());
  p.StopCapture();
  EXPECT_FALSE(fake.InOpen());
  EXPECT_TRUE(p.Output().IsOpen());
}

// Each step that fails returns CdAudioNotReady. A failed open logs no close, and a failure at any
// later step logs a close. No device stays open in any case.
TEST(CdAudio, WithoutADriveTheErrorComesBackAndNothingStaysOpen) {
  EXPECT_EQ(PlayCdTrack(NullCdAudio(), 0, 1), CdAudioNoDrive);
  struct Case {
    FakeCdAudio::Step failAt;
    int32_t result;
    std::vector<std::string> calls;
  } cases[] = {
      {FakeCdAudio::None, 0, {"open cdaudio", "set 10", "play 1 2", "close"}},
      {FakeCdAudio::AtOpen, CdAudioNotReady, {"open cdaudio"}},
      {FakeCdAudio::AtSetTimeFormat, CdAudioNotReady, {"open cdaudio", "set 10", "close"}},
      {FakeCdAudio::AtPlay, CdAudioNotReady, {"open cdaudio", "set 10", "play 1 2", "close"}},
  };
  for (const Case& c : cases) {
    FakeCdAudio cd;
    cd.failAt = c.failAt;
    EXPECT_EQ(PlayCdTrack(cd, 77, 1), c.result);
    EXPECT_EQ(cd.calls, c.calls);
    EXPECT_EQ(cd.openDevices, 0);
  }
  FakeCdAudio cd;
  // Track 0x1FF is cut to its low byte, 255, and the track after it wraps to 0; the first
  // argument, 77, is kept as the notify value.
  EXPECT_EQ(PlayCdTrack(cd, 77, 0x1FF), 0);
  EXPECT_EQ(cd.calls[2], "play 255 0") << "the track byte wraps";
  EXPECT_EQ(cd.lastNotify, 77);
}
