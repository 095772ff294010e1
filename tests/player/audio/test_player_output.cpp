// The player's output ring on the recording backend: the ring's sizes and
// lead buffers, what each cadence renders, pause, the stop modes, the
// scope read-back, the output lock, and the threads of an open that cannot
// be started.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/thread/Thread.h"
#include "player/audio/PlayerFixture.h"
#include "support/WaitUntil.h"

using playertest::DirectRender;
using playertest::PlayerTest;

namespace {
std::vector<int16_t> Slice(const std::vector<int16_t>& v, size_t fromFrame, size_t frames) {
  return std::vector<int16_t>(v.begin() + ptrdiff_t(fromFrame * 2),
                              v.begin() + ptrdiff_t((fromFrame + frames) * 2));
}
bool Silent(const std::vector<int16_t>& v) {
  return std::all_of(v.begin(), v.end(), [](int16_t s) { return s == 0; });
}

}  // namespace

TEST_F(PlayerTest, RingSizesAndLeadBuffers) {
  struct Case {
    const char* settings;
    int buffers, frames, fillIndex;
    std::vector<intptr_t> lead;
    int device = 0;  // the output and capture device opened
  } cases[] = {
      {"", 3, 11040, 0, {1, 2}},
      {"mixbufnum=1\n", 3, 11040, 0, {1, 2}},
      {"mixbufnum=3\nleadbufnum=5\n", 3, 11040, 0, {1, 2}},
      {"mixbufnum=3\nleadbufnum=3\n", 3, 11040, 0, {1, 2}},
      {"mixbufnum=5\nleadbufnum=2\n", 5, 11040, 4, {1, 2, 3}},
      {"mixbufnum=12\n", 8, 11040, 0, {1, 2, 3, 4, 5, 6, 7}},
      {"mixbufsize=100\n", 3, 4416, 0, {1, 2}},
      {"mixbufsize=1\n", 3, 48, 0, {1, 2}},
      {"wavedevID=2\n", 3, 11040, 0, {1, 2}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    fake.ClearLog();
    CPlayer& p = Make(std::string("timer=1\n") + c.settings);
    ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
    EXPECT_EQ(p.LastOpenOutcome(), OpenLoaded);
    EXPECT_EQ(p.Output().GetSnapshot().bufferCount, c.buffers);
    EXPECT_EQ(p.Output().GetSnapshot().bufferFrames, c.frames);
    EXPECT_EQ(p.Output().GetSnapshot().fillIndex, c.fillIndex);
    EXPECT_EQ(p.Output().GetSnapshot().fillPos, 0);
    EXPECT_EQ(WrittenBuffers(), c.lead);
    const std::string device = std::to_string(c.device);
    std::vector<std::string> expected = {"out.open " + device, "in.open " + device, "out.pause"};
    for (intptr_t u : c.lead) expected.push_back("out.write " + std::to_string(u));
    expected.push_back("out.restart");
    EXPECT_EQ(fake.Calls(), expected);
    for (const auto& w : fake.Writes()) EXPECT_EQ(w.bytes.size(), size_t(c.frames) * 4);
    const WaveFormat f = fake.LastFormat();
    EXPECT_EQ(f.formatTag, 1);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.samplesPerSec, 44100u);
    EXPECT_EQ(f.avgBytesPerSec, 176400u);
    EXPECT_EQ(f.blockAlign, 4);
    EXPECT_EQ(f.bitsPerSample, 16);
    player.reset();
  }
}

TEST_F(PlayerTest, TimerOneRendersEachReturnedBufferWhole) {
  CPlayer& p = Make("timer=1\n");
  ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
  EXPECT_FALSE(p.Output().GetSnapshot().renderThreadRunning);
  EXPECT_EQ(fake.CompleteOut(6), 6);
  EXPECT_EQ(WrittenBuffers(), (std::vector<intptr_t>{1, 2, 0, 1, 2, 0, 1, 2}));
  const std::vector<int16_t> written = Written();
  EXPECT_EQ(written, DirectRender(ini, songA, int64_t(written.size() / 2)));
  EXPECT_EQ(p.Output().GetSnapshot().stepFrames, 11040);
}

// The buffer in which a looping song's first pass ends holds the song's
// sound to its end: the frames after the pass end are the loop's, clipped as
// all others are, not the 32-bit mix they were rendered from.
TEST_F(PlayerTest, TheBufferInWhichThePassEndsIsClippedWhole) {
  CPlayer& p = Make("timer=1\n");
  ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
  size_t passEnds = 0;  // the buffer written when the pass had ended
  while (passEnds == 0 || fake.Writes().size() < passEnds + 2) {
    ASSERT_EQ(fake.CompleteOut(1), 1);
    ASSERT_LT(fake.Writes().size(), 200u) << "the pass never ends";
    if (passEnds == 0 && p.CurrentPlayState() != 1) passEnds = fake.Writes().size();
  }
  EXPECT_GT(p.CurrentPlayState(), 1) << "the song loops";
  const std::vector<int16_t> written = Written();
  const std::vector<int16_t> ref = DirectRender(ini, songA, int64_t(written.size() / 2));
  ASSERT_EQ(written.size(), ref.size());
  const size_t from = (passEnds - 1) * 11040 * 2;
  EXPECT_TRUE(std::equal(ref.begin() + ptrdiff_t(from), ref.end(), written.begin() + ptrdiff_t(from)))
      << "the buffers from the one in which the pass ends differ";
  EXPECT_TRUE(std::equal(ref.begin(), ref.begin() + ptrdiff_t(from), written.begin()));
}

TEST_F(PlayerTest, TimerZeroFramesRenderTheirMillisecondsUpToTheBufferEnd) {
  CPlayer& p = Make("timer=0\n");
  ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
  EXPECT_FALSE(p.Output().GetSnapshot().renderThreadRunning);
  // 40 ms at rendcnt 900: 1960 frames, rounded up to 1968; the sixth step
  // takes the buffer's last 1200.
  std::vector<int> steps = {11040, 11040};
  for (int buffer = 0; buffer < 4; ++buffer) {
    for (int i = 0; i < 6; ++i) {
      ASSERT_EQ(p.FrameRender(40), 1);
      steps.push_back(p.Output().GetSnapshot().stepFrames);
    }
    const int filled = (buffer + 3) % 3;
    EXPECT_EQ(p.Output().GetSnapshot().bufferState[size_t(filled)], BufferRendered);
    // The next buffer is still queued: a frame renders nothing.
    EXPECT_EQ(p.FrameRender(40), 1);
    EXPECT_EQ(p.Output().GetSnapshot().fillPos, 0);
    EXPECT_EQ(p.Output().GetSnapshot().fillIndex, (filled + 1) % 3);
    ASSERT_EQ(fake.CompleteOut(1), 1);
  }
  EXPECT_EQ(std::vector<int>(steps.begin() + 2, steps.begin() + 8),
            (std::vector<int>{1968, 1968, 1968, 1968, 1968, 1200}));
  EXPECT_EQ(WrittenBuffers(), (std::vector<intptr_t>{1, 2, 0, 1, 2, 0}));
  const std::vector<int16_t> written = Written();
  EXPECT_EQ(written, DirectRender(ini, songA, int64_t(written.size() / 2), steps));
}

// rendcnt divides the output rate for a frame's step: 40 ms at 1200 are
// 1470 frames, rounded up to 1472. A value that is not a positive number
// keeps the default 900 (1968 frames).
TEST_F(PlayerTest, RendcntSetsTheFrameStep) {
  struct Case {
    const char* line;
    int32_t step;
  };
  const Case cases[] = {
      {"rendcnt=1200\n", 1472}, {"rendcnt=450\n", 3920}, {"rendcnt=0\n", 1968},
      {"rendcnt=-5\n", 1968},   {"rendcnt=x\n", 1968},
  };
  for (const Case& c : cases) {
    CPlayer& p = Make(std::string("timer=0\n") + c.line);
    ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1) << c.line;
    ASSERT_EQ(p.FrameRender(40), 1) << c.line;
    EXPECT_EQ(p.Output().GetSnapshot().stepFrames, c.step) << c.line;
    EXPECT_EQ(p.Output().GetSnapshot().fillPos, c.step) << c.line;
  }
}

TEST_F(PlayerTest, PauseLeavesTheBufferBeingFilledSilentToItsEnd) {
  CPlayer& p = Make("timer=0\n");
  ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
  ASSERT_EQ(p.FrameRender(40), 1);
  ASSERT_EQ(p.FrameRender(40), 1);
  ASSERT_EQ(p.Pause(), 1);
  EXPECT_FALSE(p.IsPlaying());
  EXPECT_TRUE(fake.OutPaused());
  EXPECT_EQ(p.GetPlayingBlock(), nullptr);
  EXPECT_EQ(fake.CompleteOut(1), 0) << "a paused device returns nothing";
  for (int i = 0; i < 8; ++i) p.FrameRender(40);
  EXPECT_EQ(p.Output().GetSnapshot().bufferState[0], BufferRendered);
  ASSERT_EQ(p.Pause(), 1);  // resume
  EXPECT_TRUE(p.IsPlaying());
  ASSERT_EQ(fake.CompleteOut(1), 1);
  for (int i = 0; i < 6; ++i) p.FrameRender(40);
  ASSERT_EQ(fake.CompleteOut(1), 1);
  ASSERT_EQ(WrittenBuffers(), (std::vector<intptr_t>{1, 2, 0, 1}));

  // The queued sound, then the buffer from before the pause with its
  // silent rest, then the song where it stopped.
  const std::vector<int16_t> w = Written();
  const std::vector<int16_t> song = DirectRender(ini, songA, 22080 + 3936 + 11040);
  EXPECT_EQ(Slice(w, 0, 22080 + 3936), Slice(song, 0, 22080 + 3936));
  EXPECT_TRUE(Silent(Slice(w, 22080 + 3936, 11040 - 3936)));
  EXPECT_EQ(Slice(w, 33120, 11040), Slice(song, 22080 + 3936, 11040));
  EXPECT_EQ(p.Stop(StopClose), 1);
  EXPECT_EQ(p.Pause(), 0);
}

TEST_F(PlayerTest, StopModes) {
  CPlayer& p = Make("timer=1\n");
  EXPECT_EQ(p.Stop(StopHalt), 0) << "a closed output: nothing done";
  EXPECT_EQ(p.Stop(StopClose), 0);
  ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
  CSong* song = p.GetCurrentSong();

  EXPECT_EQ(p.Stop(StopFade), 1);
  EXPECT_EQ(song->fadeOn, 1);
  EXPECT_EQ(song->fadeStep, 882);
  EXPECT_TRUE(p.IsPlaying());

  EXPECT_EQ(p.Stop(StopHalt), 1);
  EXPECT_FALSE(p.IsPlaying());
  ASSERT_EQ(fake.CompleteOut(1), 1);
  EXPECT_TRUE(Silent(Slice(Written(), 22080, 11040))) << "a halted song renders silence";

  ASSERT_EQ(p.Restart(), 1);
  EXPECT_TRUE(p.IsPlaying());
  EXPECT_EQ(song->fadeOn, 0);
  EXPECT_EQ(song->Conductor().expression, 255);
  ASSERT_EQ(fake.CompleteOut(1), 1);
  EXPECT_EQ(Slice(Written(), 33120, 11040), DirectRender(ini, songA, 11040)) << "the song from its start";

  EXPECT_EQ(p.Stop(StopSong), 1);
  EXPECT_FALSE(p.IsPlaying());
  EXPECT_EQ(song->Conductor().stream, nullptr);

  // Any other mode resets the channels and closes capture, output open.
  EXPECT_EQ(p.Stop(5), 1);
  EXPECT_TRUE(p.Output().IsOpen());
  EXPECT_FALSE(fake.InOpen());
  EXPECT_EQ(fake.Count("out.close"), 0);
}

TEST_F(PlayerTest, StopCloseTearsDownInOrderAndIgnoresTheBuffersItGetsBack) {
  CPlayer& p = Make("timer=2\n");
  ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
  EXPECT_TRUE(p.Output().GetSnapshot().renderThreadRunning);
  // The device hands its two buffers back while the output closes: the
  // callback neither renders nor writes, and no render step runs.
  int fillDuringClose = -1;
  fake.OnOutReset([&] {
    p.FrameRender(40);
    fillDuringClose = p.Output().GetSnapshot().fillPos;
  });
  const int fillBefore = p.Output().GetSnapshot().fillPos;
  fake.ClearLog();
  ASSERT_EQ(p.Stop(StopClose), 1);
  EXPECT_EQ(fillDuringClose, fillBefore);
  EXPECT_EQ(fake.Calls(), (std::vector<std::string>{"out.pause", "out.reset", "out.close", "in.stop",
                                                    "in.reset", "in.close"}));
  EXPECT_FALSE(p.Output().IsOpen());
  EXPECT_FALSE(p.IsPlaying());
  EXPECT_FALSE(p.Output().GetSnapshot().renderThreadRunning);
  EXPECT_EQ(p.GetPlayingBlock(), nullptr);
  int16_t scope[16] = {};
  EXPECT_EQ(p.ReadScope(scope, 16, 0x10000, 0), 0);
  EXPECT_EQ(p.FrameRender(40), 1);
  EXPECT_EQ(fake.Count("out.write"), 0);
  for (int i = 0; i < CPlayer::MaxBuffers; ++i)
    EXPECT_EQ(p.Output().GetSnapshot().bufferState[size_t(i)], BufferFree);

  // A new load opens the output again with fresh lead buffers and a new
  // render thread.
  fake.ClearLog();
  ASSERT_EQ(p.Open(OpenRequest::File(songB)), 1);
  EXPECT_EQ(fake.Count("out.open"), 1);
  EXPECT_TRUE(p.Output().GetSnapshot().renderThreadRunning);
  EXPECT_EQ(p.Output().GetSnapshot().fillPos, 0);
  EXPECT_EQ(WrittenBuffers(), (std::vector<intptr_t>{1, 2}));
  EXPECT_EQ(Written(), DirectRender(ini, songB, 22080));
}

TEST_F(PlayerTest, ReadScopeReadsTheNewestFramesBackwards) {
  CPlayer& p = Make("timer=1\n");
  int16_t none[4] = {7, 7, 7, 7};
  EXPECT_EQ(p.ReadScope(none, 4, 0x10000, 0), 0);
  ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
  // The newest frames are the end of lead buffer 2.
  const std::vector<int16_t> w = Written();
  const size_t last = w.size() / 2 - 1;
  struct Case {
    int32_t step;
    int channel;
    std::vector<size_t> framesBack;
  } cases[] = {
      {0x10000, 0, {0, 1, 2, 3, 4, 5}}, {0x10000, 1, {0, 1, 2, 3, 4, 5}},  {0x8000, 0, {0, 0, 1, 1, 2, 2}},
      {0x18000, 1, {0, 1, 3, 4, 6, 7}}, {0x20000, 0, {0, 2, 4, 6, 8, 10}}, {0, 0, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    int16_t dst[6] = {};
    ASSERT_EQ(p.ReadScope(dst, 6, c.step, c.channel), 1) << c.step;
    for (int j = 0; j < 6; ++j)
      EXPECT_EQ(dst[j], w[2 * (last - c.framesBack[j]) + c.channel]) << c.step << " " << j;
  }
  for (auto [step, channel] : {std::pair{-1, 0}, {0x10000, 2}, {0x10000, -1}}) {
    int16_t dst[2] = {5, 5};
    EXPECT_EQ(p.ReadScope(dst, 2, step, channel), 0);
    EXPECT_EQ(dst[0], 5);
  }
  // The playing block is a copy of the newest step.
  const int16_t* block = p.GetPlayingBlock();
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(p.GetBlockLength(), 11040);
  EXPECT_EQ(std::vector<int16_t>(block, block + 2 * 11040), Slice(w, w.size() / 2 - 11040, 11040));
}

TEST_F(PlayerTest, OutputLockHoldsRenderStepsOff) {
  CPlayer& p = Make("timer=0\n");
  ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
  ASSERT_EQ(p.TryLockOutput(), 1);
  EXPECT_EQ(p.TryLockOutput(), 0);
  EXPECT_EQ(p.FrameRender(40), 1);
  EXPECT_EQ(p.Output().GetSnapshot().fillPos, 0) << "no render step under the lock";
  // The callback retries until the lock is given back.
  std::thread unlock([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    p.UnlockOutput();
  });
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(fake.CompleteOut(1), 1);
  unlock.join();
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(40));
  EXPECT_EQ(WrittenBuffers(), (std::vector<intptr_t>{1, 2, 0}));
  EXPECT_EQ(Slice(Written(), 22080, 11040), Slice(DirectRender(ini, songA, 33120), 22080, 11040));
  EXPECT_EQ(p.UnlockOutput(), 1);
}

TEST_F(PlayerTest, SongBusyTakenFromOutsideKeepsTheOutputLockAway) {
  CPlayer& p = Make("timer=0\n");
  ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
  ASSERT_TRUE(p.TryTakeSongBusy());
  EXPECT_FALSE(p.TryTakeSongBusy()) << "held once at a time";
  EXPECT_EQ(p.TryLockOutput(), 0);
  p.ReleaseSongBusy();
  ASSERT_EQ(p.TryLockOutput(), 1);
  EXPECT_EQ(p.UnlockOutput(), 1);
  EXPECT_TRUE(p.TryTakeSongBusy());
  p.ReleaseSongBusy();
  ASSERT_EQ(p.FrameRender(40), 1);
  EXPECT_EQ(p.Output().GetSnapshot().fillPos, 1968) << "a released flag lets the next step render";
}

TEST_F(PlayerTest, FailedDeviceOpenIsRetriedOnce) {
  CPlayer& p = Make("timer=1\n");
  fake.FailOutOpens(1);
  ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
  EXPECT_EQ(p.LastOpenOutcome(), OpenLoaded);
  EXPECT_EQ(fake.Count("out.open"), 2);

  Make("timer=1\n");
  fake.ClearLog();
  fake.FailOutOpens(2);
  CSong* before = player->GetCurrentSong();
  ASSERT_EQ(player->Open(OpenRequest::File(songA)), 1);
  EXPECT_EQ(player->LastOpenOutcome(), OpenOutputFailed);
  EXPECT_EQ(fake.Count("out.open"), 2);
  EXPECT_FALSE(player->Output().IsOpen());
  EXPECT_EQ(player->GetCurrentSong(), before) << "not swapped in";
  EXPECT_GT(player->GetStandbySong()->channelCount, 0) << "the new song stays loaded";

  // A capture device that cannot be opened leaves the output running.
  fake.FailInOpens(1);
  ASSERT_EQ(player->Open(OpenRequest::File(songA)), 1);
  EXPECT_EQ(player->LastOpenOutcome(), OpenLoaded);
  EXPECT_FALSE(fake.InOpen());
}

// An output that does not open is reported with the backend's reason, once
// for the songs that fail so in a row, and again once it opened and failed
// anew.
TEST_F(PlayerTest, AnOutputThatDoesNotOpenIsReportedOnceWithItsReason) {
  CPlayer& p = Make("timer=1\n");
  std::vector<std::string> reports;
  p.SetOutputFailureReport([&](const std::string& why) { reports.push_back(why); });
  const std::vector<std::string> once = {"fake output device 0 refuses"};
  fake.FailOutOpens(4);
  for (const std::string& song : {songA, songB}) {
    ASSERT_EQ(p.Open(OpenRequest::File(song)), 1);
    EXPECT_EQ(p.LastOpenOutcome(), OpenOutputFailed);
    EXPECT_EQ(p.OutputError(), once[0]);
    EXPECT_EQ(reports, once) << song;
  }
  ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1);
  EXPECT_EQ(p.LastOpenOutcome(), OpenLoaded);
  EXPECT_EQ(p.OutputError(), "");
  EXPECT_EQ(reports, once);
  p.Stop(StopClose);
  fake.FailOutOpens(2);
  ASSERT_EQ(p.Open(OpenRequest::File(songB)), 1);
  EXPECT_EQ(p.LastOpenOutcome(), OpenOutputFailed);
  EXPECT_EQ(reports, (std::vector<std::string>{once[0], once[0]}));
  // A load that fails for the song says nothing of the output.
  ASSERT_EQ(p.Open(OpenRequest::File(dir + "/missing.mod")), 1);
  EXPECT_EQ(p.LastOpenOutcome(), OpenLoadFailed);
  EXPECT_EQ(reports.size(), 2u);
}

// A thread the system cannot give fails the open plainly. Without the
// loader thread the request is refused with nothing opened; without the
// render thread (timer 2) the load fails with the output open and paused,
// nothing left running and no flag left set, and a close and reopen plays.
TEST_F(PlayerTest, ThreadsThatCannotStartFailTheOpen) {
  struct Case {
    const char* what;
    int32_t skip;  // starts that succeed before the one that fails
    int32_t opened;
    PlayerOpenOutcome outcome;
    bool outputOpen;
  };
  const Case cases[] = {
      {"loader thread", 0, 0, OpenNone, false},
      {"render thread", 1, 1, OpenStartFailed, true},
  };
  for (const Case& c : cases) {
    CPlayer& p = Make("timer=2\ntimerperiod=10\n");
    fake.ClearLog();
    Thread::FailStarts(c.skip, 1);
    EXPECT_EQ(p.Open(OpenRequest::File(songA)), c.opened) << c.what;
    Thread::FailStarts(0, 0);
    EXPECT_EQ(p.LastOpenOutcome(), c.outcome) << c.what;
    EXPECT_EQ(p.Output().IsOpen(), c.outputOpen) << c.what;
    EXPECT_EQ(Thread::Unjoined(), 0) << c.what << ": no thread left running";
    if (c.outputOpen) {
      EXPECT_TRUE(fake.OutPaused()) << c.what;
    }
    EXPECT_EQ(fake.Count("out.restart"), 0) << c.what << ": no sound";

    // Nothing is left taken: the next request loads and plays.
    if (c.outputOpen) p.Stop(StopClose);
    fake.ClearLog();
    ASSERT_EQ(p.Open(OpenRequest::File(songA)), 1) << c.what;
    EXPECT_EQ(p.LastOpenOutcome(), OpenLoaded) << c.what;
    EXPECT_EQ(Thread::Unjoined(), 1) << c.what << ": the render thread runs";
    EXPECT_FALSE(fake.OutPaused()) << c.what;
    const int32_t fill = p.Output().GetSnapshot().fillPos;
    const int32_t index = p.Output().GetSnapshot().fillIndex;
    EXPECT_TRUE(tolvtest::WaitUntil(
        [&] {
          return p.Output().GetSnapshot().fillPos != fill || p.Output().GetSnapshot().fillIndex != index;
        },
        10000))
        << c.what << ": the render thread renders";
    player.reset();
    EXPECT_EQ(Thread::Unjoined(), 0) << c.what;
  }
}
