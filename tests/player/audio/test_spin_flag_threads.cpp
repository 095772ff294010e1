// A thread that waits for a busy word has it at the next release of a
// holder that takes it back at once, as the render steps at the headless
// fast pace do: each form of waiting against such a holder, and a load
// while a song plays at that pace. Run under the thread sanitizer; every
// thread is joined at the end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "platform/audio/HeadlessAudioSystem.h"
#include "platform/clock/Clock.h"
#include "platform/thread/Thread.h"
#include "player/audio/PlayerFixture.h"
#include "player/audio/SpinFlag.h"

using playertest::LoopingMod;

namespace {

int64_t MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
      .count();
}

struct WaitCase {
  const char* name;
  // Waits for the flag as the player does; true when the waiter now holds it.
  std::function<bool(CSpinFlag&, const std::atomic<int32_t>& never)> wait;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class SpinFlagThreads : public testing::TestWithParam<WaitCase> {};

}  // namespace

// The holder keeps the flag for a millisecond at a time and takes it again
// as soon as it let it go; the waiter polls every 50 or 100 ms. A waiter
// still waiting after 2 s is let in by stopping the holder (and fails).
TEST_P(SpinFlagThreads, AWaiterHasTheFlagAtTheNextRelease) {
  CSpinFlag flag;
  std::atomic<int32_t> stop{0}, holds{0};
  const std::atomic<int32_t> never{0};
  Thread holder;
  ASSERT_TRUE(holder.Start([&] {
    while (!stop.load()) {
      flag.TakeAfterWaiters(0);
      holds.fetch_add(1);
      Clock::SleepMs(1);
      flag.Release();
    }
  }));
  while (holds.load() < 20) Clock::SleepMs(1);

  for (int round = 0; round < 3 && !stop.load(); ++round) {
    std::atomic<int32_t> done{0};
    bool holding = false;
    Thread waiter;
    ASSERT_TRUE(waiter.Start([&] {
      holding = GetParam().wait(flag, never);
      done.store(1);
    }));
    const auto start = std::chrono::steady_clock::now();
    while (!done.load() && MsSince(start) < 2000) Clock::SleepMs(1);
    const int64_t waited = MsSince(start);
    if (!done.load()) {
      ADD_FAILURE() << GetParam().name << ": the holder kept taking the flag back";
      stop.store(1);
    }
    waiter.Join();
    EXPECT_LE(waited, 600) << GetParam().name;
    EXPECT_EQ(flag.Waiting(), 0);
    if (holding) {
      EXPECT_TRUE(flag.Held());
      flag.Release();
    }
    // The holder goes on once the waiter is done.
    const int32_t before = holds.load();
    const auto resumed = std::chrono::steady_clock::now();
    while (!stop.load() && holds.load() < before + 5 && MsSince(resumed) < 5000) Clock::SleepMs(1);
    if (!stop.load()) {
      EXPECT_GE(holds.load(), before + 5);
    }
  }
  stop.store(1);
  holder.Join();
}

INSTANTIATE_TEST_SUITE_P(Forms, SpinFlagThreads,
                         testing::Values(WaitCase{"Take",
                                                  [](CSpinFlag& f, const std::atomic<int32_t>&) {
                                                    f.Take(100, 1000, "a test waits");
                                                    return true;
                                                  }},
                                         WaitCase{"TakeUnless",
                                                  [](CSpinFlag& f, const std::atomic<int32_t>& never) {
                                                    return f.TakeUnless(never, 100, 1000, "a test waits");
                                                  }},
                                         WaitCase{"WaitClear",
                                                  [](CSpinFlag& f, const std::atomic<int32_t>&) {
                                                    f.WaitClear(50, 500, "a test waits");
                                                    return false;
                                                  }}),
                         [](const testing::TestParamInfo<WaitCase>& info) {
                           return std::string(info.param.name);
                         });

// While nobody waits, TryTake takes a free flag; a waiter keeps it from
// TryTake until it has had the flag.
TEST(SpinFlag, TryTakeLeavesTheFlagToAWaiter) {
  CSpinFlag flag;
  ASSERT_TRUE(flag.TryTake());
  EXPECT_FALSE(flag.TryTake());
  std::atomic<int32_t> taken{0};
  Thread waiter;
  ASSERT_TRUE(waiter.Start([&] {
    flag.Take(5);
    taken.store(1);
  }));
  while (flag.Waiting() == 0) Clock::SleepMs(1);
  flag.Release();
  const bool tookIt = flag.TryTake();
  EXPECT_FALSE(tookIt) << "TryTake went before the waiter";
  if (tookIt) flag.Release();
  waiter.Join();
  EXPECT_EQ(taken.load(), 1);
  EXPECT_TRUE(flag.Held());
  flag.Release();
  EXPECT_TRUE(flag.TryTake());
}

// At the fast pace the output's callback renders one step after another;
// a second song's load still swaps in at once, without waiting out the
// bounds of its waits.
TEST(PlayerLoadThreads, ALoadDoesNotWaitBehindTheRenderSteps) {
  const std::string dir = tolvtest::ScratchDir("busyword");
  const std::string a = LoopingMod(0).Write(dir + "/a.mod"), b = LoopingMod(5).Write(dir + "/b.mod");
  const std::string ini = dir + "/tolv.ini";
  tolvtest::WriteBytes(ini, "[tolv]\n[extensions]\nmod=loadmod\n");
  HeadlessAudioSystem headless{HeadlessAudioConfig{"", false, ""}};
  {
    CPlayer p(tolvtest::BackendsWith(headless));
    CSettings settings;
    settings.SetPath(ini.c_str());
    p.ReadSettings(settings);
    ASSERT_EQ(p.Open(OpenRequest::File(a)), 1);
    ASSERT_EQ(p.LastOpenOutcome(), OpenLoaded);
    for (int round = 0; round < 4; ++round) {
      const int64_t written = p.Output().GetPosition().written;
      while (p.Output().GetPosition().written < written + 20 * 11040) Clock::SleepMs(1);
      const auto start = std::chrono::steady_clock::now();
      testing::internal::CaptureStderr();
      ASSERT_EQ(p.Open(OpenRequest::File(round % 2 ? a : b)), 1);
      const std::string said = testing::internal::GetCapturedStderr();
      const int64_t took = MsSince(start);
      EXPECT_EQ(p.LastOpenOutcome(), OpenLoaded);
      EXPECT_EQ(said.find("still waiting"), std::string::npos) << said;
      EXPECT_LT(took, 450) << "round " << round;
    }
    p.Stop(StopClose);
  }
}
