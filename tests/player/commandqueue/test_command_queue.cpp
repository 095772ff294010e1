// The command queue: every operation by slot from a separately built
// library, the ring's order and bounds, and the commands carried out on a
// target in order with their texts freed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/song/Song.h"
#include "platform/library/DynamicLibrary.h"
#include "player/commandqueue/PlayerCommandQueue.h"
#include "support/TestPaths.h"

namespace {

// A stand-in for the player that logs what the queue asks of it. Effects
// whose name begins with "bad" do not load; no name answers 0 too, as the
// player's does (there is nothing to load).
class FakeTarget final : public CNeutralPlayerControl, public CNeutralPlayerView {
 public:
  PlayerFaces Faces() { return {.control = this, .view = this}; }
  // The handle plug-ins are given: this object, as an opaque pointer.
  CPlayer* PlayerHandle() override { return reinterpret_cast<CPlayer*>(this); }
  CSong* GetCurrentSong() const override { return song; }
  void StartCapture() override { log.push_back("capture on"); }
  void StopCapture() override { log.push_back("capture off"); }
  int32_t Open(const OpenRequest& request) override {
    log.push_back(request.kind == OpenKind::NoNewFile ? "output open" : "open " + request.path);
    return 1;
  }
  int32_t Stop(int32_t mode) override {
    log.push_back(mode == StopClose ? "output close" : "stop " + std::to_string(mode));
    return 1;
  }
  int32_t SetEffect(const char* name) override {
    log.push_back(std::string("effect ") + name);
    return *name && std::string(name).rfind("bad", 0) != 0 ? 1 : 0;
  }

  CSong* song = nullptr;
  std::vector<std::string> log;
};

class CommandQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { queue.Init(target.Faces()); }
  FakeTarget target;
  CPlayerCommandQueue queue;
};

using CallByIndex = intptr_t (*)(CCommandQueue*, int32_t, intptr_t, intptr_t, intptr_t);
using PostEffect = int32_t (*)(CCommandQueue*, const char*);

TEST_F(CommandQueueTest, EverySlotFromASeparateLibrary) {
  IDynamicLibraries& libs = SystemLibraries();
  ModuleHandle lib = libs.Open((tolvtest::TestDir() + "/queuecaller.so").c_str());
  ASSERT_NE(lib, nullptr);
  auto call = reinterpret_cast<CallByIndex>(libs.Symbol(lib, "QueueCallByIndex"));
  auto post = reinterpret_cast<PostEffect>(libs.Symbol(lib, "QueuePostEffect"));
  ASSERT_NE(call, nullptr);
  ASSERT_NE(post, nullptr);
  CCommandQueue* q = &queue;

  EXPECT_EQ(call(q, SlotQueueGetPlayer, 0, 0, 0), reinterpret_cast<intptr_t>(&target));
  EXPECT_EQ(call(q, SlotQueueGetSong, 0, 0, 0), 0);
  EXPECT_EQ(call(q, SlotQueueGetLiveDevice, 0, 0, 0), 0);  // no current song
  EXPECT_EQ(call(q, SlotQueueGetRecordDevice, 0, 0, 0), 0);
  CSong song;
  target.song = &song;
  EXPECT_EQ(call(q, SlotQueueGetSong, 0, 0, 0), reinterpret_cast<intptr_t>(&song));
  EXPECT_EQ(call(q, SlotQueueGetLiveDevice, 0, 0, 0), reinterpret_cast<intptr_t>(song.liveDevice));
  EXPECT_EQ(call(q, SlotQueueGetRecordDevice, 0, 0, 0), reinterpret_cast<intptr_t>(song.recordDevice));
  EXPECT_NE(song.liveDevice, nullptr);

  EXPECT_EQ(call(q, SlotQueuePost, CmdCapture, 1, 0), 1);
  const char* name = "echofold.efctplug";
  EXPECT_EQ(call(q, SlotQueuePostSetEffect, reinterpret_cast<intptr_t>(name), 0, 0), 1);
  EXPECT_EQ(post(q, "lofi.efctplug"), 1);
  EXPECT_EQ(post(q, nullptr), 0);
  EXPECT_EQ(queue.Pending(), 3);
  queue.Process();
  EXPECT_EQ(target.log,
            (std::vector<std::string>{"capture on", "effect echofold.efctplug", "effect lofi.efctplug"}));
  target.song = nullptr;
  libs.Close(lib);
}

TEST_F(CommandQueueTest, CommandsInOrder) {
  // Two effects in one frame: both applied in order, both texts freed
  // (LeakSanitizer would report them).
  EXPECT_EQ(queue.PostSetEffect("first.efctplug"), 1);
  EXPECT_EQ(queue.PostSetEffect("second.efctplug"), 1);
  EXPECT_EQ(queue.Post(CmdOutput, 0, 0), 1);
  EXPECT_EQ(queue.Post(CmdOutput, 1, 0), 1);
  EXPECT_EQ(queue.Post(7, 1, 2), 1);  // skipped
  EXPECT_EQ(queue.Post(CmdCapture, 0, 0), 1);
  EXPECT_EQ(queue.Post(CmdSetEffect, 0, 0), 1);  // no text: nothing to apply
  queue.Process();
  EXPECT_EQ(target.log, (std::vector<std::string>{"effect first.efctplug", "effect second.efctplug",
                                                  "output close", "output open", "capture off"}));
  EXPECT_EQ(queue.Pending(), 0);
  queue.Process();
  EXPECT_EQ(target.log.size(), 5u);
}

// The window says "Load Effectplugin Error!" when a drain answers more
// than 0: each chosen effect that did not load counts, choosing none does
// not, and other commands never do.
TEST_F(CommandQueueTest, ProcessCountsTheEffectsThatDidNotLoad) {
  struct Case {
    std::vector<const char*> effects;
    int32_t refused;
  };
  const Case cases[] = {
      {{"fold.efctplug"}, 0},
      {{"bad.efctplug"}, 1},
      {{""}, 0},
      {{"bad1", "good", "bad2", ""}, 2},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(queue.Post(CmdCapture, 1, 0), 1);
    for (const char* name : c.effects) ASSERT_EQ(queue.PostSetEffect(name), 1);
    ASSERT_EQ(queue.Post(CmdOutput, 0, 0), 1);
    EXPECT_EQ(queue.Process(), c.refused) << c.effects.size() << " effects";
    EXPECT_EQ(target.log.size(), c.effects.size() + 2);
    target.log.clear();
  }
}

TEST_F(CommandQueueTest, SixtyFourOnePerDrainWrapAround) {
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(queue.Post(CmdOutput, i & 1, 0), 1);
    queue.Process();
    ASSERT_EQ(target.log.size(), size_t(i + 1));
    EXPECT_EQ(target.log.back(), i & 1 ? "output open" : "output close");
  }
  // And once more round the ring.
  EXPECT_EQ(queue.PostSetEffect("again"), 1);
  queue.Process();
  EXPECT_EQ(target.log.back(), "effect again");
}

TEST_F(CommandQueueTest, AFullRingRefuses) {
  for (int i = 0; i < 63; ++i) ASSERT_EQ(queue.PostSetEffect(("fx" + std::to_string(i)).c_str()), 1) << i;
  EXPECT_EQ(queue.Pending(), 63);
  EXPECT_EQ(queue.Post(CmdCapture, 1, 0), 0);  // the 64th pending
  EXPECT_EQ(queue.PostSetEffect("lost"), 0);   // its copy is freed
  queue.Process();
  ASSERT_EQ(target.log.size(), 63u);
  EXPECT_EQ(target.log.front(), "effect fx0");
  EXPECT_EQ(target.log.back(), "effect fx62");
  EXPECT_EQ(queue.Post(CmdCapture, 1, 0), 1);
}

TEST(CommandQueue, PendingTextsFreedWithTheQueue) {
  FakeTarget target;
  {
    CPlayerCommandQueue queue;
    queue.Init(target.Faces());
    queue.PostSetEffect("never run");
    queue.Post(CmdOutput, 1, 0);
    queue.PostSetEffect("nor this");
  }
  EXPECT_TRUE(target.log.empty());

  // Without a player the commands do nothing, their texts freed.
  CPlayerCommandQueue lone;
  EXPECT_EQ(lone.GetPlayer(), nullptr);
  EXPECT_EQ(lone.GetLiveDevice(), nullptr);
  lone.PostSetEffect("dropped");
  lone.Process();
  EXPECT_EQ(lone.Pending(), 0);
}

}  // namespace
