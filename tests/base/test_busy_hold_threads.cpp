// The hold on a busy word: one holder at a time, a waiter that takes the
// word soon after it is released, a deadline that gives up without
// holding, and the one report of a wait that runs long.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/BusyHold.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

TEST(BusyHoldThreads, TakesAndReleases) {
  std::atomic<int32_t> word{0};
  {
    CBusyHold hold(word, "test");
    EXPECT_TRUE(hold.Held());
    EXPECT_EQ(word.load(), 1);
    EXPECT_FALSE(CBusyHold::TryTake(word)) << "held once at a time";
  }
  EXPECT_EQ(word.load(), 0) << "the hold's end releases";

  CBusyHold early(word, "test");
  early.Release();
  EXPECT_FALSE(early.Held());
  EXPECT_EQ(word.load(), 0);
  ASSERT_TRUE(CBusyHold::TryTake(word));  // another holder now
  early.Release();
  EXPECT_EQ(word.load(), 1) << "a released hold never frees the next holder's word";
  word.store(0);
}

// Two threads take the word over and over around a plain counter: with
// one holder at a time no increment is lost (and tsan sees no race).
TEST(BusyHoldThreads, OneHolderAtATime) {
  std::atomic<int32_t> word{0};
  std::atomic<int32_t> inside{0};
  int32_t counter = 0;
  constexpr int Rounds = 20000;
  auto work = [&] {
    for (int i = 0; i < Rounds; ++i) {
      CBusyHold hold(word, "test");
      EXPECT_EQ(inside.fetch_add(1), 0);
      ++counter;
      inside.fetch_sub(1);
    }
  };
  std::thread second(work);
  work();
  second.join();
  EXPECT_EQ(counter, 2 * Rounds);
  EXPECT_EQ(word.load(), 0);
}

// A waiter past its yields sleeps 1 ms at a time: it takes the word within
// a few milliseconds of the release, not after a long sleep. The quickest
// of a few tries is compared, so one slow wake-up does not count.
TEST(BusyHoldThreads, WaiterTakesTheWordSoonAfterRelease) {
  double quickest = 1e9;
  for (int round = 0; round < 4; ++round) {
    std::atomic<int32_t> word{1};
    std::atomic<bool> taken{false};
    Clock::time_point takenAt;
    std::thread waiter([&] {
      CBusyHold hold(word, "test");
      takenAt = Clock::now();
      taken.store(true);
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(taken.load()) << "the waiter waits while the word is held";
    const Clock::time_point released = Clock::now();
    word.store(0);
    waiter.join();
    EXPECT_TRUE(taken.load());
    EXPECT_EQ(word.load(), 0);
    quickest = std::min(quickest, std::chrono::duration<double, std::milli>(takenAt - released).count());
  }
  EXPECT_LT(quickest, 20.0);
}

TEST(BusyHoldThreads, DeadlineGivesUpWithoutHolding) {
  std::atomic<int32_t> word{1};  // held elsewhere throughout
  const Clock::time_point start = Clock::now();
  {
    CBusyHold hold(word, 30ms);
    EXPECT_FALSE(hold.Held());
    EXPECT_GE(MsSince(start), 30.0);
    EXPECT_EQ(word.load(), 1);
  }
  EXPECT_EQ(word.load(), 1) << "a hold that gave up releases nothing";
  EXPECT_FALSE(CBusyHold::WaitUntil([&] { return CBusyHold::TryTake(word); }, Clock::now() + 5ms));
  EXPECT_EQ(word.load(), 1);
}

TEST(BusyHoldThreads, DeadlineTakesAWordReleasedInTime) {
  struct Case {
    const char* name;
    int32_t heldMs;  // < 0: free from the start
  };
  const Case cases[] = {{"free", -1}, {"released while yielding", 0}, {"released while sleeping", 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int32_t> word{c.heldMs < 0 ? 0 : 1};
    std::thread holder([&] {
      if (c.heldMs < 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(c.heldMs));
      word.store(0);
    });
    {
      CBusyHold hold(word, 5000ms);
      EXPECT_TRUE(hold.Held());
      EXPECT_EQ(word.load(), 1);
    }
    holder.join();
    EXPECT_EQ(word.load(), 0);
  }
}

// A wait without a deadline keeps waiting past its report and says so
// once; a word behind another owner's interface waits by the same rule.
TEST(BusyHoldThreads, LongWaitReportsOnceAndKeepsWaiting) {
  std::atomic<int32_t> word{1};
  std::thread holder([&] {
    std::this_thread::sleep_for(CBusyHold::ReportAfter + 300ms);
    word.store(0);
  });
  testing::internal::CaptureStderr();
  CBusyHold::Wait([&] { return CBusyHold::TryTake(word); }, "the test's long wait");
  const std::string log = testing::internal::GetCapturedStderr();
  holder.join();
  EXPECT_EQ(word.load(), 1) << "taken once the holder let go";
  const std::string line = "tolv: the test's long wait: still waiting after ";
  ASSERT_EQ(log.find(line), 0u) << log;
  EXPECT_EQ(log.find(line, 1), std::string::npos) << log;
  EXPECT_EQ(log.back(), '\n');
}

}  // namespace
