// How voices end: key off and release with each sample release mode (the
// envelope's own end, a tracker's note fade, a patch's release from the
// level reached), sustain loops, and envelopes that have ended.
#include <gtest/gtest.h>

#include <vector>

#include "engine/sequencer/Envelope.h"
#include "engine/sequencer/Sample.h"
#include "engine/sequencer/Voice.h"
#include "tests/engine/sequencer/VoiceFixture.h"

namespace {

using namespace voicetest;
using Points = std::vector<std::pair<int, int>>;

class VoiceRelease : public Voice {
 protected:
  // The sample's volume envelope: points, then segments in the order given.
  void VolumeEnvelope(const Points& points, const std::vector<EnvelopeSegment>& segments = {},
                      int32_t step = 0x10000) {
    CEnvelope& e = sample->VolumeEnvelope();
    e.Allocate(int(points.size()), int(segments.size()));
    for (auto [tick, value] : points) e.AddPoint(tick, value);
    for (size_t i = 0; i < segments.size(); ++i) e.segments[i] = segments[i];
    e.step = step;
  }
  // Renders whole ticks until the voice ends or `limit` ticks; the volume
  // of each tick's frames (the value of the tick before).
  std::vector<int> Ticks(int limit) {
    std::vector<int> volumes;
    for (int i = 0; i < limit; ++i) {
      rec.renders.clear();
      const int r = RenderFrames(kTick);
      if (!rec.renders.empty()) volumes.push_back(rec.renders[0].volume);
      if (r != 0) break;
    }
    return volumes;
  }
  bool Ended() const { return voice->state == VoiceStateFree; }
};

constexpr EnvelopeSegment Hold(int tick) { return {tick, tick, EnvSegSustain, 0}; }
constexpr EnvelopeSegment SustainLoop(int a, int b) { return {a, b, EnvSegSustain, 0}; }
constexpr EnvelopeSegment Loop(int a, int b) { return {a, b, EnvSegLoop, 0}; }

TEST_F(VoiceRelease, KeyOffBeforeTheFirstTickPassesTheHold) {
  VolumeEnvelope({{0, 100}, {5, 200}, {10, 0}}, {Hold(5)});
  voice->NoteOn(60, 255);
  voice->KeyOff();  // the cursor has looked at no segment yet
  Ticks(40);
  EXPECT_TRUE(Ended());
}

TEST_F(VoiceRelease, SustainLoopHoldsUntilKeyOffThenTheTailEndsTheNote) {
  sample->releaseMode = SampleReleaseFade;
  sample->releaseRate = 0;  // no fadeout: the tail alone ends it
  VolumeEnvelope({{0, 0}, {2, 200}, {4, 100}, {8, 40}, {12, 0}}, {SustainLoop(2, 4)});
  voice->NoteOn(60, 255);
  std::vector<int> held = Ticks(30);
  ASSERT_EQ(held.size(), 30u);
  for (size_t i = 2; i < held.size(); ++i) {
    EXPECT_GE(held[i], 100) << i;  // inside the loop
    EXPECT_LE(held[i], 200) << i;
  }
  voice->KeyOff();
  std::vector<int> tail = Ticks(30);
  EXPECT_TRUE(Ended());
  ASSERT_GE(tail.size(), 8u);
  ASSERT_LE(tail.size(), 12u);
  for (size_t i = 1; i + 1 < tail.size(); ++i)
    EXPECT_LE(tail[i + 1], tail[i]) << i;  // it falls as the tail says
  EXPECT_LE(tail.back(), 10);
}

TEST_F(VoiceRelease, LoopAfterTheSustainLoopRunsOnAndTheNoteFades) {
  sample->releaseMode = SampleReleaseFade;
  sample->releaseRate = 0x10000 / 20;
  VolumeEnvelope({{0, 255}, {2, 200}, {4, 100}, {8, 250}, {10, 150}, {20, 0}},
                 {SustainLoop(2, 4), Loop(8, 10)});
  voice->NoteOn(60, 255);
  Ticks(10);
  voice->KeyOff();
  std::vector<int> after = Ticks(60);
  EXPECT_TRUE(Ended());
  ASSERT_GE(after.size(), 19u);  // 20 ticks of fade
  ASSERT_LE(after.size(), 21u);
  EXPECT_EQ(voice->VolumeCursor().segment, 1);  // in the loop, which never reaches tick 20
  // The loop's values under a falling fade.
  EXPECT_GT(after[8], after[16]);
}

TEST_F(VoiceRelease, NoteFadeActsWhileTheEnvelopeLoops) {
  sample->releaseMode = SampleReleaseFade;
  VolumeEnvelope({{0, 200}, {4, 100}, {8, 200}, {999, 200}}, {Loop(0, 8)});
  for (int32_t rate : {0, 0x10000 / 10}) {
    sample->releaseRate = rate;
    voice->Start(&song, channel);
    voice->SetInstrument(0);
    voice->NoteOn(60, 255);
    Ticks(5);
    voice->Release();  // a new-note action "fade"
    std::vector<int> after = Ticks(100);
    if (rate == 0) {
      EXPECT_FALSE(Ended()) << "without fadeout the note goes on";
      EXPECT_EQ(after.size(), 100u);
    } else {
      EXPECT_TRUE(Ended());
      EXPECT_LE(after.size(), 11u);
      EXPECT_GE(after.size(), 9u);
      EXPECT_GT(voice->VolumeCursor().state, 0);  // the envelope looped on meanwhile
    }
  }
}

TEST_F(VoiceRelease, EnvelopeEndHoldsItsLastLevelWhileTheFadeRuns) {
  sample->releaseMode = SampleReleaseFade;
  sample->releaseRate = 0x10000 / 4;
  VolumeEnvelope({{0, 200}, {3, 100}});
  voice->NoteOn(60, 255);
  std::vector<int> v = Ticks(20);
  EXPECT_TRUE(Ended());
  // 200, ticks 1..3 down to 100, the end at tick 4 holds 100 and fades in 4 ticks.
  const std::vector<int> expect = {200, 166, 133, 100, 75, 50, 25};
  EXPECT_EQ(v, expect);
}

TEST_F(VoiceRelease, PatchKeyOffBeforeTheHoldReleasesFromTheLevelReached) {
  sample->releaseMode = SampleReleaseFromLevel;
  sample->keyOffRate = 0x10000 / 16;
  sample->releaseRate = 0x10000 / 2;
  // A slow decay to the hold at position 800 (100 ticks of 8 positions).
  VolumeEnvelope({{0, 250}, {800, 10}, {801, 10}, {802, 0}}, {Hold(800)}, 0x80000);
  voice->NoteOn(60, 255);
  Ticks(10);
  const int reached = voice->volumeEnvValue;
  ASSERT_GT(reached, 200);
  voice->KeyOff();
  std::vector<int> v = Ticks(200);
  EXPECT_TRUE(Ended());
  ASSERT_FALSE(v.empty());
  EXPECT_NEAR(v[0], reached, 1);  // no jump at the key off
  // The fade from that level takes reached * 256 / keyOffRate ticks.
  EXPECT_NEAR(double(v.size()), reached * 256.0 / sample->keyOffRate, 1.5);
}

TEST_F(VoiceRelease, PatchKeyOffPastTheHoldRunsTheReleaseStagesAsBefore) {
  auto run = [&](int32_t mode) {
    sample->releaseMode = mode;
    sample->keyOffRate = 0x10000 / 16;
    sample->releaseRate = 0x10000 / 3;
    VolumeEnvelope({{0, 250}, {80, 100}, {120, 40}, {160, 0}}, {Hold(80)}, 0x80000);
    voice->Start(&song, channel);
    voice->SetInstrument(0);
    voice->NoteOn(60, 255);
    Ticks(20);  // held at position 80 since tick 10
    voice->KeyOff();
    return Ticks(100);
  };
  const std::vector<int> before = run(SampleReleaseAfterEnvelope);
  EXPECT_TRUE(Ended());
  EXPECT_EQ(run(SampleReleaseFromLevel), before);
  EXPECT_GE(before.size(), 10u);  // positions 80 to 160 at 8 a tick
}

TEST_F(VoiceRelease, EndedPanEnvelopeKeepsItsLastValue) {
  sample->PanEnvelope().Allocate(2, 0);
  sample->PanEnvelope().AddPoint(0, 0);
  sample->PanEnvelope().AddPoint(3, -100);
  channel->pan = 0;
  voice->NoteOn(60, 255);
  Ticks(10);
  EXPECT_EQ(voice->PanCursor().state, -1);
  EXPECT_EQ(voice->outPan, -100);
  voice->KeyOff();  // the release ticks leave the pan where it ended
  Ticks(3);
  EXPECT_EQ(voice->outPan, -100);
}

}  // namespace
