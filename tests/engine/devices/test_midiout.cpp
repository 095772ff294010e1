// The MIDI output queue with the recording port: ordering, timing, the
// hand-over of blocks to the timer, full blocks, open and close.
#include <gtest/gtest.h>

#include "engine/devices/MidiOut.h"
#include "support/platform/FakeMidiOut.h"

namespace {

class MidiOut : public ::testing::Test {
 protected:
  void TearDown() override { out.reset(); }
  std::vector<uint32_t> Messages() const {
    std::vector<uint32_t> m;
    for (const auto& s : fake.sent) m.push_back(s.message);
    return m;
  }
  FakeMidiOutSystem fake;
  std::unique_ptr<CMidiOut> out = std::make_unique<CMidiOut>();
};

TEST_F(MidiOut, QueueStampsAndSortsMessages) {
  EXPECT_EQ(out->Queue(44100, 0x90, 60, 100), 1);
  EXPECT_EQ(out->WriteBlock()[0].time, 1002);
  EXPECT_EQ(out->WriteBlock()[0].message, 0x90 | 60 << 8 | 100 << 16);
  EXPECT_EQ(out->WriteBlock()[0].used, 1);
  out->Reset();
  out->Queue(10 * 44, 0x90, 1, 0);
  out->Queue(5 * 44, 0x90, 2, 0);
  out->Queue(10 * 44, 0x90, 3, 0);
  EXPECT_EQ(out->WriteBlock()[0].message & 0xFF00, 2 << 8);
  EXPECT_EQ(out->WriteBlock()[1].message & 0xFF00, 1 << 8);
  EXPECT_EQ(out->WriteBlock()[2].message & 0xFF00, 3 << 8);
  // Bytes are taken as bytes.
  out->Queue(0, 0x1C0, 0x105, 0x1FF);
  EXPECT_EQ(out->WriteBlock()[0].message, 0xC0 | 5 << 8 | 0xFF << 16);
}

TEST_F(MidiOut, OpenStartsTheTimerAndCloseStopsIt) {
  ASSERT_EQ(out->Open(fake, 0), 1);
  EXPECT_EQ(fake.opened, 1);
  EXPECT_EQ(fake.timersStarted, 1);
  EXPECT_EQ(fake.periodMs, 3);
  EXPECT_TRUE(out->IsOpen());
  out->Close();
  EXPECT_EQ(fake.timersStopped, 1);
  EXPECT_EQ(fake.closed, 1);
  EXPECT_FALSE(out->IsOpen());
  fake.refuseOpen = true;
  EXPECT_EQ(out->Open(fake, 0), 0);
  EXPECT_EQ(fake.timersStarted, 1);  // no timer without a device
  out.reset();                       // the destructor closes
  EXPECT_EQ(fake.closed, 1);
}

TEST_F(MidiOut, MessagesAreSentWhenDueInTimeOrderOnePerTick) {
  ASSERT_EQ(out->Open(fake, 0), 1);
  out->Queue(10 * 44, 0x90, 1, 0);
  out->Queue(5 * 44, 0x90, 2, 0);
  out->Queue(10 * 44, 0x90, 3, 0);
  fake.Tick(1);  // 3 ms: nothing due, the write block stays with the render side
  EXPECT_TRUE(fake.sent.empty());
  EXPECT_EQ(out->elapsed, 3);
  EXPECT_EQ(out->readBlock, out->writeBlock);
  fake.Tick(1);  // 6 ms: the first message is due, the block is handed over
  ASSERT_EQ(fake.sent.size(), 1u);
  EXPECT_EQ(fake.sent[0].message >> 8 & 0xFF, 2u);
  EXPECT_NE(out->readBlock, out->writeBlock);
  fake.Tick(1);  // 9 ms: not yet
  EXPECT_EQ(fake.sent.size(), 1u);
  fake.Tick(1);  // 12 ms: one of the two due messages per tick
  ASSERT_EQ(fake.sent.size(), 2u);
  fake.Tick(1);
  ASSERT_EQ(fake.sent.size(), 3u);
  EXPECT_EQ(fake.sent[1].message >> 8 & 0xFF, 1u);
  EXPECT_EQ(fake.sent[2].message >> 8 & 0xFF, 3u);
  EXPECT_EQ(out->readBlock, out->writeBlock);  // everything sent, nothing twice
  fake.Tick(10);
  EXPECT_EQ(fake.sent.size(), 3u);
  // Messages queued after the hand-over go out in a block of their own.
  out->Queue(0, 0xB0, 7, 100);
  fake.Tick(1);
  ASSERT_EQ(fake.sent.size(), 4u);
  EXPECT_EQ(fake.sent[3].message, 0xB0u | 7 << 8 | 100 << 16);
}

TEST_F(MidiOut, ThreeDueEventsNeedThreeTicks) {
  ASSERT_EQ(out->Open(fake, 0), 1);
  for (int i = 0; i < 3; ++i) out->Queue(0, 0x90, i, 1);
  fake.Tick(1);
  EXPECT_EQ(fake.sent.size(), 1u);
  fake.Tick(1);
  EXPECT_EQ(fake.sent.size(), 2u);
  fake.Tick(1);
  EXPECT_EQ(fake.sent.size(), 3u);
}

TEST_F(MidiOut, FullBlocksMoveOnAndOverflowIsCounted) {
  ASSERT_EQ(out->Open(fake, 0), 1);
  const int capacity = CMidiOut::BlockCount * CMidiOut::BlockEvents;
  // Far in the future: the timer sends nothing meanwhile.
  for (int i = 0; i < capacity + 5; ++i) out->Queue(1000000 * 44, 0x90, i & 0x7F, 1);
  // 31 blocks handed over, the last one being written: the rest is dropped.
  EXPECT_EQ(out->dropped, capacity + 5 - capacity);
  EXPECT_EQ(out->writeBlock, CMidiOut::BlockCount - 1);
  EXPECT_EQ(out->writeCount, CMidiOut::BlockEvents);
  for (int b = 0; b + 1 < CMidiOut::BlockCount; ++b) EXPECT_EQ(out->blockCount[b], CMidiOut::BlockEvents);
}

TEST_F(MidiOut, ResetEmptiesTheQueue) {
  out->Queue(100, 0x90, 1, 1);
  out->Reset();
  EXPECT_EQ(out->writeCount, 0);
  EXPECT_EQ(out->elapsed, 0);
  EXPECT_EQ(out->period, 3);
  EXPECT_EQ(out->WriteBlock()[0].used, 0);
}

}  // namespace
