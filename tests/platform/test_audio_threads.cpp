// The audio backends' threads: done callbacks that write the next buffer
// while the owner pauses, restarts, resets and closes. Run under the thread
// sanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/audio/HeadlessAudioSystem.h"
#include "platform/audio/SdlAudioSystem.h"
#include "platform/thread/Thread.h"

namespace {

// Buffers that a done callback writes again as long as it is told to.
struct Loop {
  std::vector<std::vector<int16_t>> data;
  std::vector<WaveBuffer> headers;
  IWaveOut* out = nullptr;
  std::atomic<int> keep{1};
  std::atomic<int> done{0};
  std::atomic<int> last{-1};
  std::atomic<int> outOfOrder{0};
  explicit Loop(int frames) : data(3, std::vector<int16_t>(size_t(frames) * 2)) {
    for (int i = 0; i < 3; ++i)
      headers.push_back(
          WaveBuffer{reinterpret_cast<uint8_t*>(data[size_t(i)].data()), uint32_t(frames) * 4, 0, i});
  }
  static void Proc(void* context, WaveBuffer* b) {
    Loop* l = static_cast<Loop*>(context);
    const int previous = l->last.exchange(int(b->user));
    if (previous >= 0 && (previous + 1) % 3 != int(b->user)) l->outOfOrder.fetch_add(1);
    l->done.fetch_add(1);
    for (int16_t& s : l->data[size_t(b->user)]) s = int16_t(s + 1);  // the owner's buffer again
    if (l->keep.load()) l->out->Write(b);
  }
};

void Exercise(IAudioSystem& system, int frames, int rounds) {
  Loop loop(frames);
  WaveFormat format;
  std::unique_ptr<IWaveOut> out = system.OpenOut(0, format, &Loop::Proc, &loop);
  ASSERT_NE(out, nullptr);
  loop.out = out.get();
  // The ring is queued paused, as the player queues its lead buffers: a
  // running output may hand the first buffer back (and the loop write it
  // again) before the others are queued, which would order the ring anew.
  out->Pause();
  for (WaveBuffer& h : loop.headers) out->Write(&h);
  out->Restart();
  for (int i = 0; i < rounds; ++i) {
    out->Pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    out->Restart();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    (void)out->Stats();
  }
  loop.keep.store(0);
  out->Reset();
  out->Close();
  const int after = loop.done.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(loop.done.load(), after) << "nothing comes back once closed";
  EXPECT_EQ(loop.outOfOrder.load(), 0);
  EXPECT_GT(after, 3);
}

}  // namespace

TEST(AudioThreads, HeadlessFastAndRealTime) {
  HeadlessAudioSystem fast(HeadlessAudioConfig{"", false, ""});
  Exercise(fast, 64, 100);
  HeadlessAudioSystem realtime(HeadlessAudioConfig{"", true, ""});
  Exercise(realtime, 64, 50);
  EXPECT_EQ(Thread::Unjoined(), 0);
}

TEST(AudioThreads, SdlDummyDriver) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlAudioSystem sdl;
  Exercise(sdl, 512, 40);
  EXPECT_EQ(Thread::Unjoined(), 0);
}
