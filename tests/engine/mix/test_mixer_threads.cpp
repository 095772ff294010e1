// The rendering thread keeps mixing while another thread switches kernels
// and amplifications: every kernel and volume table it can load is whole
// (run under tsan for the data-race check, under asan for the reads).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "MixFixtures.h"
#include "engine/mix/MixerKernel.h"
#include "engine/mix/WaveMixer.h"

namespace {

TEST(MixerThreads, KernelAndAmplificationChangeWhileRendering) {
  mixtest::TestSample ts(4000, 2, 2);
  ts.Loop(LoopPingPong, 100, 4000);
  std::atomic<int32_t> stop{0};
  std::thread render([&] {
    CVoice v;
    mixtest::Aim(v, &ts.s, 0, 0, 0x18000, 200, -40);
    std::vector<int32_t> out(2 * 512);
    while (!stop.load()) {
      ASSERT_EQ(WaveMixerRender(&v, out.data(), 512), 0);
      const char* name = __atomic_load_n(&WaveMixerInfo.name, __ATOMIC_ACQUIRE);
      ASSERT_NE(name, nullptr);
    }
  });
  for (int i = 0; i < 400; ++i) {
    WaveMixerProc(nullptr, AttachMsgSetParameter, i & 1, 0);
    WaveMixerProc(nullptr, AttachMsgAmplify, mixtest::AmplifyArgument(0.5 + (i % 7) * 0.25), 0);
  }
  stop.store(1);
  render.join();
  WaveMixerProc(nullptr, AttachMsgSetParameter, 0, 0);
  SetMixAmplify(MixDefaultAmplify);
  EXPECT_EQ(ActiveMixVolumeTable()->amplify, MixDefaultAmplify);
}

// Rows are filled on first use: threads that ask for the same rows of a new
// table at once all read them whole.
TEST(MixerThreads, RowsFilledOnFirstUseAreWholeForEveryThread) {
  SetMixAmplify(3.25);  // a value no other test uses: its rows start empty
  const MixVolumeTable* t = ActiveMixVolumeTable();
  std::vector<std::thread> readers;
  std::atomic<int> wrong{0};
  for (int k = 0; k < 4; ++k) {
    readers.emplace_back([&, k] {
      for (int n = 0; n < 256; ++n) {
        const int i = (n * 37 + k * 11) & 255;
        const int32_t* row = MixVolumeRow(t, i);
        for (int j = 0; j < 256; ++j)
          if (row[j] != static_cast<int32_t>(i * (j - 128) * (65536.0 / 3.25))) wrong.fetch_add(1);
      }
    });
  }
  for (auto& r : readers) r.join();
  EXPECT_EQ(wrong.load(), 0);
  SetMixAmplify(MixDefaultAmplify);
}

}  // namespace
