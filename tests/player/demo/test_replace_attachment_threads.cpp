// ReplaceAttachment against a rendering thread: the window thread swaps the
// voice renderer of the current song's attachment slot while another
// thread renders blocks of that song and reads the slot, each holding the
// song-busy word taken by compare-exchange. Run under the thread sanitizer,
// any access outside the word is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/mix/Attachment.h"
#include "engine/song/Song.h"
#include "player/demo/DemoManager.h"
#include "player/demo/HostServices.h"
#include "support/FakePlayer.h"
#include "support/TestPaths.h"

namespace {

TEST(ReplaceAttachmentThreads, TheSlotChangesOnlyWhileNoBlockRenders) {
  tolvtest::FakePlayer player;
  CDemoManager manager(nullptr);
  manager.AttachPlayer(player.Faces());
  CSong song;
  ASSERT_EQ(song.Create(1, 1, 4, 2, 3), 0);
  player.song = &song;
  const std::string synth = tolvtest::BinDir() + "/testsynth.hsp";

  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0}, overlaps{0};
  std::atomic<int> holders{0};
  std::thread renderer([&] {
    std::vector<int32_t> block(2 * 256);
    while (!stop.load()) {
      if (!player.TryTakeSongBusy()) {
        std::this_thread::yield();
        continue;
      }
      if (holders.fetch_add(1) != 0) overlaps.fetch_add(1);
      song.Render(block.data(), 256);
      // What a voice of that slot reads while it renders.
      const CAttachment* slot = song.GetAttachment(2);
      volatile bool attached = slot->attached != 0 && slot->info.proc != nullptr;
      (void)attached;
      holders.fetch_sub(1);
      player.ReleaseSongBusy();
      blocks.fetch_add(1);
      std::this_thread::yield();
    }
  });
  // The calls below are the manager's plug-in code.
  const CHostServicesScope services(manager);
  CallBackTable& table = HostCallBacks();
  int replaced = 0;
  for (int i = 0; i < 40; ++i) {
    // Replacing holds the word like a block does.
    const int32_t result = table.ReplaceAttachment(2, i % 4 == 3 ? "absent.hsp" : synth.c_str());
    if (result == 1) ++replaced;
    EXPECT_EQ(result, i % 4 == 3 ? 0 : 1);
  }
  while (blocks.load() < 40) std::this_thread::yield();
  stop.store(true);
  renderer.join();
  EXPECT_EQ(replaced, 30);
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(player.songBusy.load(), 0);
  player.song = nullptr;
}

}  // namespace
