// Voices: note start, volume and pan products, envelope ticks, release,
// pitch and step, the voice-level events and MIDI mirroring.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <vector>

#include "engine/devices/MidiOut.h"
#include "engine/mix/Attachment.h"
#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/sequencer/Voice.h"
#include "engine/song/Song.h"
#include "tests/engine/sequencer/VoiceFixture.h"

namespace {

using namespace voicetest;

// Start overwrites the note and fade level set beforehand: full fade (0x10000), no program, and no
// renderer or sample bound. A default-constructed CVoice also begins with state 0, an empty volume
// cursor and no instrument.
TEST_F(Voice, StartResetsTheVoice) {
  voice->note = 9;
  voice->fadeLevel = 3;
  voice->Start(&song, channel);
  EXPECT_EQ(voice->state, VoiceStateStarted);
  EXPECT_EQ(voice->age, 0x40000000);
  EXPECT_EQ(voice->program, -1);
  EXPECT_EQ(voice->note, 0);
  EXPECT_EQ(voice->fadeLevel, 0x10000);
  EXPECT_EQ(voice->renderer, nullptr);
  EXPECT_EQ(voice->sample, nullptr);
  // This is a compile-time check. A virtual member, or data members under mixed access control,
  // would make CVoice non-standard-layout and stop the build.
  static_assert(std::is_standard_layout_v<CVoice>, "plug-ins read the record by offset");
  CVoice fresh;
  EXPECT_EQ(fresh.state, 0);
  EXPECT_EQ(fresh.VolumeCursor().state, 0);
  EXPECT_EQ(fresh.GetInstrument(), nullptr);
}

// The operations table answers the same as the voice's own accessor. With a program number that no
// instrument has (99), GetInstrument gives null rather than the last instrument.
TEST_F(Voice, OperationSlots) {
  voice->note = 60;
  ASSERT_NE(voice->operations, nullptr);
  EXPECT_EQ(voice->operations->getInstrument(voice), instrument);
  EXPECT_EQ(voice->GetInstrument(), instrument);
  EXPECT_EQ(voice->operations->getSample(voice), sample);
  voice->program = 99;
  EXPECT_EQ(voice->GetInstrument(), nullptr);
}

// With volume -1, NoteOn takes the sample's default volume and pan. An explicit volume (77) wins
// over the default, and a default volume of -1 falls back to 255. It binds the renderer in slot
// kSlot, flags the pitch for recomputation and sends exactly one note-on message.
TEST_F(Voice, NoteOnBindsSampleRendererVolumeAndPan) {
  sample->defaultVolume = 100;
  sample->defaultPan = -20;
  voice->NoteOn(60, -1);
  EXPECT_EQ(voice->sample, sample);
  EXPECT_EQ(voice->renderer, song.GetAttachment(kSlot));
  EXPECT_EQ(voice->volume, 100);
  EXPECT_EQ(voice->pan, -20);
  EXPECT_EQ(voice->pitchDirty, 1);
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0], AttachMsgNoteOn);

  voice->NoteOn(61, 77);
  EXPECT_EQ(voice->volume, 77);
  sample->defaultVolume = -1;
  voice->NoteOn(62, -1);
  EXPECT_EQ(voice->volume, 255);
}

// A voice with no instrument ignores the note and stays Started. A NoteOn that cannot reach a
// renderer frees the voice: an empty key, an empty attachment slot (5) or a slot out of range
// (99). Each retry needs Start and SetInstrument(0) again because the failed NoteOn cleared the
// voice.
TEST_F(Voice, FailedNoteOnsStopTheVoice) {
  CVoice bare;
  bare.Start(&song, channel);
  bare.NoteOn(60, -1);  // no instrument: nothing happens
  EXPECT_EQ(bare.state, VoiceStateStarted);

  instrument->keys[70] = {KeyKindEmpty, 0, 0};
  voice->NoteOn(70, -1);
  EXPECT_EQ(voice->state, 0);
  EXPECT_EQ(RenderFrames(10), 1);

  voice->Start(&song, channel);
  voice->SetInstrument(0);
  sample->attachment = 5;  // an empty slot
  voice->NoteOn(60, -1);
  EXPECT_EQ(voice->state, 0);
  sample->attachment = 99;  // no such slot
  voice->Start(&song, channel);
  voice->SetInstrument(0);
  voice->NoteOn(60, -1);
  EXPECT_EQ(voice->state, 0);
}

// Each row holds six factors on the 0..255 scale and the outVolume expected after one render.
struct VolumeCase {
  int expression, masterExpression, masterVolume, channelVolume, sampleVolume, voiceVolume;
  int outVolume;
};

// The rows match multiplying the factors as fractions of 255 and truncating. For example,
// 128·128/255 ≈ 64.3 gives 64, and 100·200·150·180·90/255⁴ ≈ 11.5 gives 11. Any zero factor gives
// 0, and a sample volume of 1000 gives the same 255 as 255.
TEST_F(Voice, VolumeProducts) {
  const VolumeCase cases[] = {
      {255, 255, 255, 255, 255, 255, 255},  {128, 255, 255, 255, 255, 255, 128},
      {255, 128, 128, 255, 255, 255, 64},   {100, 200, 150, 180, 90, 255, 11},
      {255, 255, 255, 255, 255, 0, 0},      {255, 255, 255, 0, 255, 255, 0},
      {255, 255, 255, 255, 1000, 255, 255},
  };
  for (const VolumeCase& c : cases) {
    channel->expression = c.expression;
    song.masterExpression = c.masterExpression;
    song.masterVolume = c.masterVolume;
    channel->volume = c.channelVolume;
    sample->volume = c.sampleVolume;
    voice->NoteOn(60, c.voiceVolume);
    rec.renders.clear();
    // The render list is cleared first, so each case must produce exactly one call for its 10
    // frames, with the voice still playing.
    ASSERT_EQ(RenderFrames(10), 0);
    ASSERT_EQ(rec.renders.size(), 1u);
    EXPECT_EQ(voice->outVolume, c.outVolume)
        << c.expression << " " << c.masterVolume << " " << c.sampleVolume;
  }
}

// Muting keeps the voice running and its frames counted: one call covering all 64 frames, at
// volume 0, with result 0.
TEST_F(Voice, MutedChannelRendersSilentlyButGoesOn) {
  channel->flags |= CChannel::FlagMuted;
  voice->NoteOn(60, 255);
  EXPECT_EQ(RenderFrames(64), 0);
  ASSERT_EQ(rec.renders.size(), 1u);
  EXPECT_EQ(rec.renders[0].frames, 64);
  EXPECT_EQ(rec.renders[0].volume, 0);
}

struct PanCase {
  int voicePan, channelPan, outPan;
};

// The voice pan moves the channel pan toward the edge it points at, by its share of the room left.
// For example, 64 on a channel at 64 goes half of the 64 left toward 127, giving 96, and 127 on
// -128 gives 126. On a centred channel, out-of-range voice pans clamp to 127 and -128.
TEST_F(Voice, PanProducts) {
  const PanCase cases[] = {{0, -100, -100},  {0, 127, 127}, {127, 100, 127}, {127, -128, 126}, {-1, 0, -1},
                           {-128, 50, -128}, {64, 64, 96},  {200, 0, 127},   {-300, 0, -128}};
  for (const PanCase& c : cases) {
    channel->pan = c.channelPan;
    voice->NoteOn(60, 255);
    voice->SetPan(c.voicePan);
    RenderFrames(1);
    EXPECT_EQ(voice->outPan, c.outPan) << c.voicePan << " " << c.channelPan;
  }
  // The pan event's argument is a signed byte: 0xFF sets the pan to -1.
  const uint8_t panEvent[] = {0xAC, 0xFF};
  voice->Execute(panEvent);
  EXPECT_EQ(voice->pan, -1);
}

// Release drops the fade to 0xFF00 at once, and each tick then removes 6553. Since 65280/6553 ≈
// 9.96, the tenth tick-sized call ends the voice and clears its state, program and fade.
TEST_F(Voice, ReleaseWithoutEnvelopeEndsOnTheTenthTick) {
  voice->NoteOn(60, 255);
  voice->Release();
  EXPECT_EQ(voice->fadeLevel, 0xFF00);
  int calls = 0, result = 0;
  // The bound of 50 stops the loop if the voice never ends.
  while (result == 0 && calls < 50) {
    result = RenderFrames(kTick);
    ++calls;
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(calls, 10);
  EXPECT_EQ(voice->state, 0);
  EXPECT_EQ(voice->program, -1);
  EXPECT_EQ(voice->fadeLevel, 0);
  // Each call renders its frames up to the tick at its end.
  EXPECT_EQ(rec.renders.size(), 10u);
}

// KeyOff only marks the voice released, so the fade starts from 65536 rather than the 65280 that
// Release leaves. That one extra step makes this voice end on the eleventh call instead of the
// tenth.
TEST_F(Voice, KeyOffWithoutEnvelopeFadesToo) {
  voice->NoteOn(60, 255);
  voice->KeyOff();
  EXPECT_EQ(voice->released, 1);
  int calls = 0;
  while (RenderFrames(kTick) == 0 && calls < 50) ++calls;
  EXPECT_EQ(calls, 10);  // from full level 65536: ten steps of 6553 leave 6, the 11th ends it
}

TEST_F(Voice, VolumeEnvelopeEntersAtTicks) {
  // Two points and no segments: the value rises from 0 to 200 over 10 ticks, so 20 per tick.
  sample->VolumeEnvelope().Allocate(2, 0);
  sample->VolumeEnvelope().AddPoint(0, 0);
  sample->VolumeEnvelope().AddPoint(10, 200);
  voice->NoteOn(60, 255);
  RenderFrames(kTick / 2);  // before the first tick: the envelope's start value
  ASSERT_EQ(rec.renders.size(), 1u);
  EXPECT_EQ(rec.renders[0].volume, 0);
  RenderFrames(kTick / 2 - 1);  // still before it
  EXPECT_EQ(rec.renders[1].volume, 0);
  EXPECT_EQ(voice->volumeEnvValue, 0);
  // A call that holds ticks renders up to each tick with the value of the
  // tick before: 1 frame at tick 0's value, then ticks 1, 2, 3.
  rec.renders.clear();
  RenderFrames(kTick * 2 + 11);
  ASSERT_EQ(rec.renders.size(), 4u);
  // The frames add up to 1 + kTick + kTick + 10 = 2·kTick + 11, the length of the call. Each piece
  // carries the value reached at the tick that starts it.
  const int frames[] = {1, kTick, kTick, 10}, volumes[] = {0, 20, 40, 60};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rec.renders[i].frames, frames[i]) << i;
    EXPECT_EQ(rec.renders[i].volume, volumes[i]) << i;
  }
  EXPECT_EQ(voice->volumeEnvValue, 60);
  // The next call goes on at the last tick's value.
  RenderFrames(5);
  EXPECT_EQ(rec.renders.back().volume, 60);
}

// When the envelope ends after tick 2, the voice is released. The envelope value goes to 255, and
// its last value moves into the fade as 40 << 8 = 10240. A release rate of 40 << 7 = 5120 then
// halves the fade in one tick and ends the voice on the next.
TEST_F(Voice, VolumeEnvelopeEndLeavesTheReleaseRate) {
  sample->VolumeEnvelope().Allocate(2, 0);
  sample->VolumeEnvelope().AddPoint(0, 64);
  sample->VolumeEnvelope().AddPoint(2, 40);
  voice->NoteOn(60, 255);
  for (int i = 0; i < 3; ++i) RenderFrames(kTick);
  EXPECT_EQ(voice->released, 1);
  EXPECT_EQ(voice->volumeEnvValue, 255);
  EXPECT_EQ(voice->fadeLevel, 40 << 8);
  sample->releaseRate = 40 << 7;
  EXPECT_EQ(RenderFrames(kTick), 0);
  EXPECT_EQ(voice->fadeLevel, 40 << 7);
  EXPECT_EQ(RenderFrames(kTick), 1);
}

// The end segment silences the voice on the tick that reaches it, although the points still hold
// 200. After one tick the voice sounds; after the second its volume and fade are 0, and the
// following render reports the end.
TEST_F(Voice, StopMarkerSilencesAtOnce) {
  CEnvelope& e = sample->VolumeEnvelope();
  e.Allocate(2, 1);
  e.AddPoint(0, 200);
  e.AddPoint(50, 200);
  e.AddSegment(EnvSegEnd, 0, 2);
  voice->NoteOn(60, 255);
  RenderFrames(kTick);
  EXPECT_GT(voice->outVolume, 0);
  RenderFrames(kTick);
  EXPECT_EQ(voice->outVolume, 0);
  EXPECT_EQ(voice->fadeLevel, 0);
  EXPECT_EQ(RenderFrames(kTick), 1);
}

// The pan envelope's start value is set by NoteOn itself. Crossing one tick applies the pitch
// value 8192, which doubles the step, just as a total pitch of 8192 does in PitchAndStep.
TEST_F(Voice, PanAndPitchEnvelopes) {
  sample->PanEnvelope().Allocate(2, 0);
  sample->PanEnvelope().AddPoint(0, 64);
  sample->PanEnvelope().AddPoint(100, 64);
  sample->PitchEnvelope().Allocate(2, 0);
  sample->PitchEnvelope().AddPoint(0, 8192);
  sample->PitchEnvelope().AddPoint(100, 8192);
  channel->pan = 0;
  voice->NoteOn(60, 255);
  EXPECT_EQ(voice->panEnvValue, 64);  // the start value, before any tick
  RenderFrames(kTick + 1);
  EXPECT_EQ(voice->outPan, 64);
  EXPECT_EQ(voice->pitchEnvValue, 8192);
  // The frames after the tick play at the new pitch.
  EXPECT_EQ(voice->pitchDirty, 0);
  EXPECT_EQ(voice->step, 2 * sample->steps[60]);
}

// A tick length of 0 counts as one frame, so 5 frames make 5 fade steps. The -7 length also counts
// as one: 32515 left is less than 5·6553, so the voice ends.
TEST_F(Voice, EnvelopeTickBelowOneFrameCountsAsOne) {
  song.samplesPerEnvelopeTick = 0;
  voice->NoteOn(60, 255);
  voice->Release();
  EXPECT_EQ(RenderFrames(5), 0);
  EXPECT_EQ(voice->fadeLevel, 0xFF00 - 5 * 6553);
  song.samplesPerEnvelopeTick = -7;
  EXPECT_EQ(RenderFrames(5), 1);
}

// At pitch 0, note 60 takes the sample's step table entry, 65536. Channel and voice pitch add up:
// 4096 + 4096 = 8192 doubles the step. A transpose of -12 plays note 48 and halves the step to
// 32768.
TEST_F(Voice, PitchAndStep) {
  voice->NoteOn(60, 255);
  RenderFrames(1);
  EXPECT_EQ(voice->playNote, 60);
  EXPECT_EQ(voice->step, sample->steps[60]);
  EXPECT_EQ(voice->step, 65536);

  channel->Template().pitch = 4096;  // channel pitch: half an octave
  voice->SetPitch(4096);
  RenderFrames(1);
  EXPECT_EQ(voice->outPitch, 8192);
  EXPECT_EQ(voice->step, 131072);

  song.transpose = -12;
  channel->Template().pitch = 0;
  voice->SetPitch(0);
  RenderFrames(1);
  EXPECT_EQ(voice->playNote, 48);
  EXPECT_EQ(voice->step, 32768);

  // Transposed off the map: the empty entry's key.
  song.transpose = 100;
  // The flag makes the next render recompute the step with the new transpose.
  voice->MarkPitchDirty();
  RenderFrames(1);
  EXPECT_EQ(voice->step, sample->steps[0]);
  song.transpose = 0;

  // A renderer that sets the step itself is left alone.
  rec.pitchAnswer = 0;
  voice->step = 12345;
  voice->SetPitch(100);
  RenderFrames(1);
  EXPECT_EQ(voice->step, 12345);
}

// A fixed-step key keeps its stored step 0x12345 after SetPitch and after a tick of a 3000 pitch
// envelope.
TEST_F(Voice, FixedStepKeysIgnorePitch) {
  instrument->keys[60] = {KeyKindSample | KeyFixedStep, 0x12345, 0};
  sample->PitchEnvelope().Allocate(2, 0);
  sample->PitchEnvelope().AddPoint(0, 3000);
  sample->PitchEnvelope().AddPoint(100, 3000);
  voice->NoteOn(60, 255);
  voice->SetPitch(5000);
  RenderFrames(kTick);
  RenderFrames(1);
  EXPECT_EQ(voice->step, 0x12345);
}

// A backwards step in a ping-pong loop keeps its sign when the pitch changes, becoming -131072.
// Once the loop is forward, the recomputed step is positive again.
TEST_F(Voice, BackwardsPingPongKeepsItsDirection) {
  sample->loopMode = LoopPingPong;
  sample->loopStart = 10;
  sample->loopEnd = 900;
  voice->NoteOn(60, 255);
  RenderFrames(1);
  voice->step = -voice->step;
  voice->SetPitch(8192);
  RenderFrames(1);
  EXPECT_EQ(voice->step, -131072);
  sample->loopMode = LoopForward;
  voice->SetPitch(0);
  RenderFrames(1);
  EXPECT_EQ(voice->step, 65536);
}

// A silent key keeps the voice playing (result 0) without a single render call.
TEST_F(Voice, SilentKeysRenderNothing) {
  instrument->keys[60].kind |= KeySilent;
  voice->NoteOn(60, 255);
  EXPECT_EQ(RenderFrames(100), 0);
  EXPECT_TRUE(rec.renders.empty());
}

// A render result of 1 frees the voice and clears its program, and later renders keep returning 1.
// A voice that never had a note has no sample and returns -1. A freed sample also ends the voice.
TEST_F(Voice, RenderResults) {
  voice->NoteOn(60, 255);
  rec.renderResult = 1;  // a one-shot that has ended
  EXPECT_EQ(RenderFrames(10), 1);
  EXPECT_EQ(voice->state, 0);
  EXPECT_EQ(voice->program, -1);
  EXPECT_EQ(RenderFrames(10), 1);

  CVoice noSample;
  noSample.Start(&song, channel);
  EXPECT_EQ(noSample.Render(buffer, 10), -1);

  voice->Start(&song, channel);
  voice->SetInstrument(0);
  voice->NoteOn(60, 255);
  rec.renderResult = 0;
  sample->Free();
  EXPECT_EQ(RenderFrames(10), 1);  // the sample is no longer ready
}

// Stop sends no note-off to a renderer without AttachFlagWantNoteOff. Once the flag is set, Cut
// frees the voice and sends the note-off as its last message.
TEST_F(Voice, StopTellsRenderersThatAskForIt) {
  voice->NoteOn(60, 255);
  voice->Stop();
  EXPECT_EQ(std::count(rec.messages.begin(), rec.messages.end(), int(AttachMsgNoteOff)), 0);
  song.GetAttachment(kSlot)->info.flags = AttachFlagWantNoteOff;
  voice->Start(&song, channel);
  voice->SetInstrument(0);
  voice->NoteOn(60, 255);
  voice->Cut();
  EXPECT_EQ(voice->state, 0);
  EXPECT_EQ(voice->program, -1);
  EXPECT_EQ(rec.messages.back(), AttachMsgNoteOff);
}

struct ExecCase {
  const char* what;
  std::vector<uint8_t> bytes;
  // Bytes taken by the event, code byte included.
  int consumed;  // -1: null result
};

// Execute returns the position just past the event's arguments. Events with no argument take 1
// byte, those with a byte argument take 2, and those with a word argument take 3. The tempo (0x81)
// and polyphony (0xC0) codes take only their code byte here, whatever follows.
TEST_F(Voice, ExecuteConsumesItsArguments) {
  const ExecCase cases[] = {
      {"track end", {0x80}, -1},
      {"key off", {0x91}, 1},
      {"slide note", {0x93, 64}, 2},
      {"set pitch word", {0x94, 0x00, 0x01}, 3},
      {"set pitch byte", {0x95, 0xFF}, 2},
      {"slide pitch word", {0x96, 2, 0}, 3},
      {"slide pitch byte", {0x97, 0xFE}, 2},
      {"moduration", {0x98, 7}, 2},
      {"sample offset", {0x9C, 0x10, 0x00}, 3},
      {"note cut", {0x9E}, 1},
      {"volume", {0xA0, 100}, 2},
      {"slide volume", {0xA1, 0xF6}, 2},
      {"expression", {0xA2, 9}, 2},
      {"release", {0xA3}, 1},
      {"instrument", {0xA8, 0}, 2},
      {"bank", {0xA9, 3}, 2},
      {"page", {0xAA, 2}, 2},
      {"pan", {0xAC, 0x80}, 2},
      {"slide pan", {0xAD, 5}, 2},
      {"attachment control", {0xC8, 1, 2}, 3},
      {"tempo is no voice event", {0x81, 0, 1, 2, 3, 4}, 1},
      {"no operation", {0x90}, 1},
      {"polyphony", {0xC0, 5}, 1},
  };
  for (const ExecCase& c : cases) {
    // Each case starts on a fresh note, because events such as note cut and key off leave the
    // voice changed.
    voice->Start(&song, channel);
    voice->SetInstrument(0);
    voice->NoteOn(60, 200);
    const uint8_t* end = voice->Execute(c.bytes.data());
    if (c.consumed < 0)
      EXPECT_EQ(end, nullptr) << c.what;
    else
      EXPECT_EQ(end, c.bytes.data() + c.consumed) << c.what;
  }
}

// Word arguments are little-endian, so {0x00, 0x01} gives 256. The pitch slide of 2 adds 84, and
// the byte slide 0xFE (-2) takes the same 84 back.
TEST_F(Voice, ExecuteActions) {
  voice->NoteOn(60, 200);
  auto run = [&](std::vector<uint8_t> bytes) { voice->Execute(bytes.data()); };
  run({0x94, 0x00, 0x01});
  EXPECT_EQ(voice->pitch, 256);
  run({0x95, 0xFF});
  EXPECT_EQ(voice->pitch, -1);
  run({0x96, 2, 0});
  EXPECT_EQ(voice->pitch, -1 + 84);
  run({0x97, 0xFE});
  EXPECT_EQ(voice->pitch, -1);
  run({0xA0, 100});
  EXPECT_EQ(voice->volume, 100);
  run({0xA1, 0xF6});
  EXPECT_EQ(voice->volume, 90);
  // The volume slide 0x80 (-128) from 90 stops at 0 instead of going negative.
  run({0xA1, 0x80});
  EXPECT_EQ(voice->volume, 0);
  run({0xAC, 0x80});
  EXPECT_EQ(voice->pan, -128);
  run({0xAD, 0xFF});
  EXPECT_EQ(voice->pan, -129);  // not clamped
  run({0xA9, 3});
  EXPECT_EQ(voice->bank, 3);
  run({0xAA, 2});
  EXPECT_EQ(voice->page, 2);
  run({0xC8, 1, 2});
  ASSERT_EQ(rec.controls.size(), 1u);
  EXPECT_EQ(rec.controls[0], std::make_pair(1, 2));

  voice->fadeLevel = 5;
  voice->released = 1;
  // Sliding to a new note restarts it: full fade, no longer released, and the pitch flagged for
  // recomputation.
  run({0x93, 64});
  EXPECT_EQ(voice->note, 64);
  EXPECT_EQ(voice->fadeLevel, 0x10000);
  EXPECT_EQ(voice->released, 0);
  EXPECT_EQ(voice->pitchDirty, 1);

  run({0x91});
  EXPECT_EQ(voice->released, 1);
  run({0xA3});
  EXPECT_EQ(voice->fadeLevel, 0xFF00);

  // Instrument change applies the sample's channel volume.
  voice->bank = voice->page = 0;
  sample->channelVolume = 99;
  run({0xA8, 0});
  EXPECT_EQ(channel->volume, 99);
  EXPECT_EQ(voice->sample, sample);
  // Number 7 finds no instrument, so both the instrument and the sample are cleared.
  run({0xA8, 7});
  EXPECT_EQ(voice->instrument, nullptr);
  EXPECT_EQ(voice->sample, nullptr);

  run({0x9E});
  EXPECT_EQ(voice->state, 0);
}

struct OffsetCase {
  const char* what;
  int loopMode, offset, position;
};

// The 16-bit little-endian offset is checked per loop mode with a loop of 100..900. Beyond the
// end, a forward loop restarts at the loop start and a ping-pong loop sits at the loop end. A
// one-shot keeps the offset as given. In every case the fractional position set before (77)
// survives.
TEST_F(Voice, SampleOffset) {
  const OffsetCase cases[] = {{"inside", 1, 0x10, 0x10},
                              {"forward loop beyond the end", 1, 2000, 100},
                              {"ping-pong beyond the end", 2, 2000, 900},
                              {"one-shot keeps the offset", 0, 2000, 2000}};
  for (const OffsetCase& c : cases) {
    sample->loopMode = static_cast<int16_t>(c.loopMode);
    sample->loopStart = 100;
    sample->loopEnd = 900;
    voice->NoteOn(60, 255);
    voice->sampleFrac = 77;
    const uint8_t bytes[] = {0x9C, static_cast<uint8_t>(c.offset), static_cast<uint8_t>(c.offset >> 8)};
    voice->Execute(bytes);
    EXPECT_EQ(voice->samplePos, c.position) << c.what;
    EXPECT_EQ(voice->sampleFrac, 77u) << c.what;
  }
}

// This unpacks each queued message's low three bytes into status, first data byte and second data
// byte.
std::vector<std::array<int, 3>> Midi(const CSong& song) {
  std::vector<std::array<int, 3>> out;
  for (int i = 0; i < song.midiOut->writeCount; ++i) {
    const int m = song.midiOut->WriteBlock()[i].message;
    out.push_back({m & 0xFF, m >> 8 & 0xFF, m >> 16 & 0xFF});
  }
  return out;
}

// The low nibble of the channel number (3) goes into each status byte. Volumes are halved: 200
// gives controller 7 at 100 and velocity 100, and 100 gives 50. Bank 0x1234 is split into
// controllers 0 and 32. The slide sends controller 84 with the old note, pitch 0 sends the centred
// bend, and key off sends note 62 with velocity 0.
TEST_F(Voice, MidiKeysMirrorIntoTheQueue) {
  channel->number = 0x13;  // MIDI channel 3
  channel->samplesPlayed = 44100;
  instrument->keys[60] = {KeyKindMidi, 60, 0};
  voice->note = 60;
  voice->SetInstrument(0);
  EXPECT_TRUE(voice->IsMidi());
  EXPECT_TRUE(channel->flags & CChannel::FlagMidi);
  voice->NoteOn(60, 200);
  EXPECT_NE(voice->state, 0);
  EXPECT_EQ(RenderFrames(100), 0);  // stays listed until its key off
  voice->SetVolume(100);
  voice->SetBank(0x1234 >> 0);
  voice->SetNote(62);
  voice->SetPitch(0);
  voice->KeyOff();
  EXPECT_EQ(voice->state, 0);
  const std::vector<std::array<int, 3>> expected = {
      {0xC3, 0, 0},                                                        // program change
      {0xB3, 7, 100},                                                      // SetVolume(200) from the note on
      {0x93, 60, 100},                                                     // note on, velocity volume >> 1
      {0xB3, 7, 50},   {0xB3, 0, 0x12}, {0xB3, 32, 0x34}, {0xB3, 84, 60},  // the old note before a slide
      {0xE3, 0, 64},                                                       // centred pitch bend
      {0x93, 62, 0},                                                       // note off
  };
  EXPECT_EQ(Midi(song), expected);
  EXPECT_EQ(song.midiOut->WriteBlock()[0].time, 1002);
  EXPECT_TRUE(rec.messages.empty());  // no attachment messages for MIDI voices

  // A sampled key turns the voice and channel back.
  voice->Start(&song, channel);
  voice->note = 61;
  voice->SetInstrument(0);
  EXPECT_FALSE(voice->IsMidi());
  EXPECT_FALSE(channel->flags & CChannel::FlagMidi);
}

}  // namespace

namespace {

// The wave mixer writes interleaved stereo, so 512 frames fill 1024 values. Its one-shot sample
// ends within 10 more calls. The placeholder sample sits on slot 1 and writes nothing. Release
// then ends it on the tenth tick-sized call, as in ReleaseWithoutEnvelopeEndsOnTheTenthTick.
TEST_F(Voice, PlaysThroughTheBuiltInMixers) {
  // WaveMixer: a one-shot sample sounds and then finishes.
  sample->attachment = 0;
  voice->NoteOn(60, 255);
  EXPECT_EQ(RenderFrames(512), 0);
  EXPECT_EQ(voice->step, 65536);
  bool loud = false;
  for (int i = 0; i < 2 * 512; ++i) loud |= buffer[i] != 0;
  EXPECT_TRUE(loud);
  int calls = 0;
  while (RenderFrames(512) == 0 && calls < 10) ++calls;
  EXPECT_LT(calls, 10);
  EXPECT_EQ(voice->state, 0);

  // A placeholder instrument plays the placeholder sample on the NullMixer:
  // silent, still sounding, ended by its fade after a release.
  instrument->SetPlaceholder("drums");
  voice->Start(&song, channel);
  voice->SetInstrument(0);
  voice->NoteOn(60, 255);
  EXPECT_EQ(voice->sample, &PlaceholderSample);
  EXPECT_EQ(voice->renderer, song.GetAttachment(1));
  std::fill(std::begin(buffer), std::end(buffer), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(RenderFrames(kTick), 0);
  EXPECT_NE(voice->state, 0);
  voice->Release();
  calls = 0;
  while (RenderFrames(kTick) == 0 && calls < 50) ++calls;
  EXPECT_EQ(calls, 9);
  for (int32_t v : buffer) ASSERT_EQ(v, 0);
}

}  // namespace
