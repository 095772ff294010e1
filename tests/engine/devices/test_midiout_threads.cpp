// The MIDI output queue between threads: the render side queues while the
// real timer thread sends (run under tsan too).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/devices/MidiOut.h"
#include "platform/midi/MidiOutSystem.h"

namespace {

TEST(MidiOutThreads, RenderSideAndTimerShareTheQueue) {
  // The real timer thread against a queueing thread: every message is sent
  // once, in time order within each block.
  struct Recorder final : IMidiOutSystem {
    struct Port final : IMidiPort {
      std::vector<uint32_t>* sink;
      std::atomic<int32_t> count{0};
      void SendShort(uint32_t m) override {
        sink->push_back(m);
        count.fetch_add(1);
      }
    } port;
    std::vector<uint32_t> sent;
    IMidiPort* OpenPort(int) override {
      port.sink = &sent;
      return &port;
    }
    void ClosePort(IMidiPort*) override {}
    int32_t StartTimer(int ms, MidiTimerProc p, void* c) override {
      return NullMidiOutSystem().StartTimer(1, p, c);
    }
    void StopTimer(int32_t id) override { NullMidiOutSystem().StopTimer(id); }
  } system;
  {
    CMidiOut out;
    ASSERT_EQ(out.Open(system, 0), 1);
    const int n = 300;
    for (int i = 0; i < n; ++i) {
      out.Queue(0, 0x90, i & 0x7F, i >> 7);
      if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int wait = 0; wait < 2000 && system.port.count.load() < n; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    out.Close();
    ASSERT_EQ(int(system.sent.size()), n);
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(system.sent[size_t(i)], uint32_t(0x90 | (i & 0x7F) << 8 | (i >> 7) << 16));
  }
}

}  // namespace
