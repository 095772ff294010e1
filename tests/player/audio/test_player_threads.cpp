// The player's threads against each other on the headless backend at fast
// pace: the window thread's operations in a random mix while the render
// thread (timer 2) or the frames (timer 0), the output callback, the
// loader threads and capture run. Run under the thread sanitizer; every
// thread is joined at the end.
#include <gtest/gtest.h>

#include <random>

#include "platform/audio/HeadlessAudioSystem.h"
#include "platform/thread/Thread.h"
#include "player/audio/PlayerFixture.h"
#include "player/audio/WaveIn.h"

using playertest::LoopingMod;

namespace {

// Fixture run once per timer mode. SetUp writes two looping MODs and lists a third path that is
// never written, so some opens fail. The ini sets the timer from the parameter, with mixbufsize
// 60, timerperiod 30 and the mod extension mapped to loadmod.
class PlayerThreads : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    dir = tolvtest::ScratchDir("threads");
    songs = {LoopingMod(0).Write(dir + "/a.mod"), LoopingMod(7).Write(dir + "/b.mod"), dir + "/missing.mod"};
    ini = dir + "/tolv.ini";
    tolvtest::WriteBytes(ini, "[tolv]\ntimer=" + std::to_string(GetParam()) +
                                  "\nmixbufsize=60\ntimerperiod=30\n[extensions]\nmod=loadmod\n");
  }

  // False here, against the capture test's true ("real time"), runs the headless backend at its
  // fast pace.
  HeadlessAudioSystem headless{HeadlessAudioConfig{"", false, ""}};
  std::string dir, ini;
  std::vector<std::string> songs;
};

}  // namespace

TEST_P(PlayerThreads, WindowThreadOperationsAgainstTheRenderingThreads) {
  tolvtest::InDirectory inBin(tolvtest::BinDir());  // where lofi.efctplug is
  {
    CPlayer p(tolvtest::BackendsWith(headless));
    CSettings settings;
    settings.SetPath(ini.c_str());
    p.ReadSettings(settings);
    // A fixed seed for each timer mode keeps the mix of operations the same from run to run: timer
    // 2 seeds 15839, timer 0 seeds 1.
    std::mt19937 random(uint32_t(GetParam()) * 7919u + 1);
    std::vector<int16_t> scope(512);
    // Folds in values read from the scope, the playing block and the play state so that each
    // read's result is used; it is only checked against INT64_MIN.
    int64_t checksum = 0;
    int loads = 0;
    // Besides the four named modes the list holds a plain 5; random() % 5 picks among all five.
    const int32_t stops[] = {StopClose, StopHalt, StopSong, StopFade, 5};
    for (int i = 0; i < 250; ++i) {
      // Thirteen outcomes: 0 and 1 open a song (2 in 13), 2 to 10 one operation each, and 11 and
      // 12 fall to the frame case.
      switch (random() % 13) {
        case 0:
        case 1:
          p.Open(OpenRequest::File(songs[random() % songs.size()]));
          loads += p.LastOpenOutcome() == OpenLoaded;
          break;
        case 2:
          p.Pause();
          break;
        case 3:
          p.Stop(stops[random() % 5]);
          break;
        case 4:
          p.SetEffect(random() % 2 ? "lofi.efctplug" : "");
          break;
        case 5:
          if (p.ReadScope(scope.data(), 512, int32_t(random() % 0x30000), int32_t(random() % 2)))
            checksum += scope[0];
          break;
        case 6:
          // Reads the last int16 of a block of GetBlockLength() two-sample frames, at index 2 *
          // length - 1.
          if (const int16_t* block = p.GetPlayingBlock()) checksum += block[2 * p.GetBlockLength() - 1];
          break;
        case 7:
          p.SwapSongs();
          break;
        case 8:
          p.Restart();
          break;
        case 9:
          // Queued commands are posted and processed only while the output lock is held; if
          // TryLockOutput fails, nothing is posted this round.
          if (p.TryLockOutput()) {
            // which 0 posts CmdOutput 0 then 1, which 1 posts only CmdOutput 1, 2 posts the effect
            // and 3 posts capture off or on.
            const int which = int(random() % 4);
            if (which == 0) p.GetCommandQueue()->Post(CmdOutput, 0, 0);
            if (which <= 1) p.GetCommandQueue()->Post(CmdOutput, 1, 0);
            if (which == 2) p.GetCommandQueue()->PostSetEffect("lofi.efctplug");
            if (which == 3) p.GetCommandQueue()->Post(CmdCapture, int32_t(random() % 2), 0);
            p.ProcessCommands();
            p.UnlockOutput();
          }
          break;
        case 10:
          p.ToggleLineIn();
          break;
        default:
          // A frame: with timer 0 it renders the time since the last.
          if (p.TimerMode() == 0 && p.IsPlaying()) p.FrameRender(int32_t(random() % 50));
          std::this_thread::sleep_for(std::chrono::milliseconds(random() % 3));
          break;
      }
      // Runs on every round, so the play state and render time are read while the other threads
      // run.
      checksum += p.CurrentPlayState() + p.GetRenderTime() % 2;
    }
    p.Stop(StopClose);
    EXPECT_FALSE(p.Output().IsOpen());
    EXPECT_NE(checksum, INT64_MIN);
    // About 38 opens are expected (2/13 of 250), each picking one of three paths, two of which
    // exist.
    EXPECT_GT(loads, 10);
  }
  EXPECT_EQ(Thread::Unjoined(), 0) << "every thread is joined";
}

// Runs timer 2, then timer 0, naming the cases timer2 and timer0.
INSTANTIATE_TEST_SUITE_P(Timers, PlayerThreads, testing::Values(2, 0),
                         [](const testing::TestParamInfo<int>& info) {
                           return "timer" + std::to_string(info.param);
                         });

// Toggles line-in 60 times, 15 ms apart, while a song plays in real time, and now and then closes
// and reopens capture through queued commands.
TEST(PlayerThreadsCapture, LineInWhilePlayingWithCaptureReopened) {
  const std::string dir = tolvtest::ScratchDir("threads");
  const std::string song = LoopingMod(3).Write(dir + "/c.mod");
  const std::string ini = dir + "/tolv.ini";
  tolvtest::WriteBytes(ini, "[tolv]\ntimer=2\nmixbufsize=40\ntimerperiod=20\n[extensions]\nmod=loadmod\n");
  HeadlessAudioSystem headless(HeadlessAudioConfig{"", true, ""});  // real time: capture keeps pace
  {
    CPlayer p(tolvtest::BackendsWith(headless));
    CSettings settings;
    settings.SetPath(ini.c_str());
    p.ReadSettings(settings);
    ASSERT_EQ(p.Open(OpenRequest::File(song)), 1);
    for (int i = 0; i < 60; ++i) {
      p.ToggleLineIn();
      // i % 7 == 3 holds for i = 3, 10, …, 59, nine times, each posting capture off then on.
      if (i % 7 == 3 && p.TryLockOutput()) {
        p.GetCommandQueue()->Post(CmdCapture, 0, 0);
        p.GetCommandQueue()->Post(CmdCapture, 1, 0);
        p.ProcessCommands();
        p.UnlockOutput();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    // Capture stays open: the toggles only start and stop recording, and each close is followed by
    // a reopen.
    EXPECT_TRUE(p.WaveIn().IsOpen());
  }
  EXPECT_EQ(Thread::Unjoined(), 0);
}
