// Envelopes, their cursors, IT envelope blocks and the LFO tables.
#include <gtest/gtest.h>

#include <vector>

#include "engine/sequencer/Envelope.h"
#include "engine/sequencer/WaveTable.h"

namespace {

CEnvelope Points(std::initializer_list<std::pair<int, int>> points, int segments = 1) {
  CEnvelope e;
  e.Allocate(static_cast<int>(points.size()), segments);
  for (auto [t, v] : points) e.AddPoint(t, v);
  return e;
}

// Steps a fresh cursor n times and returns every value.
std::vector<int> StepN(const CEnvelope& e, CEnvelopeCursor& c, int n) {
  std::vector<int> values;
  for (int i = 0; i < n; ++i) values.push_back(e.Step(1, c));
  return values;
}

int Tick(const CEnvelopeCursor& c) { return static_cast<int16_t>(static_cast<uint32_t>(c.position) >> 16); }

// An IT envelope block: flags, nodes (value, tick), loop and sustain nodes.
std::vector<uint8_t> ItBlock(uint8_t flags, std::vector<std::pair<int, int>> nodes, int loopB = 0,
                             int loopE = 0, int susB = 0, int susE = 0, int count = -1) {
  std::vector<uint8_t> b(82, 0);
  b[0] = flags;
  b[1] = static_cast<uint8_t>(count >= 0 ? count : nodes.size());
  b[2] = loopB;
  b[3] = loopE;
  b[4] = susB;
  b[5] = susE;
  for (size_t i = 0; i < nodes.size() && i < 25; ++i) {
    b[6 + 3 * i] = static_cast<uint8_t>(nodes[i].first);
    b[7 + 3 * i] = nodes[i].second & 0xFF;
    b[8 + 3 * i] = nodes[i].second >> 8;
  }
  return b;
}

TEST(Envelope, InterpolatesAndEndsAfterTheLastPoint) {
  CEnvelope e = Points({{0, 0}, {10, 100}});
  struct Case {
    int tick, value;
  } cases[] = {{0, 0}, {5, 50}, {10, 100}};
  for (auto [tick, value] : cases) {
    CEnvelopeCursor c;
    e.StartCursor(c);
    c.position = (tick - 1) * 0x10000;  // one step lands on the tick (tick -1 reads as 0)
    EXPECT_EQ(e.Step(1, c), value) << tick;
    EXPECT_GT(c.state, 0);
  }
  CEnvelopeCursor c;
  e.StartCursor(c);
  StepN(e, c, 10);
  EXPECT_EQ(e.Step(1, c), 100);  // tick 11
  EXPECT_EQ(c.state, -1);
  EXPECT_EQ(e.Step(1, c), 0);  // an ended cursor gives 0
}

TEST(Envelope, AddPointKeepsOrderAndGrows) {
  CEnvelope e;
  EXPECT_EQ(e.AddPoint(10, 1), 0);  // allocates 4 empty points first
  EXPECT_EQ(e.enabled, 1);
  EXPECT_EQ(e.AddPoint(5, 2), 0);
  EXPECT_EQ(e.AddPoint(7, 3), 1);
  EXPECT_EQ(e.AddPoint(20, 4), 3);
  EXPECT_EQ(e.pointCount, 4);
  EXPECT_EQ(e.AddPoint(30, 5), 4);  // grew by one
  EXPECT_EQ(e.pointCount, 5);
  const int expected[] = {5, 7, 10, 20, 30};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(e.points[i].position, expected[i]);
  // Equal positions go after the existing point.
  EXPECT_EQ(e.AddPoint(7, 9), 2);
  EXPECT_EQ(e.points[1].value, 3);
  EXPECT_EQ(e.points[2].value, 9);
  EXPECT_EQ(e.AddPoint(EnvEmptyPosition, 1), -1);  // nothing lies beyond it
}

TEST(Envelope, AddSegmentOrdersByStartAndDropsWhenFull) {
  CEnvelope e;
  e.Allocate(2, 3);
  e.AddSegment(EnvSegLoop, 10, 20);
  e.AddSegment(EnvSegPingPong, 2, 6);
  e.AddSegment(EnvSegLoop, 5, 5);  // one-point loop is a sustain
  EXPECT_EQ(e.segments[0].kind, EnvSegPingPong);
  EXPECT_EQ(e.segments[1].kind, EnvSegSustain);
  EXPECT_EQ(e.segments[2].start, 10);
  e.AddSegment(EnvSegLoop, 30, 40);  // no free slot
  EXPECT_EQ(e.segments[2].start, 10);
}

TEST(Envelope, LoopCyclesBetweenItsPoints) {
  CEnvelope e = Points({{0, 0}, {4, 40}, {8, 80}, {12, 0}});
  e.AddSegment(EnvSegLoop, 4, 8);
  CEnvelopeCursor c;
  e.StartCursor(c);
  auto v = StepN(e, c, 40);
  EXPECT_EQ(v[3], 40);  // tick 4
  EXPECT_EQ(v[7], 40);  // tick 8 became 4
  for (size_t i = 4; i < v.size(); ++i) {
    EXPECT_GE(v[i], 40);
    EXPECT_LT(v[i], 80);
  }
  EXPECT_GT(c.state, 0);
  EXPECT_EQ(c.segmentKind, EnvSegLoop);
}

TEST(Envelope, ItSustainHoldsUntilKeyOff) {
  auto block = ItBlock(1 | 4, {{0, 0}, {10, 5}, {30, 10}, {60, 20}}, 0, 0, 2, 2);
  CEnvelope e;
  ASSERT_EQ(e.LoadItEnvelope(block.data()), 1);
  ASSERT_EQ(e.segmentCount, 1);
  EXPECT_EQ(e.segments[0].kind, EnvSegSustain);
  CEnvelopeCursor c;
  e.StartCursor(c);
  auto v = StepN(e, c, 30);
  EXPECT_EQ(v.back(), 30);
  EXPECT_EQ(Tick(c), 10);
  c.Release();
  v = StepN(e, c, 10);
  EXPECT_EQ(v.back(), 60);  // tick 20
  StepN(e, c, 1);
  EXPECT_EQ(c.state, -1);
}

TEST(Envelope, ItSustainLoopComesFirstAndKeyOffMovesOnToTheLoop) {
  // The ordinary loop (nodes 0-1, ticks 0-4) lies before the sustain loop
  // (nodes 2-3, ticks 8-12): the cursor keeps to the sustain loop until key
  // off, then the ordinary loop runs.
  auto block = ItBlock(1 | 2 | 4, {{10, 0}, {20, 4}, {30, 8}, {40, 12}, {0, 16}}, 0, 1, 2, 3);
  CEnvelope e;
  ASSERT_EQ(e.LoadItEnvelope(block.data()), 1);
  ASSERT_EQ(e.segmentCount, 2);
  EXPECT_EQ(e.segments[0].kind, EnvSegSustain);
  EXPECT_EQ(e.segments[0].start, 8);
  EXPECT_EQ(e.segments[0].end, 12);
  EXPECT_EQ(e.segments[1].kind, EnvSegLoop);
  CEnvelopeCursor c;
  e.StartCursor(c);
  EXPECT_EQ(e.StartValue(), 10);
  for (int v : StepN(e, c, 40)) EXPECT_LE(v, 40);
  EXPECT_GE(Tick(c), 8);
  EXPECT_LT(Tick(c), 12);
  EXPECT_TRUE(e.Loops(c));
  e.KeyOff(c);
  EXPECT_EQ(c.segment, 1);
  std::vector<int> after = StepN(e, c, 20);
  EXPECT_GE(Tick(c), 0);
  EXPECT_LT(Tick(c), 4);
  for (size_t i = 2; i < after.size(); ++i) EXPECT_LE(after[i], 20) << i;
  EXPECT_GT(c.state, 0);
  // A one-node sustain stays a hold; a key off before any step passes it.
  auto hold = ItBlock(1 | 4, {{0, 0}, {64, 4}, {0, 8}}, 0, 0, 1, 1);
  ASSERT_EQ(e.LoadItEnvelope(hold.data()), 1);
  EXPECT_EQ(e.segments[0].start, e.segments[0].end);
  e.StartCursor(c);
  EXPECT_TRUE(e.BeforeHold(c));
  e.KeyOff(c);
  StepN(e, c, 9);
  EXPECT_EQ(c.state, -1);
}

TEST(Envelope, PingPongKeyOffTurnsForwardAndReleaseLeavesIt) {
  CEnvelope e = Points({{0, 0}, {10, 100}, {20, 200}});
  e.AddSegment(EnvSegPingPong, 2, 6);
  CEnvelopeCursor c;
  e.StartCursor(c);
  StepN(e, c, 8);  // up to 6, turned, now running back
  ASSERT_LT(c.step, 0);
  c.Release();
  EXPECT_GT(c.step, 0);
  // Still inside the segment: it swings on.
  StepN(e, c, 20);
  EXPECT_GT(c.state, 0);
  EXPECT_LE(Tick(c), 6);

  for (int i = 0; i < 10 && c.step > 0; ++i) e.Step(1, c);
  ASSERT_LT(c.step, 0);
  // A release while running back still runs on to the last point and ends.
  c.LeaveSegments();
  EXPECT_GT(c.step, 0);
  StepN(e, c, 30);
  EXPECT_EQ(c.state, -1);
}

TEST(Envelope, PassingTheLastStopMarkerEndsWithZero) {
  CEnvelope e = Points({{0, 50}, {100, 50}}, 1);
  e.AddSegment(EnvSegEnd, 0, 5);
  CEnvelopeCursor c;
  e.StartCursor(c);
  auto v = StepN(e, c, 5);
  EXPECT_EQ(v[3], 50);
  EXPECT_EQ(v[4], 0);
  EXPECT_EQ(c.state, -1);
  EXPECT_EQ(c.value, 0);
}

TEST(Envelope, ItBlockClampsTicksNodesAndSignedValues) {
  std::vector<std::pair<int, int>> nodes;
  for (int i = 0; i < 25; ++i) nodes.push_back({static_cast<uint8_t>(-i), i * 10});
  nodes[24].second = 1200;
  auto block = ItBlock(1, nodes, 0, 0, 0, 0, 30);  // claims 30 nodes
  CEnvelope e;
  ASSERT_EQ(e.LoadItEnvelope(block.data(), 1), 1);
  EXPECT_EQ(e.pointCount, 25);
  EXPECT_EQ(e.points[24].position, 999);
  EXPECT_EQ(block[6 + 3 * 24 + 1] | block[6 + 3 * 24 + 2] << 8, 999);
  EXPECT_EQ(e.points[3].value, -3);
  EXPECT_EQ(e.segmentCount, 0);

  CEnvelope unsignedValues;
  unsignedValues.LoadItEnvelope(block.data());
  EXPECT_EQ(unsignedValues.points[3].value, 253);

  auto off = ItBlock(0, {{1, 0}});
  EXPECT_EQ(e.LoadItEnvelope(off.data()), 0);
  EXPECT_EQ(e.enabled, 0);
  // Loop nodes beyond the node count add no segment.
  auto badLoop = ItBlock(1 | 2, {{0, 0}, {1, 5}}, 0, 7);
  EXPECT_EQ(e.LoadItEnvelope(badLoop.data()), 1);
  EXPECT_EQ(e.segments[0].kind, EnvSegFree);
}

TEST(Envelope, CopyFromMakesItsOwnArrays) {
  CEnvelope a = Points({{0, 1}, {4, 2}});
  a.AddSegment(EnvSegLoop, 0, 4);
  CEnvelope b;
  b.CopyFrom(a);
  ASSERT_NE(b.points, a.points);
  EXPECT_EQ(b.pointCount, 2);
  EXPECT_EQ(b.points[1].value, 2);
  EXPECT_EQ(b.segments[0].end, 4);
  CEnvelope off;
  b.CopyFrom(off);
  EXPECT_EQ(b.enabled, 0);
  CEnvelope moved(std::move(a));
  EXPECT_EQ(a.points, nullptr);
  EXPECT_EQ(moved.points[0].value, 1);
}

TEST(WaveTable, GeneratorShapes) {
  EXPECT_EQ(SawWave(0, 256), -256);
  EXPECT_EQ(SawWave(128, 256), 0);
  EXPECT_EQ(SawWave(255, 256), 254);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(SquareWave(i, 256), i < 128 ? 256 : -256);
  EXPECT_EQ(SineWave(0, 256), 0);
  EXPECT_EQ(SineWave(64, 256), 256);
  EXPECT_EQ(SineWave(192, 256), -256);
  EXPECT_EQ(SineWave(32, 256), 181);

  CWaveTable t;
  EXPECT_EQ(t.Fill(SawWave, 256), 1);
  EXPECT_EQ(t.filled, 1);
  EXPECT_EQ(t.count, 256);
  EXPECT_EQ(t.step, 0x10000);
  EXPECT_EQ(t.amplitude, 256);
  EXPECT_EQ(t.values[255], 254);
}

}  // namespace
