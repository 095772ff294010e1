// The loader plug-in between threads: one song renders through the
// streaming loader while the other is opened with it (run under tsan too).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "CSoundDevice.h"
#include "LoaderInfo.h"
#include "TestLoaderFixture.h"
#include "engine/song/Song.h"
#include "loading/LoaderList.h"

namespace {

// While one song renders through the streaming loader, the other song is
// opened with the same loader again and again: never two threads inside it.
TEST_F(TestLoaderPlugin, NeverTwoThreadsInsideTheLoader) {
  TestLoaderConfig c = TestLoaderDefaults;
  c.streaming = 1;
  c.renderFrames = 64;
  c.renderSleepUs = 50;
  Configure(c);
  CLoaderList list;
  ASSERT_EQ(list.AddExtension("tlt", path.c_str()), 1);
  CSong songs[2];
  for (auto& s : songs) {
    s.Create(0, 0, 2, 1, 2);
    s.SetServices(list.Services());
  }
  ASSERT_EQ(list.OpenSong(&songs[0], "a.tlt", 0, LoadFlagAll), 0);
  std::atomic<int32_t> stop{0};
  std::thread renderer([&] {
    std::vector<int32_t> block(2 * 256);
    while (!stop.load())
      for (auto& s : songs) s.Render(block.data(), 256);
  });
  for (int i = 0; i < 40; ++i) {
    CSong& target = songs[(i + 1) % 2];
    EXPECT_EQ(list.OpenSong(&target, "b.tlt", 0, LoadFlagAll), 0);
    uint8_t header[LoaderFileHeaderBytes + 1] = {};
    LoaderFileInfo info = {};
    target.liveDevice->ProbeFile(header, &info);
    std::this_thread::yield();
  }
  stop = 1;
  renderer.join();
  EXPECT_EQ(maxInside(), 1);
  // Every render was preceded by an Attach naming the song whose render it was.
  auto entries = Log();
  for (size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].message != LoaderMsgRender) continue;
    ASSERT_EQ(entries[i - 1].message, LoaderMsgAttach);
    const CSong* attached = reinterpret_cast<const CSong*>(entries[i - 1].a);
    EXPECT_EQ(reinterpret_cast<intptr_t>(attached->liveDevice), entries[i].a);
  }
}

}  // namespace
