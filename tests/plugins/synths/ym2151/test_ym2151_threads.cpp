// One synth library serves both songs: while the render thread plays a
// CYM song through it, the loader thread loads, renders and drops other
// CYM songs through the same library.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "LoaderInfo.h"
#include "engine/song/Song.h"
#include "plugins/loaders/LoaderFixtures.h"
#include "plugins/loaders/opmlog/CymReader.h"
#include "support/TestPaths.h"

namespace {

std::vector<uint8_t> Log(int kc, int ticks) {
  std::vector<uint8_t> log = {0x20, 0xC7, 0x28, uint8_t(kc), 0x40, 0x01, 0x60, 0x00, 0x80, 0x1F,
                              0xE0, 0x0F, 0x68, 0x7F,        0x70, 0x7F, 0x78, 0x7F, 0x08, 0x08};
  log.resize(log.size() + size_t(ticks), 0);
  return log;
}

TEST(Ym2151Threads, LoaderThreadAttachesWhileTheRendererPlays) {
  loadertest::BinModuleCache modules;
  {
    CSong playing(modules.services);
    const std::vector<uint8_t> log = Log(0x4A, 100000);
    ASSERT_EQ(opmlog::ReadCymBytes(&playing, log.data(), log.size(), LoadFlagAll), 0);
    playing.playState = 1;
    std::atomic<int32_t> stop{0};
    std::atomic<int64_t> loudest{0};
    std::atomic<int32_t> blocks{0};
    std::thread renderer([&] {
      std::vector<int32_t> block(2 * 512);
      while (!stop.load()) {
        playing.Render(block.data(), 512);
        int64_t peak = 0;
        for (int32_t s : block) peak = std::max<int64_t>(peak, std::llabs(s));
        if (peak > loudest.load()) loudest.store(peak);
        blocks.fetch_add(1);
      }
    });
    for (int i = 0; i < 30; ++i) {
      CSong standby(modules.services);
      const std::vector<uint8_t> other = Log(0x3A + i % 3, 50);
      ASSERT_EQ(opmlog::ReadCymBytes(&standby, other.data(), other.size(), LoadFlagAll), 0);
      std::vector<int32_t> block(2 * 256);
      for (int b = 0; b < 4; ++b) standby.Render(block.data(), 256);
    }
    // On a loaded machine the renderer may start late: it plays a few
    // blocks of the note before it stops (ten seconds at the most).
    for (int waited = 0; blocks.load() < 16 && waited < 10000; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = 1;
    renderer.join();
    EXPECT_GT(loudest.load(), 1000000);
  }
}

}  // namespace
