// The channel's stream interpreter, loops, voice allocation and stealing,
// channel parameters, the conductor's pieces and the tick position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/song/SpineFixtures.h"

namespace {

using namespace spinetest;

// One channel of a fresh song reading a stream given as bytes. Every stream
// starts with Instrument 0, so the template voice has a program and notes
// find voices.
class ChannelStep : public ::testing::Test {
 protected:
  // Each test gets a fresh song with one channel and, as PolyphonyIsClampedToThePool shows, a
  // voice pool of 8, so no state carries over between rows.
  void SetUp() override { song = MakeSong(1, 8); }
  CChannel& ch() { return song->Channels()[0]; }
  // Runs the stream: one step at time 0, then `frames` more frames.
  void Run(Bytes bytes, int frames = 0) {
    // The three prefix bytes are the Instrument 0 event with a zero delta, so it runs in the same
    // step as the test's bytes. The member vector keeps the bytes alive while the channel points
    // into them.
    stream = {0xA8, 0x00, 0x00};
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    ch().stream = stream.data();
    // Holds two int32 words per frame, with at least one frame so data() is usable when no frames
    // are asked for.
    block.assign(size_t(std::max(frames, 1)) * 2, 0);
    // Step runs every event that is due and returns where reading stopped, or null at track end.
    // Storing it back is what the render loop does too.
    ch().stream = ch().Step(ch().stream);
    // Rows pass no frames, so they check the channel right after the single step.
    if (frames > 0) ch().Render(block.data(), frames);
  }
  std::unique_ptr<CSong> song;
  FakeVoices fake;
  Bytes stream;
  std::vector<int32_t> block;
};

struct StepCase {
  const char* name;
  Bytes bytes;
  int volume, expression, pitch, pan;
  int voices;                    // listed voices after the step
  std::vector<int> noteVolumes;  // volume argument of each note started (-1 default)
  bool ended;                    // stream is null afterwards
  int wait;                      // frames
};

class StepRows : public ChannelStep, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepRows, ChannelStateAndVoices) {
  const StepCase& c = GetParam();
  Run(c.bytes);
  EXPECT_EQ(ch().volume, c.volume);
  EXPECT_EQ(ch().expression, c.expression);
  EXPECT_EQ(ch().pitch, c.pitch);
  // The template voice carries the channel pitch as well, so a later voice starts from it.
  EXPECT_EQ(ch().Template().pitch, c.pitch);
  EXPECT_EQ(ch().pan, c.pan);
  EXPECT_EQ(ch().voiceCount, c.voices);
  std::vector<int> vols;
  for (const NoteCall& n : fake.notes) vols.push_back(n.volume);
  EXPECT_EQ(vols, c.noteVolumes);
  EXPECT_EQ(ch().stream == nullptr, c.ended);
  EXPECT_EQ(ch().wait, c.wait);
}

// Deltas are variable-length, seven bits per byte with the high bit as continuation: 0x83 0x60 is
// 3*128+96 = 480 ticks, and each wait is ticks times 96 samples. A note's byte below 0x80 is its
// volume doubled (0x64 gives 200, 0x10 gives 32). Signed bytes clamp: a volume of 5 slid by 0xF6
// (-10) stops at 0. Pitch 256 moved by 0xFE (-2) and 0x10 (+16) gives 270. A zero delta lets the
// next event run in the same step, so NoteThenEnd ends with wait 0.
const StepCase kRows[] = {
    {"NoteThenEnd", {0x3C, 0x64, 0x00, 0x80}, 255, 255, 0, 0, 1, {200}, true, 0},
    {"DefaultVolumeNoteWaits480Ticks", {0x3C, 0x90, 0x83, 0x60}, 255, 255, 0, 0, 1, {-1}, false, 480 * 96},
    {"VolumeSlideClamps", {0xA0, 0x05, 0x00, 0xA1, 0xF6, 0x01}, 0, 255, 0, 0, 0, {}, false, 96},
    {"ExpressionAndPan",
     {0xA2, 0x80, 0x00, 0xAC, 0x80, 0x00, 0xAD, 0xFF, 0x01},
     255,
     128,
     0,
     -128,
     0,
     {},
     false,
     96},
    {"PanSlideClamps", {0xAC, 0x7F, 0x00, 0xAD, 0x10, 0x01}, 255, 255, 0, 127, 0, {}, false, 96},
    {"PitchByteIsSigned", {0x95, 0xFF, 0x01}, 255, 255, -1, 0, 0, {}, false, 96},
    {"PitchWordAndSlides",
     {0x94, 0x00, 0x01, 0x00, 0x97, 0xFE, 0x00, 0x96, 0x10, 0x00, 0x02},
     255,
     255,
     270,
     0,
     0,
     {},
     false,
     192},
    {"TwoNotesSameTick", {0x3C, 0x10, 0x00, 0x40, 0x20, 0x05}, 255, 255, 0, 0, 2, {32, 64}, false, 480},
    {"SameNoteReusesVoice", {0x3C, 0x10, 0x00, 0x3C, 0x20, 0x01}, 255, 255, 0, 0, 1, {32, 64}, false, 96},
    {"CutLeavesVoiceListedUntilRender", {0x3C, 0x10, 0x00, 0x9E, 0x01}, 255, 255, 0, 0, 1, {32}, false, 96},
    {"MidiMetaSkipped",
     {0xF0, 0x03, 0xA0, 0x01, 0x00, 0x00, 0xA0, 0x07, 0x01},
     7,
     255,
     0,
     0,
     0,
     {},
     false,
     96},
    {"NoOperationCarriesWait", {0x90, 0x81, 0x00}, 255, 255, 0, 0, 0, {}, false, 128 * 96},
    {"UnknownCodeHasNoArguments", {0xB0, 0x00, 0xA0, 0x09, 0x01}, 9, 255, 0, 0, 0, {}, false, 96},
    {"HugeDeltaClamped", {0x90, 0xFF, 0xFF, 0xFF, 0x7F}, 255, 255, 0, 0, 0, {}, false, INT32_MAX},
    {"LoopEndWithoutLoop", {0x84, 0x01, 0x84, 0x07, 0xA0, 0x02, 0x01}, 2, 255, 0, 0, 0, {}, false, 96},
};

// Each instance is named after its row, so a failure names the case; the names must stay unique.
INSTANTIATE_TEST_SUITE_P(Table, StepRows, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ChannelStep, UnknownCodeIsATemplateEventThatResyncs) {
  // The unknown 0xB0 follows the note in the same tick, so it goes to that voice and marks it for
  // resync.
  Run({0x3C, 0x10, 0x00, 0xB0, 0x01});
  ASSERT_EQ(ch().voiceCount, 1);
  EXPECT_EQ(ch().voiceList[0]->resync, 1);
  EXPECT_EQ(ch().wait, 96);
}

TEST_F(ChannelStep, NoteWithOpcodeRunsItOnTheVoice) {
  // After a note, a byte of 0x80 or more is an opcode run on the new voice instead of a volume:
  // the note gets the default -1, and 0xA0 0x40 sets the voice volume to 64, not doubled.
  Run({0x3C, 0xA0, 0x40, 0x01});
  ASSERT_EQ(fake.notes.size(), 1u);
  EXPECT_EQ(fake.notes[0].volume, -1);
  EXPECT_EQ(fake.notes[0].voice->volume, 0x40);
  EXPECT_EQ(ch().wait, 96);
}

TEST_F(ChannelStep, SelectNoteAddressesThePlayingVoice) {
  // 0x92 picks the voice playing the note, and the events that follow go to it: 0x91 releases it,
  // and the final 0x10 sets its volume to 32.
  Run({0x3C, 0x64, 0x00, 0x92, 0x3C, 0x91, 0x00, 0x92, 0x3D, 0x91, 0x00, 0x92, 0x3C, 0x10, 0x01});
  ASSERT_EQ(ch().voiceCount, 1);
  VoiceRecord* v = ch().voiceList[0];
  EXPECT_EQ(v->released, 1);
  EXPECT_EQ(v->volume, 32);
  EXPECT_EQ(fake.notes.size(), 1u);  // SelectNote starts no note
}

TEST_F(ChannelStep, SelectNoteWithoutVoiceAllocatesOne) {
  Run({0x92, 0x3E, 0x10, 0x01});
  ASSERT_EQ(ch().voiceCount, 1);
  EXPECT_EQ(ch().voiceList[0]->volume, 32);
  EXPECT_TRUE(fake.notes.empty());
}

TEST_F(ChannelStep, SelectFirstVoiceOrSpare) {
  // 0x9F addresses the first listed voice, or the song's spare voice while the list is empty. The
  // first 0x10 therefore lands on the spare, and the last 0x08 lands on voiceList[0].
  Run({0x9F, 0x10, 0x00, 0x3C, 0x64, 0x00, 0x40, 0x64, 0x00, 0x9F, 0x08, 0x01});
  EXPECT_EQ(song->spareVoice->volume, 32);
  ASSERT_EQ(ch().voiceCount, 2);
  EXPECT_EQ(ch().voiceList[0]->volume, 16);
  EXPECT_EQ(ch().voiceList[1]->volume, 200);
}

TEST_F(ChannelStep, TrackEndReleasesEveryVoice) {
  // The end of track releases both voices but leaves them listed, so their release can still
  // render.
  Run({0x3C, 0x64, 0x00, 0x40, 0x64, 0x00, 0x80});
  ASSERT_EQ(ch().voiceCount, 2);
  EXPECT_EQ(ch().voiceList[0]->released, 1);
  EXPECT_EQ(ch().voiceList[1]->released, 1);
  EXPECT_EQ(ch().stream, nullptr);
}

TEST_F(ChannelStep, NoteWithoutProgramGoesToTheTemplateVoice) {
  // These bytes have no Instrument prefix, so the template has no program and the note is given to
  // the template voice itself.
  Bytes bytes = {0x3C, 0x64, 0x01};
  ch().stream = bytes.data();
  ch().stream = ch().Step(ch().stream);
  EXPECT_EQ(ch().voiceCount, 0);
  ASSERT_EQ(fake.notes.size(), 1u);
  EXPECT_EQ(fake.notes[0].voice, &ch().Template());
}

TEST_F(ChannelStep, SetTempoInAChannelTrackChangesTheSong) {
  // Each 0x81 event takes a kind byte and a 32-bit little-endian value: kinds 0, 1 and 2 set tempo
  // 125, tempoBase 2500 (0xC4 0x09) and envelopeTempo 4. The final one-tick delta is already
  // measured at the new 885 samples per tick.
  Run({0x81, 0x00, 125,  0,    0,    0,    0x00, 0x81, 0x01, 0xC4, 0x09, 0,    0, 0x00, 0x81, 0x02, 4,   0,
       0,    0,    0x00, 0x81, 0x03, 0xE8, 0x03, 0,    0,    0x00, 0x81, 0x07, 1, 0,    0,    0,    0x01});
  EXPECT_EQ(song->tempo, 125);
  EXPECT_EQ(song->tempoBase, 2500);
  EXPECT_EQ(song->samplesPerTick, 885);
  EXPECT_EQ(song->envelopeTempo, 4);
  EXPECT_EQ(song->samplesPerEnvelopeTick, 11068);
  EXPECT_EQ(ch().wait, 885);
}

TEST_F(ChannelStep, PolyphonyIsClampedToThePool) {
  // 0x81 0x00 asks for 128 voices, which is clamped to the pool of 8. A negative request clamps to
  // 0, and with a limit of 0 NoteOn finds no voice.
  Run({0xC0, 0x81, 0x00, 0x01});
  EXPECT_EQ(ch().voiceLimit, 8);
  ch().SetPolyphony(-3);
  EXPECT_EQ(ch().voiceLimit, 0);
  EXPECT_EQ(ch().NoteOn(60), nullptr);
}

TEST_F(ChannelStep, AttachmentControlWithoutVoiceDoesNothing) {
  // The attachment event is skipped with its argument bytes; the volume of 3 shows that reading
  // stayed in step.
  Run({0xC8, 0x01, 0x02, 0x00, 0xA0, 0x03, 0x01});
  EXPECT_EQ(ch().volume, 3);
}

TEST_F(ChannelStep, EffectEventsOutOfRangeAreIgnored) {
  // Every effect event is skipped with its own argument bytes: the last event still sets volume 4,
  // and no effect is left on the channel.
  Run({0xE0, 0x09, 0x40, 0x00, 0xE1, 0x07, 0x00, 1, 2, 3, 4, 0x00, 0xE0, 0x00, 0x05, 0x00, 0xA0, 0x04, 0x01});
  EXPECT_FALSE(ch().HasEffects());  // plug-in 5 is not loaded
  EXPECT_EQ(ch().volume, 4);
}

// --- loops ---

struct LoopCase {
  const char* name;
  Bytes bytes;
  int steps;   // steps taken (each ends at a positive delta)
  int slides;  // +1 volume slides executed (volume - 10)
  bool ended;
  int loopPasses;
};

class LoopRows : public ChannelStep, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopRows, Plays) {
  const LoopCase& c = GetParam();
  // Starts the volume at 10, so each +1 slide in a body shows as volume - 10.
  Bytes bytes = {0xA0, 10, 0x00};
  bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
  ch().stream = bytes.data();
  for (int i = 0; i < c.steps && ch().stream; ++i) {
    // Clearing the wait makes every Step read the next chunk up to a positive delta. The loop
    // stops early once the stream is null.
    ch().wait = 0;
    ch().stream = ch().Step(ch().stream);
  }
  EXPECT_EQ(ch().volume - 10, c.slides);
  EXPECT_EQ(ch().stream == nullptr, c.ended);
  EXPECT_EQ(ch().loopPasses, c.loopPasses);
}

Bytes Nested33() {
  // The outer loop plays twice; 32 more starts follow, of which the last is
  // ignored, so the 32 loop ends close the 32 loops that were stored.
  Bytes b = {0x84, 0x00, 0x02};
  for (int i = 0; i < 32; ++i) b.insert(b.end(), {0x84, 0x00, 0x01});
  b.insert(b.end(), {0xA1, 0x01, 0x01});
  for (int i = 0; i < 32; ++i) b.insert(b.end(), {0x84, 0x01});
  b.push_back(0x80);
  return b;
}

// Loop starts are 0x84 0x00 with a count, where 0 plays for ever, and ends are 0x84 0x01.
// CountedWithoutDeltaFinishes runs all 5 passes and the slide after them in one step (6 slides).
// An endless body that has no positive delta ends the track instead.
const LoopCase kLoops[] = {
    {"CountedTwice", {0x84, 0x00, 0x02, 0xA1, 0x01, 0x01, 0x84, 0x01, 0x80}, 10, 2, true, 2},
    {"CountOnce", {0x84, 0x00, 0x01, 0xA1, 0x01, 0x01, 0x84, 0x01, 0x80}, 10, 1, true, 1},
    {"Endless", {0x84, 0x00, 0x00, 0xA1, 0x01, 0x01, 0x84, 0x01, 0x80}, 50, 50, false, 49},
    {"EmptyBodyEnds", {0x84, 0x00, 0x00, 0x84, 0x01, 0xA1, 0x01, 0x01}, 5, 0, true, 1},
    // A body without a positive delta would read for ever: the track ends.
    {"EndlessWithoutDeltaEnds", {0x84, 0x00, 0x00, 0xA1, 0x01, 0x00, 0x84, 0x01, 0x80}, 5, 2, true, 2},
    {"NestedEndlessWithoutDeltaEnds",
     {0x84, 0x00, 0x00, 0x84, 0x00, 0x03, 0xA1, 0x01, 0x00, 0x84, 0x01, 0x84, 0x01, 0x80},
     5,
     6,
     true,
     2},
    {"CountedWithoutDeltaFinishes",
     {0x84, 0x00, 0x05, 0xA1, 0x01, 0x00, 0x84, 0x01, 0xA1, 0x01, 0x01},
     1,
     6,
     false,
     5},
    {"Nested33", Nested33(), 10, 2, true, 2},
    {"UnknownKindHasNoDelta", {0x84, 0x05, 0xA1, 0x01, 0x01}, 1, 1, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, LoopRows, ::testing::ValuesIn(kLoops),
                         [](const ::testing::TestParamInfo<LoopCase>& info) {
                           return std::string(info.param.name);
                         });

// Only 32 entries fit: depth stops at index 31, and the 33rd push is dropped, so entry 31 keeps i
// + 1 = 32 from i = 31.
TEST(LoopStack, HoldsThirtyTwoLoops) {
  CChannel c;
  const uint8_t b[2] = {};
  for (int i = 0; i < 33; ++i) c.PushLoop(b + (i & 1), i + 1);
  EXPECT_EQ(c.loopDepth, 31);
  EXPECT_EQ(c.loopStack[31].count, 32);
  // PopLoop: a positive count goes down; at 0 the loop is popped.
  EXPECT_EQ(c.PopLoop(b + 1), b + 1);  // count 32 -> 31, jumps to resume (b + 1)
  EXPECT_EQ(c.loopStack[31].count, 31);
  c.loopStack[31].count = 1;
  // When the count runs out, the entry is popped and PopLoop returns its argument, reading on past
  // the loop end, not the stored b + 1.
  EXPECT_EQ(c.PopLoop(b), b);
  EXPECT_EQ(c.loopDepth, 30);
  // On an empty stack, PopLoop likewise returns its argument unchanged.
  c.loopDepth = -1;
  EXPECT_EQ(c.PopLoop(b + 1), b + 1);
}

// --- voice allocation ---

class Stealing : public ChannelStep {
 protected:
  std::vector<CVoice*> Notes(std::initializer_list<int> notes) {
    std::vector<CVoice*> got;
    for (int n : notes) got.push_back(ch().NoteOn(n));
    return got;
  }
};

TEST_F(Stealing, LimitOneStealsTheOnlyVoice) {
  // Program 0 on the template, so NoteOn can allocate voices.
  ch().SetTemplate(0, -1, -1);
  ch().SetPolyphony(1);
  auto v = Notes({60, 62, 64});
  EXPECT_EQ(v[0], v[1]);
  EXPECT_EQ(v[1], v[2]);
  EXPECT_EQ(ch().voiceCount, 1);
  EXPECT_EQ(ch().voiceList[0]->note, 64);
}

TEST_F(Stealing, LimitTwoStealsTheLastPlaceAndPutsItFirst) {
  ch().SetTemplate(0, -1, -1);
  ch().SetPolyphony(2);
  // New voices are appended, giving [A, B]. C steals the last place (B) and moves it to the front,
  // giving [C, A]. D then steals A's voice, giving [D, C].
  auto v = Notes({60, 62, 64, 65});  // A, B, C, D
  EXPECT_EQ(v[2], v[1]);             // C stole B's voice
  EXPECT_EQ(v[3], v[0]);             // D stole A's voice
  ASSERT_EQ(ch().voiceCount, 2);
  EXPECT_EQ(ch().voiceList[0], v[0]);
  EXPECT_EQ(ch().voiceList[0]->note, 65);
  EXPECT_EQ(ch().voiceList[1], v[1]);
  EXPECT_EQ(ch().voiceList[1]->note, 64);
}

TEST_F(Stealing, BelowTheLimitTheSameNoteAndProgramIsReused) {
  ch().SetTemplate(0, -1, -1);
  // Below the limit, a note already playing with the same program gets its voice back, so only two
  // voices are listed.
  auto v = Notes({60, 62, 60});
  EXPECT_EQ(v[0], v[2]);
  EXPECT_EQ(ch().voiceCount, 2);
  ch().SetTemplate(1, -1, -1);  // another program: a new voice
  CVoice* other = ch().NoteOn(60);
  EXPECT_NE(other, v[0]);
  EXPECT_EQ(ch().voiceCount, 3);
}

TEST_F(Stealing, PoolExhaustedGivesNoVoice) {
  song = MakeSong(1, 2);
  ch().SetTemplate(0, -1, -1);
  // Setting the field directly skips SetPolyphony's clamp, so the pool of 2 is what refuses the
  // third note.
  ch().voiceLimit = 10;  // Setup does not clamp; the pool's end does
  auto v = Notes({1, 2, 3});
  EXPECT_NE(v[0], nullptr);
  EXPECT_NE(v[1], nullptr);
  EXPECT_EQ(v[2], nullptr);
  EXPECT_EQ(ch().voiceCount, 2);
}

TEST_F(Stealing, NewVoiceTakesTheTemplateAndDefaults) {
  ch().SetTemplate(3, 2, 1);
  // A new voice copies program, bank and page from the template and starts at volume 255 with
  // state 1. Keys outside 0..127 give no voice.
  CVoice* v = ch().AllocVoice(70);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->program, 3);
  EXPECT_EQ(v->bank, 2);
  EXPECT_EQ(v->page, 1);
  EXPECT_EQ(v->volume, 255);
  EXPECT_EQ(v->state, 1);
  EXPECT_EQ(ch().AllocVoice(128), nullptr);
  EXPECT_EQ(ch().AllocVoice(-1), nullptr);
}

TEST(VoiceOwnership, AFreedVoiceTakenByAnotherChannelLeavesTheFirst) {
  FakeVoices fake;
  // Both channels share a pool of one voice.
  auto song = MakeSong(2, 1);
  CChannel& a = song->Channels()[0];
  CChannel& b = song->Channels()[1];
  a.SetTemplate(0, -1, -1);
  b.SetTemplate(0, -1, -1);
  CVoice* v = a.NoteOn(60);
  a.NoteCut(60);  // freed in the pool, still listed until a renders
  EXPECT_EQ(a.voiceCount, 1);
  // b's NoteOn takes the voice that a freed and also drops it from a's list.
  EXPECT_EQ(b.NoteOn(62), v);
  EXPECT_EQ(a.voiceCount, 0);  // never rendered twice
  EXPECT_EQ(b.voiceCount, 1);
}

// --- parameters ---

TEST(ChannelParameters, Clamp) {
  auto song = MakeSong(1, 64);
  CChannel& c = song->Channels()[0];
  // The volume is clamped to 0..255, pan to -128..127 and polyphony to the pool of 64. The pitch
  // is not clamped here: 100 - 30 = 70, which is copied to the template.
  c.SetVolume(300);
  EXPECT_EQ(c.volume, 255);
  c.SetVolume(5);
  c.SlideVolume(-10);
  EXPECT_EQ(c.volume, 0);
  c.SetExpression(-1);
  EXPECT_EQ(c.expression, 0);
  c.SetPan(-200);
  EXPECT_EQ(c.pan, -128);
  c.SlidePan(300);
  EXPECT_EQ(c.pan, 127);
  c.SetPolyphony(100);
  EXPECT_EQ(c.voiceLimit, 64);
  c.SetPitch(100);
  c.SlidePitch(-30);
  EXPECT_EQ(c.pitch, 70);
  EXPECT_EQ(c.Template().pitch, 70);
}

TEST(ChannelParameters, SetupAndClear) {
  auto song = MakeSong(1, 16);
  CChannel& c = song->Channels()[0];
  EXPECT_EQ(c.flags, CChannel::FlagActive);
  EXPECT_EQ(c.voiceCapacity, 16);
  EXPECT_EQ(c.voiceLimit, 16);
  EXPECT_EQ(c.effectSlotCount, 4);
  EXPECT_EQ(c.loopDepth, -1);
  c.voiceLimit = 5;
  // A negative capacity keeps the current capacity and limit, while the effect slot count still
  // changes.
  c.Setup(-1, 2);  // keeps the limit
  EXPECT_EQ(c.voiceLimit, 5);
  EXPECT_EQ(c.effectSlotCount, 2);
  CChannel alone;
  alone.Setup(3, 0);
  EXPECT_EQ(alone.voiceCapacity, 3);
  alone.Setup(-1, 0);
  EXPECT_EQ(alone.voiceCapacity, 3);
  alone.Clear();
  EXPECT_EQ(alone.voiceList, nullptr);
  EXPECT_EQ(alone.voiceCapacity, 0);
}

TEST(ChannelTicks, TickPositionCountsThePlayedPartOfTheWait) {
  auto song = MakeSong(1);
  CChannel& c = song->Channels()[0];
  c.ticksPlayed = 100;
  // Half of a 10-tick wait has passed (5 ticks left), so the position is 100 + 5 = 105. With
  // lastWait 0 nothing is added.
  c.lastWait = 10 * song->samplesPerTick;
  c.wait = 5 * song->samplesPerTick;
  EXPECT_EQ(c.GetTickPosition(), 105);
  c.lastWait = 0;
  EXPECT_EQ(c.GetTickPosition(), 100);
}

TEST(ChannelTicks, CompletedWaitsAreCounted) {
  FakeVoices fake;
  auto song = MakeSong(1);
  CChannel& c = song->Channels()[0];
  // The three waits are 3, 2 and 7 ticks, then the end of track.
  Bytes bytes = {0x90, 0x03, 0x90, 0x02, 0x90, 0x07, 0x80};
  c.stream = bytes.data();
  std::vector<int32_t> out(2 * 96 * 5);
  c.Render(out.data(), 96 * 5);  // the waits of 3 and 2 ticks have run
  EXPECT_EQ(c.ticksPlayed, 5);
  EXPECT_EQ(c.GetTickPosition(), 5);
  // Another 96 frames are one tick into the 7-tick wait: 5 + 1 = 6.
  c.Render(out.data(), 96);
  EXPECT_EQ(c.GetTickPosition(), 6);
}

// --- rendering a piece ---

TEST(ChannelRender, VoicesRenderUpToEachEvent) {
  FakeVoices fake;
  auto song = MakeSong(1);
  CChannel& c = song->Channels()[0];
  // Note 60 now; note 62 after 2 ticks; key off all after 1 more; end after 3.
  Bytes bytes = {0xA8, 0, 0, 0x3C, 0x64, 0x02, 0x3E, 0x64, 0x01, 0x91, 0x03, 0x80};
  // The events fall at frames 0, 192 (2 ticks), 288 (1 more) and 576 (3 more). Voices render in
  // spans cut at each of them and keep rendering the last 424 frames after the stream has ended.
  c.stream = bytes.data();
  std::vector<int32_t> out(2 * 1000);
  c.Render(out.data(), 1000);
  ASSERT_EQ(fake.notes.size(), 2u);
  EXPECT_EQ(fake.notes[0].time, 0);
  EXPECT_EQ(fake.notes[1].time, 192);
  CVoice* a = fake.notes[0].voice;
  CVoice* b = fake.notes[1].voice;
  std::vector<std::pair<int32_t, int>> spansA, spansB;
  for (const RenderCall& r : fake.renders) {
    if (r.voice == a) spansA.push_back({r.time, r.frames});
    if (r.voice == b) spansB.push_back({r.time, r.frames});
  }
  using S = std::vector<std::pair<int32_t, int>>;
  EXPECT_EQ(spansA, (S{{0, 192}, {192, 96}, {288, 288}, {576, 424}}));
  EXPECT_EQ(spansB, (S{{192, 96}, {288, 288}, {576, 424}}));
  // The key off at frame 288: every render from there on is released.
  for (const RenderCall& r : fake.renders) EXPECT_EQ(r.released, r.time >= 288);
  EXPECT_EQ(c.stream, nullptr);
  EXPECT_EQ(c.samplesPlayed, 576);  // the clock stops with the stream
}

TEST(ChannelRender, FinishedVoicesLeaveTheListInOrder) {
  FakeVoices fake;
  // A released voice finishes after the fake's 10 release frames.
  fake.releaseFrames = 10;
  auto song = MakeSong(1);
  CChannel& c = song->Channels()[0];
  c.SetTemplate(0, -1, -1);
  CVoice* a = c.NoteOn(1);
  CVoice* b = c.NoteOn(2);
  CVoice* d = c.NoteOn(3);
  b->released = 1;
  std::vector<int32_t> out(2 * 64);
  c.stream = ParkedStream();
  c.Render(out.data(), 64);
  ASSERT_EQ(c.voiceCount, 2);
  EXPECT_EQ(c.voiceList[0], a);
  EXPECT_EQ(c.voiceList[1], d);
  EXPECT_EQ(c.voiceList[2], nullptr);
  // b finished and left the list; a and d keep their order, and the slot after them is nulled.
  EXPECT_EQ(b->state, 0);
}

TEST(ChannelRender, PeakProbesThirtyTwoWordsAtTheStride) {
  FakeVoices fake;
  auto song = MakeSong(1);
  CChannel& c = song->Channels()[0];
  c.SetTemplate(0, -1, -1);
  c.NoteOn(60);
  c.stream = ParkedStream();
  int word = 0;
  fake.write = [&](CVoice*, int32_t* out, int) { out[word] += -700; };
  // 100 frames make 200 words. Probes at stride 3 from word 0 hit 0, 3, ... 93, which is 32 words,
  // so word 94 is never read.
  std::vector<int32_t> out(2 * 100, 5);
  word = 94;  // between probes 93 and 96 (stride 3)
  c.Render(out.data(), 100);
  EXPECT_EQ(c.peak, 0);
  word = 93;
  c.Render(out.data(), 100);
  EXPECT_EQ(c.peak, 700);
}

// A negative wait (the live device's) is due at once; a voice playing
// renders the piece from its first frame, never before the block.
TEST(ChannelRender, NegativeWaitCountsAsDue) {
  // Runs the same stream with and without a voice, since a wait of -50 must not make a voice
  // render before the block starts.
  for (const bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "a voice playing" : "no voice");
    FakeVoices fake;
    auto song = MakeSong(1);
    CChannel& c = song->Channels()[0];
    CVoice* v = nullptr;
    if (playing) {
      c.SetTemplate(0, -1, -1);
      v = c.NoteOn(60);
    }
    Bytes bytes = {0xA0, 0x09, 0x01, 0x80};
    c.stream = bytes.data();
    c.wait = -50;
    std::vector<int32_t> out(2 * 10);
    c.Render(out.data(), 10);
    EXPECT_EQ(c.volume, 9);
    if (v) {
      EXPECT_EQ(fake.FramesOf(v), 10);
    }
    for (const RenderCall& r : fake.renders) EXPECT_GT(r.frames, 0);
  }
}

// The level meter is the piece's: an event of another channel that splits
// the piece leaves every span's probes in it, not only the last span's.
TEST(ChannelRender, PeakHoldsEverySpanOfAPieceAnotherChannelSplits) {
  FakeVoices fake;
  auto song = MakeSong(2);
  CChannel& loud = song->Channels()[0];
  loud.SetTemplate(0, -1, -1);
  loud.NoteOn(60);
  loud.stream = ParkedStream();
  // The other channel's events at frames 0 and 192 split the piece there.
  Bytes bytes = {0x90, 0x02, 0x90, 0x10, 0x80};
  // 0x90 with delta 2 puts an event at frame 192. The next delta of 16 ticks (1536 frames) lies
  // past the 1000-frame block, so the pieces are 192 and 808.
  song->Channels()[1].stream = bytes.data();
  int calls = 0;
  // Only the first span with frames writes -700. The peak must still read 700 after the later
  // span, which writes nothing.
  fake.write = [&](CVoice*, int32_t* out, int frames) {
    if (frames > 0 && calls++ == 0)
      for (int i = 0; i < 2 * frames; ++i) out[i] -= 700;  // the first span only
  };
  std::vector<int32_t> out(2 * 1000, 0);
  CChannel::RenderInStep(song->Channels(), 2, out.data(), 1000);
  EXPECT_EQ(fake.PiecesOf(&loud), (std::vector<int>{192, 808}));
  EXPECT_EQ(loud.peak, 700);
}

// At the end of a piece every channel is stepped, also one with no event
// in it and a parked one: their voices age by one, and their waits only
// count down.
TEST(ChannelRender, AChannelWithoutAnEventIsSteppedAtThePieceEnd) {
  FakeVoices fake;
  auto song = MakeSong(2);
  CChannel& waiting = song->Channels()[0];
  CChannel& parked = song->Channels()[1];
  Bytes bytes = {0x90, 0x10, 0x80};
  waiting.SetTemplate(0, -1, -1);
  CVoice* a = waiting.NoteOn(60);
  waiting.stream = bytes.data();
  waiting.wait = 5000;
  parked.SetTemplate(0, -1, -1);
  CVoice* b = parked.NoteOn(62);
  parked.stream = ParkedStream();
  parked.wait = 300;
  const int32_t ageA = a->age, ageB = b->age;
  std::vector<int32_t> out(2 * 100, 0);
  // No event falls within 100 frames, so each wait only loses 100 and both streams stay where they
  // were.
  CChannel::RenderInStep(song->Channels(), 2, out.data(), 100);
  EXPECT_EQ(a->age, ageA - 1);
  EXPECT_EQ(waiting.wait, 4900);
  EXPECT_EQ(waiting.stream, bytes.data());
  EXPECT_EQ(b->age, ageB - 1);
  EXPECT_EQ(parked.wait, 200);
  EXPECT_EQ(parked.stream, ParkedStream());
}

// --- the conductor ---

class Conductor : public ::testing::Test {
 protected:
  void SetUp() override {
    song = MakeSong(1);
    out.assign(2 * 4096, 0);
  }
  CChannel& cond() { return song->Conductor(); }
  std::unique_ptr<CSong> song;
  FakeVoices fake;
  std::vector<int32_t> out;
};

TEST_F(Conductor, PieceEndsAtTheNextEvent) {
  Bytes bytes = {0x90, 0x05, 0x80};
  cond().stream = bytes.data();
  cond().wait = 300;
  // The piece stops at the pending wait of 300. The event due there then runs and leaves a 5-tick
  // wait (480 samples).
  EXPECT_EQ(cond().StepConductor(out.data(), 1000), 300);
  EXPECT_EQ(cond().wait, 5 * 96);
}

TEST_F(Conductor, StreamEndingReturnsTheRest) {
  Bytes bytes = {0x80};
  cond().stream = bytes.data();
  cond().wait = 300;
  // At the end of track the call returns 700 and clears the flags; later calls cover their whole
  // length, as with an inactive conductor.
  EXPECT_EQ(cond().StepConductor(out.data(), 1000), 700);
  EXPECT_EQ(cond().flags, 0);
  EXPECT_EQ(cond().StepConductor(out.data(), 300), 300);
}

TEST_F(Conductor, DueEventsGiveAPositivePiece) {
  Bytes bytes = {0xA0, 0x10, 0x00, 0x90, 0x02, 0x90, 0x05, 0x80};
  cond().stream = bytes.data();
  // Events due at wait 0 run first (volume 16, a zero-delta 0x90), so the piece is the 2-tick
  // delta that follows, 192 samples.
  EXPECT_EQ(cond().StepConductor(out.data(), 1000), 192);
  EXPECT_EQ(cond().volume, 16);
}

TEST_F(Conductor, ParkedCoversThePiece) {
  cond().stream = ParkedStream();
  EXPECT_EQ(cond().StepConductor(out.data(), 1000), 1000);
  EXPECT_EQ(cond().samplesPlayed, 1000);
}

TEST_F(Conductor, InactiveCoversThePiece) {
  cond().flags = 0;
  EXPECT_EQ(cond().StepConductor(out.data(), 77), 77);
}

}  // namespace

#include "engine/devices/MidiOut.h"

namespace {

// Only a channel with FlagMidi queues messages, with the channel index in the status byte (0xB2,
// 0xE2). Volume 300 clamps to 255 and is sent as 127 on controller 7; expression 64 is sent as 32
// on controller 11; pitch 0 is the centre bend, 64 in the high byte.
TEST(ChannelMidi, RoutedChannelsQueueVolumeExpressionAndPitch) {
  auto song = MakeSong(3);
  CChannel& c = song->Channels()[2];
  c.SetVolume(100);  // not routed: nothing queued
  EXPECT_EQ(song->midiOut->writeCount, 0);
  c.flags |= CChannel::FlagMidi;
  c.samplesPlayed = 0;
  c.SetVolume(300);
  c.SetExpression(64);
  c.SetPitch(0);
  ASSERT_EQ(song->midiOut->writeCount, 3);
  const MidiEvent* e = song->midiOut->WriteBlock();
  EXPECT_EQ(e[0].message, 0xB2 | (7 << 8) | (127 << 16));
  EXPECT_EQ(e[1].message, 0xB2 | (11 << 8) | (32 << 16));
  EXPECT_EQ(e[2].message, 0xE2 | (0 << 8) | (64 << 16));  // centre bend
}

}  // namespace
