// Effects inside a song's block: channel slots, the conductor's slots and
// the master slot, with fixture libraries whose output shows what ran and
// in which order. fx_export adds its first two parameter values (5512, 127
// by default) to each left and right sample; fx_gain2 doubles the block.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/effects/EffectPlugin.h"
#include "engine/effects/EffectSlot.h"
#include "engine/sequencer/Channel.h"
#include "engine/song/Song.h"
#include "engine/song/SpineFixtures.h"
#include "support/SplitProperty.h"

namespace {

std::vector<int32_t> RenderBlock(CSong& song, int frames) {
  std::vector<int32_t> block(2 * frames, 12345);
  song.Render(block.data(), frames);
  return block;
}

void ExpectEveryFrame(const std::vector<int32_t>& block, int32_t left, int32_t right) {
  for (size_t i = 0; i < block.size(); i += 2) {
    ASSERT_EQ(block[i], left) << "frame " << i / 2;
    ASSERT_EQ(block[i + 1], right) << "frame " << i / 2;
  }
}

class SongEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    song = std::make_unique<CSong>();
    ASSERT_EQ(song->Create(0, 0, 4, 2, 3), 0);
  }
  std::unique_ptr<CSong> song;
};

TEST_F(SongEffects, NoDefaultLibraryLeavesTheMasterUnbound) {
  EXPECT_FALSE(song->MasterSlot().IsBound());  // no default.efctplug beside the tests
  ExpectEveryFrame(RenderBlock(*song, 64), 0, 0);
}

TEST_F(SongEffects, MasterEffectByName) {
  EXPECT_EQ(song->LoadMasterEffect("fx_export.efctplug"), 1);
  ASSERT_TRUE(song->MasterSlot().IsBound());
  EXPECT_EQ(song->MasterSlot().tag, -1);
  ExpectEveryFrame(RenderBlock(*song, 100), 5512, 127);
  char text[EffectDescribeTextSize];
  song->MasterSlot().DescribeParams(text);
  EXPECT_STREQ(text, "BUF:    1588 DEPTH:      7F ");

  // A path from a song or command is refused; the master is then unbound.
  EXPECT_EQ(song->LoadMasterEffect("../tests/fx_export.efctplug"), 0);
  EXPECT_FALSE(song->MasterSlot().IsBound());
  ExpectEveryFrame(RenderBlock(*song, 10), 0, 0);

  EXPECT_EQ(song->LoadMasterEffect("fx_export.efctplug"), 1);
  EXPECT_EQ(song->LoadMasterEffect(nullptr), 0);  // unloads, and unbinds first
  EXPECT_FALSE(song->MasterSlot().IsBound());
  ExpectEveryFrame(RenderBlock(*song, 10), 0, 0);
}

TEST_F(SongEffects, LoadEffectBindsTheMaster) {
  EXPECT_EQ(song->LoadEffect(3, "fx_export.efctplug"), 1);
  EXPECT_EQ(song->MasterSlot().plugin, song->GetEffectPlugin(3));
  ExpectEveryFrame(RenderBlock(*song, 32), 5512, 127);
  EXPECT_EQ(song->LoadEffect(3, "missing.efctplug"), 0);
  EXPECT_FALSE(song->MasterSlot().IsBound());
  EXPECT_EQ(song->LoadEffect(32, "fx_export.efctplug"), 0);
  EXPECT_EQ(song->LoadEffect(-1, "fx_export.efctplug"), 0);
  EXPECT_FALSE(song->MasterSlot().IsBound());
}

TEST_F(SongEffects, ChannelThenConductorThenMaster) {
  ASSERT_EQ(song->LoadEffect(2, "fx_export.efctplug"), 1);
  ASSERT_EQ(song->LoadEffect(5, "fx_gain2.efctplug"), 1);  // leaves gain x2 as the master
  CChannel* channel = song->GetChannel(1);
  CChannel* conductor = song->GetChannel(-1);
  ASSERT_NE(channel, nullptr);
  ASSERT_NE(conductor, nullptr);
  channel->SetEffect(1, 2);
  ASSERT_TRUE(channel->HasEffects());
  EXPECT_EQ(channel->EffectSlot(1).tag, 2);
  EXPECT_EQ(channel->GetEffectParam(1, 0), 5512);
  channel->SetEffectParam(1, 0, 30000);  // clamped
  EXPECT_EQ(channel->GetEffectParam(1, 0), 22050);
  channel->SetEffectParam(1, 0, 100);
  channel->SetEffectParam(1, 1, 1);
  conductor->SetEffect(0, 5);

  // Channel (+100, +1), conductor (x2), master (x2).
  ExpectEveryFrame(RenderBlock(*song, 257), 400, 4);

  // Reloading a plug-in unbinds the channel slot that used it.
  ASSERT_EQ(song->LoadEffect(2, "fx_gain2.efctplug"), 1);
  EXPECT_FALSE(channel->HasEffects());
  ExpectEveryFrame(RenderBlock(*song, 16), 0, 0);

  // Binding a slot out of range, or a plug-in index without a library, does nothing.
  channel->SetEffect(4, 2);
  channel->SetEffect(-1, 2);
  channel->SetEffect(0, 32);
  channel->SetEffect(0, 9);
  EXPECT_FALSE(channel->HasEffects());
}

TEST_F(SongEffects, SongTeardownWithBoundSlots) {
  ASSERT_EQ(song->LoadEffect(0, "fx_export.efctplug"), 1);
  ASSERT_EQ(song->LoadMasterEffect("fx_gain2.efctplug"), 1);
  song->GetChannel(0)->SetEffect(0, 0);
  song->GetChannel(-1)->SetEffect(3, 0);
  RenderBlock(*song, 8);
  song->Reset();
  song.reset();  // slots and plug-ins go in either order without touching freed instances
}

// Whether a channel renders through its slots is settled where a piece of
// a block begins and holds for the whole piece: an event inside the piece
// that leaves every slot unbound (binding a plug-in that makes no instance
// unbinds the slot first) does not drop the channel's block, so the note
// that starts there sounds from its start, wherever the blocks cut the song.
// The conductor ends at once (each block is one piece), and the channel is
// silent before the event (the slots run over a piece as they are at its
// end, so what sounds before would follow the cuts).
TEST(SongEffectEvents, UnbindingInsideAPieceKeepsTheChannelSounding) {
  spinetest::FakeVoices fake;
  tolvtest::ExpectEverySplitEqualsTheWhole(
      [] {
        auto song = std::make_unique<CSong>();
        EXPECT_EQ(song->Create(1, 1, 8, 1, 2), 0);
        EXPECT_EQ(song->LoadEffect(2, "fx_gain2.efctplug"), 1);
        EXPECT_EQ(song->LoadEffect(3, "fx_msg_nocreate.efctplug"), 1);  // the master is left unbound
        for (int t = 0; t < 2; ++t) {
          CTrackBuilder b;
          if (t == 1) {
            b.WriteInstrument(0, 0);
            b.AddWait(3);
            b.WriteSetEffect(0, 3, 0);
            b.WriteKeyOn(60, 100, 0);
          }
          b.WriteTrackEnd();
          song->GetTrack(t)->FinishFrom(b);
        }
        EXPECT_EQ(song->Rewind(0), 1);
        song->GetChannel(0)->SetEffect(0, 2);  // the first piece goes through the slot
        EXPECT_TRUE(song->GetChannel(0)->HasEffects());
        EXPECT_GT(song->samplesPerTick, 0);  // the unbinding falls inside the first piece
        return song;
      },
      20000, {1, 37, 1000, 7000}, 3);
}

}  // namespace
