// The SDL2 audio backend on SDL's dummy driver: open, write, pause, reset
// and close in loops, completions in order on one thread, underruns and
// where they were, and capture.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/AudioLog.h"
#include "platform/audio/SdlAudioSystem.h"
#include "support/WaitUntil.h"

namespace {

using audiotest::Log;
using audiotest::Steady;

// SetUp runs after the members are built, so the driver chosen here reaches the system only
// because a device opens after it; the second test likewise changes the driver between opens on
// one system.
class SdlAudio : public ::testing::Test {
 protected:
  // Overwrite is set to 1, so a driver already set in the environment cannot replace the dummy
  // one.
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  SdlAudioSystem system;
  WaveFormat format;
};

// Waits for the device's callback to have counted n gaps (a loaded machine
// runs the callback late).
template <class Out>
bool UnderrunsReach(Out& out, int n) {
  // The device's callback counts underruns on its own thread, so the count is polled; the result
  // goes to ASSERT_TRUE, so a count that never arrives fails the test instead of hanging it.
  return tolvtest::WaitUntil([&] { return out.Stats().underruns >= n; }, 10000);
}

}  // namespace

TEST_F(SdlAudio, OpenPauseResetCloseLoops) {
  // Each buffer holds 2048 samples of 16 bits, which is 4096 bytes, the length given below. The
  // last field, i, is what the log records in done, so completions can be checked by buffer.
  std::vector<std::vector<int16_t>> data(3, std::vector<int16_t>(2048, 100));
  std::vector<WaveBuffer> headers;
  for (int i = 0; i < 3; ++i)
    headers.push_back(WaveBuffer{reinterpret_cast<uint8_t*>(data[size_t(i)].data()), 4096, 0, i});
  for (int loop = 0; loop < 20; ++loop) {
    SCOPED_TRACE(loop);
    Log log;
    // Odd loops open device -1 and even loops device 0; both name the default device.
    auto out = system.OpenOut(loop % 2 ? -1 : 0, format, &Log::Proc, &log);
    ASSERT_NE(out, nullptr);
    for (WaveBuffer& h : headers) ASSERT_TRUE(out->Write(&h));
    // Waiting for one completion proves the device is playing before Pause and Reset act on it.
    ASSERT_TRUE(log.WaitFor(1));
    out->Pause();
    out->Reset();
    EXPECT_EQ(log.Count(), 3u) << "reset hands every buffer back";
    // After Restart, buffer 0 is written again and is only handed back by Close, which gives the
    // order 0, 1, 2, 0 checked below.
    out->Restart();
    out->Write(&headers[0]);
    out->Close();
    EXPECT_EQ(log.done, (std::vector<intptr_t>{0, 1, 2, 0})) << "close hands back what is left";
    // Every completion, whether from playback, Reset or Close, arrived on the same thread.
    for (const auto& t : log.threads) EXPECT_EQ(t, log.threads[0]);
    EXPECT_FALSE(out->Write(&headers[0]));
  }
  Log log;
  EXPECT_EQ(system.OpenOut(99, format, &Log::Proc, &log), nullptr) << "no 99th device";
  WaveFormat mono;
  mono.channels = 1;
  EXPECT_EQ(system.OpenOut(0, mono, &Log::Proc, &log), nullptr);
}

// An output that does not open says which and why, the reason in SDL's
// words where SDL gives one.
TEST_F(SdlAudio, AnOutputThatDoesNotOpenSaysWhichAndWhy) {
  // An empty why means the open must succeed and leave no error text.
  struct Case {
    const char* driver;
    int32_t device;
    const char* why;  // "" when it opens
    bool sdlReason;   // SDL's text follows
  } cases[] = {
      {"dummy", 0, "", false},
      {"nosuch", 0, "SDL's audio driver \"nosuch\" (SDL_AUDIODRIVER) does not start: ", true},
      {"dummy", -2,
       "wavedevID -2 names no device (0 or -1: the default device, 1 to N: the devices SDL lists)", false},
      {"dummy", 99, "wavedevID 99: SDL's \"dummy\" driver lists 1 output device", false},
      {"dummy", -1, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.driver) + " " + std::to_string(c.device));
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    Log log;
    auto out = system.OpenOut(c.device, format, &Log::Proc, &log);
    EXPECT_EQ(out != nullptr, !*c.why);
    const std::string why = system.OpenOutError();
    if (c.sdlReason) {
      // rfind from position 0 is a prefix test: the reason must start with the expected text.
      EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
      EXPECT_GT(why.size(), std::strlen(c.why)) << why;
      // The search begins after the prefix, so it is SDL's own text that must name the driver, not
      // the backend's prefix.
      EXPECT_NE(why.find("nosuch", std::strlen(c.why)), std::string::npos) << "SDL names the driver: " << why;
    } else {
      // The -1 case follows the failing 99 case and expects an empty reason, so a successful open
      // clears the previous error.
      EXPECT_EQ(why, c.why);
    }
  }
  WaveFormat mono;
  mono.channels = 1;
  Log log;
  EXPECT_EQ(system.OpenOut(0, mono, &Log::Proc, &log), nullptr);
  EXPECT_EQ(system.OpenOutError(), "SDL's audio takes only 16-bit stereo");
}

TEST_F(SdlAudio, AnOutputThatRunsDryCountsOneUnderrunPerGapAndRecordsIt) {
  Log log;
  // 2 * 2048 samples make 2048 stereo frames of 4 bytes each, which matches the length of 2048 *
  // 4.
  std::vector<int16_t> data(2 * 2048, 5);
  WaveBuffer h{reinterpret_cast<uint8_t*>(data.data()), 2048 * 4, 0, 0};
  auto out = system.OpenOut(0, format, &Log::Proc, &log);
  ASSERT_NE(out, nullptr);
  // No underrun is counted before the first write, even though the device has been running for a
  // while.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(out->Stats().underruns, 0) << "nothing was written yet";
  out->Write(&h);
  ASSERT_TRUE(log.WaitFor(1));
  ASSERT_TRUE(UnderrunsReach(*out, 1));
  WaveOutStats s = out->Stats();
  EXPECT_EQ(s.underruns, 1);
  ASSERT_EQ(s.spans.size(), 1u);
  // The gap starts at frame 2048, right after the written frames end.
  EXPECT_EQ(s.spans[0].at, 2048);
  EXPECT_GT(s.spans[0].frames, 0);
  EXPECT_EQ(s.framesWritten, 2048);
  EXPECT_GE(s.minLeadMs, 0);
  out->Write(&h);
  ASSERT_TRUE(log.WaitFor(2));
  ASSERT_TRUE(UnderrunsReach(*out, 2));
  s = out->Stats();
  EXPECT_EQ(s.underruns, 2);
  ASSERT_EQ(s.spans.size(), 2u);
  // Positions count device frames, including silence. For example, a first gap of 300 frames puts
  // the second gap at 2048 + 300 + 2048 = 4396.
  EXPECT_EQ(s.spans[1].at, s.spans[0].at + s.spans[0].frames + 2048);
  out->Close();
}

// After EndStream the device runs dry where the sound ends: no underrun.
TEST_F(SdlAudio, TheEndOfTheStreamIsNoUnderrun) {
  Log log;
  std::vector<int16_t> data(2 * 2048, 5);
  WaveBuffer h{reinterpret_cast<uint8_t*>(data.data()), 2048 * 4, 0, 0};
  auto out = system.OpenOut(0, format, &Log::Proc, &log);
  ASSERT_NE(out, nullptr);
  out->Write(&h);
  out->EndStream();
  ASSERT_TRUE(log.WaitFor(1));
  // The device has played the rest of its buffer and more silence since.
  const int64_t played = out->Stats().deviceFrames;
  ASSERT_TRUE(tolvtest::WaitUntil([&] { return out->Stats().deviceFrames >= played + 4096; }, 10000));
  const WaveOutStats s = out->Stats();
  EXPECT_EQ(s.underruns, 0);
  EXPECT_TRUE(s.spans.empty());
  EXPECT_EQ(s.framesWritten, 2048);
  out->Close();
}

TEST_F(SdlAudio, CaptureFillsTheBuffersInOrder) {
  Log log;
  // The buffers are filled with -7, so a 0 read later shows that the driver wrote into them. Each
  // holds 3000 stereo frames, which is 12000 bytes.
  std::vector<std::vector<int16_t>> data(3, std::vector<int16_t>(2 * 3000, -7));
  std::vector<WaveBuffer> headers;
  for (int i = 0; i < 3; ++i)
    headers.push_back(WaveBuffer{reinterpret_cast<uint8_t*>(data[size_t(i)].data()), 12000, 0, i});
  auto in = system.OpenIn(0, format, &Log::Proc, &log);
  ASSERT_NE(in, nullptr);
  for (WaveBuffer& h : headers) in->AddBuffer(&h);
  // Buffers added before Start must stay unfilled; the wait gives any premature completion time to
  // appear.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(log.Count(), 0u) << "stopped";
  in->Start();
  ASSERT_TRUE(log.WaitFor(2));
  in->Stop();
  EXPECT_EQ((std::vector<intptr_t>(log.done.begin(), log.done.begin() + 2)), (std::vector<intptr_t>{0, 1}));
  EXPECT_EQ(headers[0].recorded, 12000u);
  EXPECT_EQ(data[0][0], 0) << "the dummy driver records silence";
  // The third buffer, which had not yet completed when capture stopped, is handed back by Close.
  in->Close();
  EXPECT_EQ(log.Count(), 3u);
}
