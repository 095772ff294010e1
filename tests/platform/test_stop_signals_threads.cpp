// SIGTERM, SIGINT and SIGHUP reach the program as a call on the watch's own
// thread (never inside the handler); a signal ignored before the watch stays
// ignored; the handlers go back as they were when the watch ends; a second
// signal, after its call, ends the process the system's way; after the
// run's end (Finish) a signal ends it with 128 + its number.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/signals/StopSignals.h"
#include "support/WaitUntil.h"

namespace {

struct Calls {
  std::mutex lock;
  std::vector<std::pair<int, int>> seen;  // signal, count
  std::vector<std::thread::id> threads;
  void Add(int signal, int count) {
    std::lock_guard<std::mutex> hold(lock);
    seen.emplace_back(signal, count);
    threads.push_back(std::this_thread::get_id());
  }
  size_t Size() {
    std::lock_guard<std::mutex> hold(lock);
    return seen.size();
  }
};

void (*HandlerOf(int signal))(int) {
  struct sigaction now {};
  sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

TEST(StopSignals, EachSignalIsACallOnTheWatchThread) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    Calls calls;
    CStopSignals watch;
    ASSERT_TRUE(watch.Watch([&](int s, int count) { calls.Add(s, count); }));
    EXPECT_FALSE(CStopSignals().Watch(nullptr)) << "one watch at a time";
    EXPECT_EQ(watch.Received(), 0);
    ASSERT_EQ(raise(signal), 0);
    ASSERT_TRUE(tolvtest::WaitUntil([&] { return calls.Size() == 1; }, 10000));
    EXPECT_EQ(calls.seen[0], std::make_pair(signal, 1));
    EXPECT_NE(calls.threads[0], std::this_thread::get_id());
    EXPECT_EQ(watch.Received(), signal);
    watch.Stop();
    EXPECT_EQ(HandlerOf(signal), SIG_DFL) << "the handler as it was";
  }
}

TEST(StopSignals, ASignalIgnoredBeforeStaysIgnored) {
  const auto before = std::signal(SIGHUP, SIG_IGN);
  {
    Calls calls;
    CStopSignals watch;
    ASSERT_TRUE(watch.Watch([&](int s, int count) { calls.Add(s, count); }));
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    ASSERT_EQ(raise(SIGHUP), 0);
    ASSERT_EQ(raise(SIGTERM), 0);
    ASSERT_TRUE(tolvtest::WaitUntil([&] { return calls.Size() == 1; }, 10000));
    EXPECT_EQ(calls.seen[0].first, SIGTERM);
  }
  EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
  std::signal(SIGHUP, before);
}

TEST(StopSignalsDeathTest, ASecondSignalEndsTheProcessAfterItsCall) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atomic<int> calls{0};
        CStopSignals watch;
        watch.Watch([&](int, int count) {
          calls.store(count);
          if (count == 2) std::fputs("second call\n", stderr);
        });
        raise(SIGTERM);
        tolvtest::WaitUntil([&] { return calls.load() == 1; }, 10000);
        raise(SIGTERM);
        std::this_thread::sleep_for(std::chrono::seconds(20));
        std::exit(0);
      },
      testing::KilledBySignal(SIGTERM), "second call");
}

// Finish: a signal that came before has had its call and is the one
// received; a signal after it ends the process at once with its status,
// the handler still in place (the system's default action would end it
// by the signal).
TEST(StopSignalsDeathTest, AfterFinishASignalEndsTheProcessWithItsStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atomic<int> calls{0};
        CStopSignals watch;
        watch.Watch([&](int, int count) { calls.store(count); });
        raise(SIGINT);
        watch.Finish();
        if (calls.load() != 1 || watch.Received() != SIGINT || HandlerOf(SIGTERM) == SIG_DFL) std::exit(1);
        std::fputs("finished\n", stderr);
        raise(SIGTERM);
        std::exit(2);
      },
      testing::ExitedWithCode(128 + SIGTERM), "finished");
}

}  // namespace
