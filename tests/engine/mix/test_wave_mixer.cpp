// WaveMixerRender: how a render call is cut into routine calls (loops,
// turns, ends, silent voices), that no routine ever reads outside a
// sample's data and guard frame, and the two built-in renderers' messages.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "MixFixtures.h"
#include "engine/mix/Attachment.h"
#include "engine/mix/MixerKernel.h"
#include "engine/mix/NullMixer.h"
#include "engine/mix/WaveMixer.h"
#include "engine/sequencer/Instrument.h"

namespace {

using mixtest::Aim;
using mixtest::TestSample;

// One routine call as recorded: slot, frame count, position, fraction and step on entry, volume
// and pan; the defaulted equality lets whole call sequences be compared.
struct Call {
  int slot;
  int frames;
  int32_t pos;
  uint32_t frac;
  int32_t step;
  int volume, pan;
  bool operator==(const Call&) const = default;
};
// Global because routines are plain function pointers with no context.
std::vector<Call> calls;

// Records the call, then steps the voice through MixSkip so WaveMixerRender finds the position a
// real routine would leave.
template <int Slot>
void Record(int frames, int32_t*, const uint8_t*, VoiceRecord* v, int volume, int pan) {
  calls.push_back({Slot, frames, v->samplePos, v->sampleFrac, v->step, volume, pan});
  MixSkip(frames, nullptr, nullptr, v, 0, 0);
}

// By the tests below, slot 1 receives silent voices, 4 8-bit mono, 6 16-bit mono, 8 8-bit stereo
// and 10 16-bit stereo.
const MixerKernel kRecording = {"recording",
                                "tests",
                                1,
                                2,
                                32,
                                nullptr,
                                {nullptr, Record<1>, nullptr, nullptr, Record<4>, nullptr, Record<6>, nullptr,
                                 Record<8>, nullptr, Record<10>, nullptr},
                                0};

class Segmentation : public testing::Test {
 protected:
  void SetUp() override {
    // Every test starts with the recording kernel and no calls; TearDown puts the plain kernel
    // back for the tests that follow.
    SelectMixerKernel(&kRecording);
    calls.clear();
  }
  void TearDown() override { SelectMixerKernel(&PlainMixerKernel); }
  int Render(int frames) { return WaveMixerRender(&voice, block.data(), frames); }
  CVoice voice;
  // Room for 80000 stereo frames, more than the longest render of 70000.
  std::vector<int32_t> block = std::vector<int32_t>(2 * 80000);
};

// One frame per frame in 16.16 fixed point.
constexpr int32_t One = 0x10000;

TEST_F(Segmentation, ForwardLoopResumesAtTheLoopStart) {
  TestSample ts(300, 1, 1);
  ts.Loop(LoopForward, 100, 200);
  // 205 lies 105 past the loop start at 100, so it resumes at 100 + 5.
  Aim(voice, &ts.s, 205, 0, One, 200, -3);  // beyond the end: plays from 105
  EXPECT_EQ(Render(10), 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (Call{4, 10, 105, 0, One, 200, -3}));
  calls.clear();
  Aim(voice, &ts.s, 190, 0, One, 200, 0);
  EXPECT_EQ(Render(30), 0);
  // Ten frames reach the end at 200, the remaining 20 restart at 100 and leave the voice at 120.
  EXPECT_EQ(calls, (std::vector<Call>{{4, 10, 190, 0, One, 200, 0}, {4, 20, 100, 0, One, 200, 0}}));
  EXPECT_EQ(voice.samplePos, 120);
}

TEST_F(Segmentation, StepLongerThanTheLoopWrapsModulo) {
  TestSample ts(300, 2, 1);
  ts.Loop(LoopForward, 100, 110);
  // Each 25-frame step crosses the 10-frame loop, so every frame is its own call: 125 wraps to 100
  // + 15 % 10 = 105, and 130 to 100.
  Aim(voice, &ts.s, 100, 0, 25 * One, 9, 0);
  EXPECT_EQ(Render(4), 0);
  std::vector<int32_t> starts;
  for (const Call& c : calls) {
    EXPECT_EQ(c.frames, 1);
    EXPECT_EQ(c.slot, 6);
    starts.push_back(c.pos);
  }
  EXPECT_EQ(starts, (std::vector<int32_t>{100, 105, 100, 105}));
  // Far beyond the loop (a sample offset, say): one wrap, not thousands.
  calls.clear();
  Aim(voice, &ts.s, 2000000000, 0, One, 9, 0);
  EXPECT_EQ(Render(3), 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].pos, 100 + (2000000000 - 110) % 10);
}

TEST_F(Segmentation, FractionalLoopEnd) {
  TestSample ts(300, 1, 1);
  ts.Loop(LoopForward, 10, 20, 0, 0x80000000u);  // ends at 20.5
  Aim(voice, &ts.s, 18, 0, One, 1, 0);
  EXPECT_EQ(Render(5), 0);
  // 18, 19, 20 lie before 20.5; 21 wraps to 10.5.
  EXPECT_EQ(calls, (std::vector<Call>{{4, 3, 18, 0, One, 1, 0}, {4, 2, 10, 0x8000, One, 1, 0}}));
}

TEST_F(Segmentation, PingPongTurnsAtBothEnds) {
  TestSample ts(100, 1, 1);
  ts.Loop(LoopPingPong, 10, 100);
  Aim(voice, &ts.s, 90, 0, 2 * One, 50, 5);
  EXPECT_EQ(Render(20), 0);
  // 90..98 forwards, then backwards from just inside the end.
  EXPECT_EQ(calls, (std::vector<Call>{{4, 5, 90, 0, 2 * One, 50, 5}, {4, 15, 99, 0xFFFF, -2 * One, 50, 5}}));
  EXPECT_EQ(voice.step, -2 * One);
  calls.clear();
  Aim(voice, &ts.s, 14, 0, -4 * One, 50, 5);
  EXPECT_EQ(Render(5), 0);
  // 14 - 4 lands on the loop start 10, where the step turns positive.
  EXPECT_EQ(calls, (std::vector<Call>{{4, 1, 14, 0, -4 * One, 50, 5}, {4, 4, 10, 0, 4 * One, 50, 5}}));
  EXPECT_EQ(voice.step, 4 * One);
}

TEST_F(Segmentation, PingPongPositionBeyondTheEndIsClamped) {
  TestSample ts(50, 2, 2);
  ts.Loop(LoopPingPong, 0, 50);
  Aim(voice, &ts.s, 70, 0, -One, 50, 0);
  EXPECT_EQ(Render(2), 0);
  ASSERT_EQ(calls.size(), 1u);
  // Position 70 lies past the 50-frame loop and is held just inside its end.
  EXPECT_EQ(calls[0], (Call{10, 2, 49, 0xFFFF, -One, 50, 0}));
  calls.clear();
  Aim(voice, &ts.s, -7, 0, -One, 50, 0);  // a negative position starts at 0
  EXPECT_EQ(Render(2), 0);
  ASSERT_EQ(calls.size(), 1u);
  // The backward step turns forward at 0 as well.
  EXPECT_EQ(calls[0], (Call{10, 2, 0, 0, One, 50, 0}));
}

TEST_F(Segmentation, OneShotEndsOneFrameBeforeTheLast) {
  TestSample ts(100, 1, 2);
  Aim(voice, &ts.s, 90, 0, One, 7, 0);
  EXPECT_EQ(Render(20), 1);  // renders to the end and says so in the same call
  // Frames 90 to 98 are the nine before the last frame, 99.
  EXPECT_EQ(calls, (std::vector<Call>{{8, 9, 90, 0, One, 7, 0}}));
  calls.clear();
  EXPECT_EQ(Render(20), 1);
  // A finished voice keeps reporting 1 without any routine call.
  EXPECT_TRUE(calls.empty());
  Aim(voice, &ts.s, 99, 0, One, 7, 0);
  EXPECT_EQ(Render(20), 1);  // already at length - 1
  EXPECT_TRUE(calls.empty());
  Aim(voice, &ts.s, 10, 0, One, 7, 0);
  EXPECT_EQ(Render(20), 0);  // far from the end: every frame
  EXPECT_EQ(calls, (std::vector<Call>{{8, 20, 10, 0, One, 7, 0}}));
  calls.clear();
  Aim(voice, &ts.s, 89, 0, One, 7, 0);
  EXPECT_EQ(Render(10), 1);  // the end falls on the call's last frame
  EXPECT_EQ(calls, (std::vector<Call>{{8, 10, 89, 0, One, 7, 0}}));
}

TEST_F(Segmentation, StepZeroVolumeZeroAndOtherFormats) {
  TestSample ts(100, 2, 1);
  Aim(voice, &ts.s, 0, 0, 0, 100, 0);
  EXPECT_EQ(Render(10), 1);  // step 0 finishes
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(Render(0), 0);
  ts.Loop(LoopForward, 0, 100);
  Aim(voice, &ts.s, 95, 0, One, 0, 0);  // silent: advances through MixSkip and loops
  EXPECT_EQ(Render(10), 0);
  // The silent voice goes to slot 1 and still loops: five frames to 100, then five from 0.
  EXPECT_EQ(calls, (std::vector<Call>{{1, 5, 95, 0, One, 0, 0}, {1, 5, 0, 0, One, 0, 0}}));
  calls.clear();
  ts.s.bytesPerSample = 3;
  Aim(voice, &ts.s, 0, 0, One, 100, 0);
  EXPECT_EQ(Render(10), 0);  // no routine for this format: nothing
  EXPECT_TRUE(calls.empty());
  CVoice empty;
  empty.step = One;
  // A voice with no sample reports finished.
  EXPECT_EQ(WaveMixerRender(&empty, block.data(), 4), 1);  // no sample
}

TEST_F(Segmentation, LongCallsAreSplitAndLongSamplesKeepTheirPosition) {
  TestSample ts(10, 1, 1);
  ts.s.length = 4000000;  // never read: the recording kernel only steps
  ts.Loop(LoopForward, 0, 4000000);
  Aim(voice, &ts.s, 3000000, 0, One, 9, 0);  // 3000000 x 1024 exceeds 31 bits
  EXPECT_EQ(Render(70000), 0);
  ASSERT_EQ(calls.size(), 2u);
  // A call is cut at 65535 frames; the remainder 4465 starts 65535 frames later.
  EXPECT_EQ(calls[0].frames, 65535);
  EXPECT_EQ(calls[0].pos, 3000000);
  EXPECT_EQ(calls[1].frames, 70000 - 65535);
  EXPECT_EQ(calls[1].pos, 3000000 + 65535);
  EXPECT_EQ(voice.samplePos, 3070000);
}

TEST_F(Segmentation, BrokenLoopsPlayOnceAndBackwardStepsTurnForward) {
  TestSample ts(100, 1, 1);
  ts.Loop(LoopForward, 60, 40);  // start after end
  Aim(voice, &ts.s, 95, 0, -One, 9, 0);
  EXPECT_EQ(Render(10), 1);  // played once to its end
  // Start after end leaves no loop: the backward step turns forward and the four frames 95 to 98
  // finish the sample.
  EXPECT_EQ(calls, (std::vector<Call>{{4, 4, 95, 0, One, 9, 0}}));
  calls.clear();
  ts.Loop(LoopForward, 50, 500);  // end past the data: cut to the data
  Aim(voice, &ts.s, 98, 0, One, 9, 0);
  EXPECT_EQ(Render(4), 0);
  // The loop end is cut to the 100 data frames: 98 and 99, then 50 and 51.
  EXPECT_EQ(calls, (std::vector<Call>{{4, 2, 98, 0, One, 9, 0}, {4, 2, 50, 0, One, 9, 0}}));
}

// Random voices on real kernels over samples with exactly one guard frame:
// the address sanitizer fails the test on any read outside them.
TEST(WaveMixerBounds, RandomVoicesNeverReadOutsideTheData) {
  std::mt19937 rng(424242);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const MixerKernel* kernels[] = {&PlainMixerKernel, &InterpolationMixerKernel};
  std::vector<int32_t> out(2 * 400);
  for (int trial = 0; trial < 20000; ++trial) {
    SelectMixerKernel(kernels[trial & 1]);
    const int frames = pick(1, 40);
    // Random formats and lengths from 1 to 40 frames, each with its single guard frame.
    TestSample ts(frames, pick(1, 2), pick(1, 2));
    const int mode = pick(0, 3);
    // Loop points up to five frames outside the data, random fractions and every mode from 0 to 3.
    const int a = pick(-5, frames + 5), b = pick(-5, frames + 5);
    ts.Loop(mode, a, b, static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng()));
    int32_t step;
    // Step families: small steps up to ±4 frames, sub-frame steps, any 32-bit value, and whole
    // steps of 1 to 64 frames.
    switch (pick(0, 3)) {
      case 0:
        step = pick(-4 * One, 4 * One);
        break;
      case 1:
        step = pick(-300, 300);
        break;
      case 2:
        step = static_cast<int32_t>(rng());
        break;
      default:
        step = pick(1, 64) * One;
        break;
    }
    CVoice v;
    // A quarter of the voices get volume 0 and so take the silent path.
    Aim(v, &ts.s, pick(-3, frames + 3), static_cast<uint32_t>(rng()), step, pick(0, 3) ? pick(0, 255) : 0,
        pick(-128, 127));
    // One voice in ten gets a random 32-bit position.
    if (pick(0, 9) == 0) v.samplePos = static_cast<int32_t>(rng());
    for (int call = 0; call < 4; ++call) {
      const int r = WaveMixerRender(&v, out.data(), pick(1, 400));
      ASSERT_TRUE(r == 0 || r == 1);
      // Once a voice reports finished it is not rendered again.
      if (r == 1) break;
    }
  }
  SelectMixerKernel(&PlainMixerKernel);
}

TEST(BuiltInRenderers, KernelChoiceShowsInTheSlotName) {
  CAttachment slot0, slot1, slot2;
  slot0.AttachInfo(&WaveMixerInfo);
  EXPECT_STREQ(slot0.GetName(), "Stereo 32bit Mixer");
  // Parameter 1 selects the interpolation kernel and renames the slot; 0 selects plain, and 7
  // leaves plain in place.
  EXPECT_EQ(slot0.SetParameter(1), 0);
  EXPECT_EQ(CurrentMixerKernel.load(), &InterpolationMixerKernel);
  EXPECT_STREQ(slot0.GetName(), "Stereo 32bit Interpolation Mixer");
  slot0.SetParameter(0);
  EXPECT_EQ(CurrentMixerKernel.load(), &PlainMixerKernel);
  EXPECT_STREQ(slot0.GetName(), "Stereo 32bit Mixer");
  slot0.SetParameter(7);
  EXPECT_EQ(CurrentMixerKernel.load(), &PlainMixerKernel);
  slot1.AttachInfo(&NullMixerInfo);
  EXPECT_STREQ(slot1.GetName(), "NullMixer");
  EXPECT_STREQ(slot2.GetName(), "No Attachment");
  // An empty slot refuses a parameter with -1.
  EXPECT_EQ(slot2.SetParameter(1), -1);
  EXPECT_EQ(slot2.AttachInfo(nullptr), 0);
  EXPECT_EQ(CurrentMixerKernel.load()->channels, 2);
  EXPECT_EQ(CurrentMixerKernel.load()->bits, 32);
  EXPECT_STREQ(WaveMixerInfo.description, "no intereportion mixer");
  EXPECT_STREQ(NullMixerInfo.description, "null mixer");
  slot0.Detach();
  EXPECT_STREQ(slot0.GetName(), "No Attachment");
  // Detaching clears the render function along with the name.
  EXPECT_EQ(slot0.info.render, nullptr);
}

TEST(BuiltInRenderers, NoteOnResetsThePositionAndNullMixerRendersNothing) {
  // Both built-in procs answer note-on by rewinding the voice and accept a control message with no
  // voice.
  for (AttachProc proc : {WaveMixerProc, NullMixerProc}) {
    CVoice v;
    v.samplePos = 55;
    v.sampleFrac = 9;
    EXPECT_EQ(proc(&v, AttachMsgNoteOn, 0, 0), 0);
    EXPECT_EQ(v.samplePos, 0);
    EXPECT_EQ(v.sampleFrac, 0u);
    EXPECT_EQ(proc(nullptr, AttachMsgControl, 1, 2), 0);
  }
  TestSample ts(10, 1, 1, std::vector<uint8_t>(11, 0xFF));
  CVoice v;
  Aim(v, &ts.s, 0, 0, One, 255, 0);
  int32_t out[8] = {};
  EXPECT_EQ(NullMixerRender(&v, out, 4), 0);
  for (int32_t x : out) EXPECT_EQ(x, 0);
  // The null renderer leaves both the buffer and the voice's position untouched.
  EXPECT_EQ(v.samplePos, 0);
}

TEST(BuiltInRenderers, PitchMessageRecomputesTheStep) {
  CSample sample;
  sample.rate = 44100;
  sample.baseNote = 48;
  sample.BuildPitchTable();
  sample.loopMode = LoopPingPong;
  CInstrument instrument;
  // Key 60 maps to the sample normally; key 61 carries a fixed step of 12345.
  instrument.keys[60] = {KeyKindSample, 60, 0};
  instrument.keys[61] = {KeyKindSample | KeyFixedStep, 12345, 0};
  CVoice v;
  v.instrument = &instrument;
  v.sample = &sample;
  v.note = v.playNote = 60;
  v.outPitch = 8192;  // one octave up
  v.step = 0;
  EXPECT_EQ(WaveMixerProc(&v, AttachMsgPitch, 0, 0), 0);
  // An outPitch of 8192 is one octave, doubling the table step for note 60.
  EXPECT_EQ(v.step, 2 * sample.steps[60]);
  v.note = v.playNote = 61;
  EXPECT_EQ(NullMixerProc(&v, AttachMsgPitch, 0, 0), 0);
  EXPECT_EQ(v.step, 12345);  // fixed step: pitch does not count
  v.note = v.playNote = 60;
  v.outPitch = 8192 * 40;  // far beyond the 16.16 range: held, not undefined
  EXPECT_EQ(WaveMixerProc(&v, AttachMsgPitch, 0, 0), 0);
  // Forty octaves up exceeds the 16.16 range, so the step is held at the largest 32-bit value.
  EXPECT_EQ(v.step, 2147483647);
}

}  // namespace
