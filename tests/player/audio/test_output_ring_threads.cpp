// The output ring on its own, with a source that writes a running frame
// count instead of a song: the lead buffers and the buffers the done
// callback renders reach the device in order and unbroken (recording
// backend, test thread only), and the render thread, the callback and the
// window thread's frame renders, lock and close against each other on the
// headless backend at fast pace (run under the thread sanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

#include "platform/audio/HeadlessAudioSystem.h"
#include "player/audio/OutputRing.h"
#include "support/platform/FakeAudioSystem.h"

namespace {

WaveFormat Stereo16() {
  WaveFormat f;
  f.formatTag = WaveFormatPcm;
  f.channels = 2;
  f.samplesPerSec = COutputRing::Rate;
  f.bitsPerSample = 16;
  f.blockAlign = 4;
  f.avgBytesPerSec = 4 * COutputRing::Rate;
  f.extraSize = 0;
  return f;
}

// Frame k of the stream carries k (mod 2^15) on both channels.
class CountingSource final : public IRingSource {
 public:
  void HoldSource(int32_t) override {
    EXPECT_EQ(held.fetch_add(1), 0) << "the source is held by one step at a time";
  }
  void ReleaseSource() override { held.fetch_sub(1); }
  void StepBegins() override { EXPECT_EQ(held.load(), 1); }
  void Fill(uint8_t* data, int32_t pos, int32_t frames, bool lead) override {
    EXPECT_EQ(held.load(), 1) << "filled without holding the source";
    leads += lead ? 1 : 0;
    int16_t* pcm = reinterpret_cast<int16_t*>(data) + size_t(pos) * 2;
    for (int32_t i = 0; i < frames; ++i, ++next) pcm[2 * i] = pcm[2 * i + 1] = int16_t(next & 0x7fff);
  }
  void LeadQueued() override { started.store(1); }

  std::atomic<int32_t> held{0};
  std::atomic<int32_t> started{0};
  int64_t next = 0;
  int32_t leads = 0;
};

TEST(OutputRing, LeadAndCallbackBuffersReachTheDeviceInOrder) {
  FakeAudioSystem fake;
  {
    CountingSource source;
    COutputRing ring(source, fake);
    ring.Reset(8);
    ASSERT_TRUE(ring.Open(0, Stereo16(), 3, 64));
    ASSERT_TRUE(ring.Start(2, 1, 250, 1000));  // timer 1: the callback renders
    EXPECT_EQ(source.leads, 2);
    EXPECT_EQ(source.started.load(), 1);
    EXPECT_FALSE(ring.GetSnapshot().renderThreadRunning);
    EXPECT_EQ(ring.GetSnapshot().fillIndex, 0);
    EXPECT_EQ(ring.GetSnapshot().queuedIndex, 2);
    EXPECT_EQ(ring.GetSnapshot().returnIndex, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fake.CompleteOut(1), 1);
    const std::vector<int16_t> samples = fake.Samples();
    ASSERT_EQ(samples.size(), size_t(7 * 64 * 2));
    // Buffers 1 and 2 hold frames 0..127; the callback then renders buffer
    // 0, 1, 2, ... whole, each following the last.
    for (size_t f = 0; f < samples.size() / 2; ++f) ASSERT_EQ(samples[2 * f], int16_t(f)) << f;
    EXPECT_EQ(ring.GetPosition().written, 7 * 64);
    ring.Close();
    EXPECT_FALSE(ring.IsOpen());
    EXPECT_EQ(ring.OutputStats().framesWritten, 7 * 64);
  }
}

TEST(OutputRing, AnyLeadQueuesAllButOneBufferAtMost) {
  FakeAudioSystem fake;
  for (const int32_t lead : {2, 7, 8, 100, INT32_MAX}) {
    CountingSource source;
    COutputRing ring(source, fake);
    ring.Reset(8);
    ASSERT_TRUE(ring.Open(0, Stereo16(), COutputRing::MaxBuffers, 64));
    ASSERT_TRUE(ring.Start(lead, 1, 250, 1000));
    const COutputRing::Snapshot s = ring.GetSnapshot();
    EXPECT_EQ(s.queuedIndex, std::min(lead + int64_t(1), int64_t(COutputRing::MaxBuffers - 1))) << lead;
    EXPECT_EQ(s.fillIndex, s.queuedIndex + 1 == COutputRing::MaxBuffers ? 0 : s.queuedIndex + 1);
    ring.Close();
  }
}

TEST(OutputRing, NoBufferIsQueuedPastTheWriteEnd) {
  FakeAudioSystem fake;
  {
    CountingSource source;
    COutputRing ring(source, fake);
    ring.Reset(8);
    ring.SetWriteEnd(3 * 64, false);
    ASSERT_TRUE(ring.Open(0, Stereo16(), 3, 64));
    ASSERT_TRUE(ring.Start(2, 1, 250, 1000));
    EXPECT_FALSE(ring.PlayedOut());
    while (fake.CompleteOut(1) == 1) {
    }
    EXPECT_TRUE(ring.WriteEnded());
    EXPECT_EQ(fake.Samples().size(), size_t(3 * 64 * 2));
    // The device was told where the sound ends, once, and has played it.
    EXPECT_EQ(fake.Count("out.end"), 1);
    EXPECT_EQ(ring.GetPosition().played, 3 * 64);
    EXPECT_TRUE(ring.PlayedOut());
    ring.Close();
  }
}

TEST(OutputRing, FrameRendersStepUnderTheLockNothing) {
  FakeAudioSystem fake;
  {
    CountingSource source;
    COutputRing ring(source, fake);
    ring.Reset(8);
    ASSERT_TRUE(ring.Open(0, Stereo16(), 3, 2048));
    ASSERT_TRUE(ring.Start(1, 0, 250, 1000));
    ASSERT_TRUE(ring.TryLock());
    EXPECT_FALSE(ring.TryLock());
    EXPECT_EQ(ring.FrameRender(10), 1);
    EXPECT_EQ(ring.GetSnapshot().fillPos, 0);
    ring.Unlock();
    EXPECT_EQ(ring.FrameRender(10), 1);  // 10 ms at rendcnt 1000: 441 frames, rounded up to 448
    EXPECT_EQ(ring.GetSnapshot().fillPos, 448);
    EXPECT_EQ(ring.GetSnapshot().stepFrames, 448);
    ring.Close();
  }
}

TEST(OutputRingThreads, RenderThreadCallbackAndWindowThreadAgainstEachOther) {
  HeadlessAudioSystem headless{HeadlessAudioConfig{"", false, ""}};
  for (int timer : {2, 0}) {
    CountingSource source;
    COutputRing ring(source, headless);
    ring.Reset(8);
    ASSERT_TRUE(ring.Open(0, Stereo16(), 4, 512));
    ASSERT_TRUE(ring.Start(2, timer, 5, 900));
    EXPECT_EQ(ring.GetSnapshot().renderThreadRunning, timer == 2);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int i = 0;
    while (ring.GetPosition().written < 200 * 512 && std::chrono::steady_clock::now() < end) {
      ring.FrameRender(3);
      if (++i % 7 == 0 && ring.TryLock()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ring.Unlock();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(ring.GetPosition().written, 200 * 512);
    ring.Close();
    EXPECT_FALSE(ring.GetSnapshot().renderThreadRunning);
    EXPECT_EQ(source.held.load(), 0);
    for (int32_t b = 0; b < COutputRing::MaxBuffers; ++b)
      EXPECT_EQ(ring.GetSnapshot().bufferState[size_t(b)], BufferFree);
  }
}

}  // namespace
