/*
 * Plays one note. Start binds the voice to a song and a channel. SetInstrument then finds the
 * instrument by program, bank and page, and NoteOn takes the sample for its key and the renderer
 * from the sample's attachment slot. Render combines song, channel and voice levels, cuts the
 * frames at envelope ticks and hands each stretch to the renderer's render function. A key whose
 * kind is MIDI plays no sample: the voice keeps the MIDI state bit and queues messages to the
 * song's MIDI output instead. Execute decodes one event from a stream and dispatches it to these
 * setters.
 */
#include "engine/sequencer/Voice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "EventStream.h"
#include "SharedWords.h"
#include "engine/devices/MidiOut.h"
#include "engine/mix/Attachment.h"
#include "engine/sequencer/Channel.h"
#include "engine/song/Song.h"

namespace {

// With no instrument, ComputeStep reads this entry, whose key 0 selects steps[0].
const KeyMapEntry kNoEntry{KeyKindEmpty, 0, 0};

// NaN gives 0 and out-of-range values saturate, so an extreme pitch cannot wrap the step's sign.
int32_t ClampStep(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

namespace {

InstrumentRecord* VoiceInstrument(VoiceRecord* record) {
  const CVoice* v = static_cast<CVoice*>(record);
  return v->song ? v->Song()->FindInstrument(v->program, v->bank, v->page) : nullptr;
}

SampleRecord* VoiceSample(VoiceRecord* record) {
  const CVoice* v = static_cast<CVoice*>(record);
  return v->instrument ? v->Instrument()->GetSampleForKey(v->note) : nullptr;
}

// Lets code that holds only a VoiceRecord reach the instrument and sample lookups.
const VoiceOperations kVoiceOperations = {VoiceInstrument, VoiceSample};

}  // namespace

CVoice::CVoice() {
  operations = &kVoiceOperations;
  // Everything else zero: a free voice with its three cursors never started.
  std::memset(reserved4, 0, sizeof reserved4);
  StoreShared(state, VoiceStateFree);
  reserved36 = samplePos = 0;
  sampleFrac = 0;
  step = 0;
  std::memset(reserved52, 0, sizeof reserved52);
  envelopeClock = playNote = outVolume = outPitch = outPan = 0;
  fadeLevel = volumeEnvValue = pitchEnvValue = panEnvValue = 0;
  volumeCursor = pitchCursor = panCursor = EnvelopeCursorRecord{};
  std::memset(reserved300, 0, sizeof reserved300);
  program = bank = page = age = note = released = pitch = volume = fading = pan = 0;
  resync = pitchDirty = 0;
  song = nullptr;
  channel = nullptr;
  sample = nullptr;
  instrument = nullptr;
  renderer = nullptr;
  std::memset(reserved420, 0, sizeof reserved420);
}

// The raw kind still carries its flag bits; callers either mask it with KeyKindMask or test single
// flags.
int32_t CVoice::KeyKind(int key) const { return instrument ? Instrument()->Entry(key).kind : 0; }

void CVoice::Start(SongRecord* s, ChannelRecord* c) {
  song = s;
  channel = c;
  StoreShared(state, VoiceStateStarted);
  age = VoiceStartAge;
  // Program -1 marks that no instrument has been chosen yet.
  program = -1;
  bank = page = pitch = envelopeClock = note = volume = pan = released = 0;
  outVolume = outPitch = playNote = fading = 0;
  fadeLevel = VoiceFullFade;
  renderer = nullptr;
  sample = nullptr;
  instrument = nullptr;
  samplePos = 0;
  sampleFrac = 0;
  step = 0;
  resync = pitchDirty = 0;
}

int CVoice::SendMessage(int message, int a, int b) {
  // -1 when there is no renderer or the renderer has no message procedure.
  if (!renderer || !renderer->info.proc) return -1;
  return renderer->info.proc(this, message, a, b);
}

void CVoice::Stop() {
  StoreShared(state, VoiceStateFree);
  // The state is freed before the note-off message goes out.
  if (renderer && (renderer->info.flags & AttachFlagWantNoteOff)) SendMessage(AttachMsgNoteOff, 0, 0);
}

void CVoice::QueueMidi(int status, int data1, int data2) {
  if (!song || !song->midiOut) return;
  const int32_t time = channel ? channel->samplesPlayed : 0;
  // The channel number goes into the status byte's low nibble; the spare voice sends on channel 0
  // at time 0.
  const int nibble = channel ? channel->number & 15 : 0;
  song->midiOut->Queue(time, status | nibble, data1, data2);
}

void CVoice::NoteOn(int n, int vol) {
  if (!instrument) return;
  fadeLevel = VoiceFullFade;
  note = n;
  released = 0;
  pitch = 0;
  sample = GetSample();
  // A MIDI voice on a MIDI key has no sample; it stays listed and sends its
  // note instead.
  const bool midiKey = IsMidi() && (KeyKind(n) & KeyKindMask) == KeyKindMidi;
  if (!sample && !midiKey) {
    Stop();
    return;
  }
  if (sample) {
    // A sample whose attachment slot is empty or not attached ends the note at once.
    renderer = song ? Song()->GetAttachment(sample->attachment) : nullptr;
    if (!renderer || !renderer->attached) {
      renderer = nullptr;
      Stop();
      return;
    }
  }
  MarkPitchDirty();
  // An explicit volume wins over the sample's default volume, and 255 is used when neither is
  // given.
  if (vol >= 0)
    SetVolume(vol);
  else if (sample && sample->defaultVolume >= 0)
    SetVolume(sample->defaultVolume);
  else
    SetVolume(255);
  if (sample && sample->defaultPan != SampleNoPan) SetPan(sample->defaultPan);
  if (IsMidi()) {
    // A MIDI note-on takes velocity volume >> 1, so 255 becomes 127.
    QueueMidi(0x90, note & 0x7F, volume >> 1);
    return;
  }
  envelopeClock = 0;
  fading = 0;
  SendMessage(AttachMsgNoteOn, 0, 0);
  Sample()->VolumeEnvelope().StartCursor(VolumeCursor());
  Sample()->PanEnvelope().StartCursor(PanCursor());
  Sample()->PitchEnvelope().StartCursor(PitchCursor());
  // Until the first envelope tick the note plays at its envelopes' start
  // values (the values a tick gives while no envelope runs otherwise).
  volumeEnvValue = VolumeCursor().Running() ? std::max(Sample()->VolumeEnvelope().StartValue(), 0) : 256;
  panEnvValue = PanCursor().Running() ? Sample()->PanEnvelope().StartValue() : 0;
  pitchEnvValue = 0;
}

int CVoice::Render(int32_t* out, int frames) {
  // Returns 1 when the voice is free or has finished, 0 after rendering (or for a MIDI voice), and
  // -1 when it cannot render.
  if (LoadShared(state) == VoiceStateFree) return 1;
  // A MIDI voice sounds elsewhere and stays listed until its key off.
  if (!sample) return IsMidi() ? 0 : -1;
  if (!song) return -1;
  if (resync) {
    MarkPitchDirty();
    resync = 0;
  }
  if (pitchDirty) UpdatePitch();

  // The spare voice has no channel: it counts as one at full level.
  const int64_t chExpression = channel ? channel->expression : 255;
  const int64_t chVolume = channel ? channel->volume : 255;
  const int64_t chPan = channel ? channel->pan : 0;
  const bool muted = channel && (LoadShared(channel->flags) & CChannel::FlagMuted);
  // Each factor is 0..255, and 255 * 255 * 255 / 65025 = 255, so full levels stay at 255. A
  // channel expression of 128 with both masters at 255 gives 128.
  int64_t v = chExpression * song->masterExpression * song->masterVolume / 65025;
  v = v * chVolume * sample->volume / 65025;
  v = v * volume / 255;
  v = std::clamp<int64_t>(v, 0, 255);
  if (muted) v = 0;
  // The channel pan is scaled by the room the voice pan leaves: voice pan 64 with channel pan 64
  // gives (64 * 64 >> 7) + 64 = 96.
  const int64_t p = ((128 - std::llabs(pan)) * chPan >> 7) + pan;

  if (RenderEnvelopes(out, frames, static_cast<int>(v),
                      static_cast<int>(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX))) == 1) {
    // A finished note drops its program, so the voice is no longer tied to an instrument.
    program = -1;
    Stop();
    return 1;
  }
  return 0;
}

void CVoice::SetOutputLevels(int level, int p) {
  // In 64 bits: an envelope value from a plug-in may be any size.
  const int64_t product = int64_t(std::max(volumeEnvValue, 0)) * std::max(fadeLevel, 0) * level;
  // An envelope value of 256, a fade level of 0xFF00 and a level of 255 give 255.
  outVolume = static_cast<int32_t>(std::min<int64_t>(product / 0xFF0000, 255));
  const int64_t panned = ((128 - std::abs(p)) * int64_t(panEnvValue) >> 7) + p;
  outPan = static_cast<int32_t>(std::clamp<int64_t>(panned, -128, 127));
}

bool CVoice::EnvelopesRun() const {
  return released || VolumeCursor().Running() || PitchCursor().Running() || PanCursor().Running();
}

int CVoice::RenderEnvelopes(int32_t* out, int frames, int v, int p) {
  if (!renderer) return 0;
  p = std::clamp(p, -128, 127);
  const int level = static_cast<uint8_t>(v);
  // Between ticks the voice keeps what its envelopes gave at the last tick,
  // so a render gives the same frames however its calls cut it.
  SetOutputLevels(level, p);
  // A silent key still updates its levels but renders nothing, and the voice stays alive.
  if (KeyKind(note) & KeySilent) return 0;
  const int32_t T = std::max(song ? song->samplesPerEnvelopeTick : 1, 1);  // a tick is at least a frame
  // A sample that is not ready ends the voice.
  if (!sample || !sample->ready) return 1;
  const AttachRenderFn render = renderer->info.render;

  for (;;) {
    if (!EnvelopesRun()) {
      // Nothing changes at ticks until a key off, which starts the clock.
      envelopeClock = 0;
      break;
    }
    // Frames left until the next tick. With T 100, clock 30 and 256 frames: 70 frames are
    // rendered, then a tick; 100 more, then a tick; the last 86 are left with the clock at 86.
    const int32_t untilTick = std::max(T - envelopeClock, 0);
    if (frames < untilTick) {
      envelopeClock += frames;
      break;
    }
    if (untilTick > 0) {
      if (!render || render(this, out, untilTick) != 0) return 1;
      out += 2 * size_t(untilTick);
      frames -= untilTick;
    }
    // The clock drops by T; a clock already past T gets untilTick 0 and catches up one tick per
    // pass.
    envelopeClock += untilTick - T;
    // True means the fade has reached zero, which ends the note.
    if (EnvelopeTick()) return 1;
    if (pitchDirty) UpdatePitch();
    SetOutputLevels(level, p);
  }
  if (frames <= 0) return 0;
  return render ? render(this, out, frames) : -1;
}

bool CVoice::EnvelopeTick() {
  const CSample& s = *Sample();
  const bool fadeMode = s.releaseMode == SampleReleaseFade;
  const bool volumeRan = VolumeCursor().Running();
  if (volumeRan) {
    const int32_t value = std::max(s.VolumeEnvelope().Step(1, VolumeCursor()), 0);
    if (VolumeCursor().Running()) {
      volumeEnvValue = value;
    } else if (fadeMode) {
      // The note holds the envelope's last level and fades from there.
      volumeEnvValue = value;
      released = fading = 1;
      if (value == 0) fadeLevel = 0;
    } else {
      // Outside fade mode, the envelope's last value becomes the fade start: a value of 200 gives
      // 51200, and the envelope level is held at 255.
      fadeLevel = value << 8;
      volumeEnvValue = 255;
      released = 1;
    }
  } else if (!fadeMode || VolumeCursor().state == 0) {
    volumeEnvValue = 256;
  }
  const bool fades = (released && !volumeRan) || (fadeMode && fading);
  if (fades) {
    const bool fromLevel = s.releaseMode == SampleReleaseFromLevel && fading;
    // The from-level mode fades at keyOffRate once it is fading; every other case uses
    // releaseRate.
    fadeLevel -= fromLevel ? s.keyOffRate : s.releaseRate;
    if (fadeLevel <= 0) {
      fadeLevel = 0;
      return true;
    }
  }
  // An envelope that has ended keeps its last value.
  if (PanCursor().Running())
    panEnvValue = s.PanEnvelope().Step(1, PanCursor());
  else if (PanCursor().state == 0)
    panEnvValue = 0;
  if (PitchCursor().Running()) {
    pitchEnvValue = s.PitchEnvelope().Step(1, PitchCursor());
    MarkPitchDirty();
  } else if (PitchCursor().state == 0) {
    pitchEnvValue = 0;
  }
  return false;
}

void CVoice::UpdatePitch() {
  if (!renderer || !pitchDirty) return;
  pitchDirty = 0;
  // The MIDI bit is worked out afresh on every pitch update.
  ClearSharedBits(state, VoiceStateMidi);
  if (!sample) {
    if ((KeyKind(note) & KeyKindMask) == KeyKindMidi) SetSharedBits(state, VoiceStateMidi);
    return;
  }
  playNote = note + (song ? LoadShared(song->transpose) : 0);
  // ComputeStep counts 8192 units as an octave, so an outPitch of 8192 doubles the step.
  outPitch = GetChannelPitch() + pitch + pitchEnvValue;
  // Only a renderer that answers 1 has its step computed here.
  if (SendMessage(AttachMsgPitch, 0, 0) == 1) ComputeStep();
}

void CVoice::ComputeStep() {
  if (!sample) return;
  const int32_t old = step;
  const KeyMapEntry& play = instrument ? Instrument()->Entry(playNote) : kNoEntry;
  if (KeyKind(note) & KeyFixedStep) {
    // With the fixed-step flag, the entry's key field is used as the step itself.
    step = play.key;
  } else {
    const int key = std::clamp(play.key, 0, 127);
    step = ClampStep(std::exp2(outPitch / 8192.0) * sample->steps[key]);
  }
  // A ping-pong sample that was moving backwards keeps moving backwards.
  if (old < 0 && sample->loopMode == LoopPingPong) step = -step;
}

int CVoice::GetChannelPitch() const { return channel ? channel->templateVoice.pitch : 0; }

void CVoice::KeyOff() {
  released = 1;
  const int mode = sample ? sample->releaseMode : SampleReleaseAfterEnvelope;
  if (!sample) {
    VolumeCursor().Release();
  } else if (mode == SampleReleaseFromLevel && VolumeCursor().Running() &&
             Sample()->VolumeEnvelope().BeforeHold(VolumeCursor())) {
    // As the patch hardware does: the release starts from the level the
    // attack or decay has reached, not after the rest of the decay.
    fadeLevel = std::min(volumeEnvValue, 255) << 8;
    volumeEnvValue = 255;
    VolumeCursor().state = -1;
    fading = 1;
  } else {
    Sample()->VolumeEnvelope().KeyOff(VolumeCursor());
    if (mode == SampleReleaseFade) {
      Sample()->PanEnvelope().KeyOff(PanCursor());
      Sample()->PitchEnvelope().KeyOff(PitchCursor());
      // Past its sustain an envelope that loops would never end the note.
      if (VolumeCursor().Running() && Sample()->VolumeEnvelope().Loops(VolumeCursor())) fading = 1;
    }
  }
  if (IsMidi()) {
    // In MIDI, a note-on with velocity 0 ends the note.
    QueueMidi(0x90, note & 0xFF, 0);
    Stop();
  }
}

void CVoice::Release() {
  const int mode = sample ? sample->releaseMode : SampleReleaseAfterEnvelope;
  if (mode == SampleReleaseFromLevel) return KeyOff();
  released = 1;
  if (mode == SampleReleaseFade) {
    // A note fade: the envelopes go on as they are while the note fades.
    fading = 1;
  } else {
    // The fade starts from the current envelope level; if the envelope never started, it starts
    // from 0xFF00.
    fadeLevel = VolumeCursor().state != 0 ? volumeEnvValue << 8 : 0xFF00;
    VolumeCursor().LeaveSegments();
  }
  if (IsMidi()) {
    QueueMidi(0x90, note & 0xFF, 0);
    Stop();
  }
}

void CVoice::Cut() {
  if (IsMidi()) QueueMidi(0x90, note & 0xFF, 0);
  Stop();
  program = -1;
}

void CVoice::SetNote(int n) {
  fadeLevel = VoiceFullFade;
  released = fading = 0;
  // MIDI control 84 (portamento control) carries the previous note, so the next note glides from
  // it.
  if (IsMidi()) QueueMidi(0xB0, 84, note);
  note = n;
  MarkPitchDirty();
}

void CVoice::SetPitch(int p) {
  pitch = p;
  if (IsMidi()) {
    // Pitch bend with the usual range of two semitones: 8192 / 6 units.
    const int bend = std::clamp(8192 + 6 * p, 0, 16383);
    QueueMidi(0xE0, bend & 0x7F, bend >> 7);
  } else {
    MarkPitchDirty();
  }
}

// Each slide unit is 42 pitch units.
void CVoice::SlidePitch(int d) { SetPitch(pitch + d * 42); }

void CVoice::SetVolume(int v) {
  volume = std::clamp(v, 0, 255);
  // MIDI control 7 is channel volume, which takes values 0..127.
  if (IsMidi()) QueueMidi(0xB0, 7, volume >> 1);
}

void CVoice::SlideVolume(int d) { SetVolume(volume + d); }

void CVoice::SetPan(int p) { pan = p; }

void CVoice::SlidePan(int d) { SetPan(pan + d); }

void CVoice::SetInstrument(int prog) {
  program = prog;
  sample = nullptr;
  instrument = GetInstrument();
  if (!instrument) return;
  sample = GetSample();
  // A sample, or any key that is not a MIDI key, clears the MIDI bits; otherwise the voice and its
  // channel are marked MIDI and a program change is sent.
  if (sample || (KeyKind(note) & KeyKindMask) != KeyKindMidi) {
    ClearSharedBits(state, VoiceStateMidi);
    if (channel) ClearSharedBits(channel->flags, CChannel::FlagMidi);
  } else {
    SetSharedBits(state, VoiceStateMidi);
    if (channel) SetSharedBits(channel->flags, CChannel::FlagMidi);
    QueueMidi(0xC0, program & 0x7F, program & 0x7F);
  }
}

void CVoice::SetBank(int b) {
  bank = b;
  if (IsMidi()) {
    // Bank select sends bits 8..14 as control 0 and the low 7 bits as control 32, so 0x0105 sends
    // 1 and 5.
    QueueMidi(0xB0, 0, (b >> 8) & 0x7F);
    QueueMidi(0xB0, 32, b & 0x7F);
  }
}

void CVoice::SetPage(int p) { page = p; }

void CVoice::ApplySampleVolume() {
  // A positive channel volume on the sample overrides the channel's own volume.
  if (instrument && sample && sample->channelVolume > 0 && channel)
    Channel()->SetVolume(sample->channelVolume);
}

void CVoice::SendControl(int a, int b) { SendMessage(AttachMsgControl, a, b); }

// Returns the position just past the event's operands, or null at the end of the track. Unknown
// codes consume only their code byte.
const uint8_t* CVoice::Execute(const uint8_t* position) {
  StreamPos p = position;
  const uint8_t code = *p++;
  switch (code) {
    case EventCode::TrackEnd:
      return nullptr;
    case EventCode::KeyOff:
      KeyOff();
      break;
    case EventCode::SlideNote:
      SetNote(*p++);
      break;
    case EventCode::SetPitchW:
      SetPitch(ReadInt16(p));
      break;
    case EventCode::SetPitchB:
      SetPitch(static_cast<int8_t>(*p++));
      break;
    case EventCode::SlidePitchW:
      SlidePitch(ReadInt16(p));
      break;
    case EventCode::SlidePitchB:
      SlidePitch(static_cast<int8_t>(*p++));
      break;
    case EventCode::Moduration:
      // Modulation and Expression (below) are not acted on here, but their operand byte is skipped
      // so that parsing stays aligned.
      ++p;
      break;
    case EventCode::SampleOffset: {
      const int offset = ReadUInt16(p);
      samplePos = offset;
      // An offset past the end moves to the loop start for a forward loop, or to the loop end for
      // ping-pong; a sample with no loop keeps the offset.
      if (sample && offset >= sample->length) {
        if (sample->loopMode == LoopForward)
          samplePos = sample->loopStart;
        else if (sample->loopMode == LoopPingPong)
          samplePos = sample->loopEnd;
      }
      break;
    }
    case EventCode::tofEfNoteCut:
      Cut();
      break;
    case EventCode::SetVolume:
      SetVolume(*p++);
      break;
    case EventCode::SlideVolume:
      SlideVolume(static_cast<int8_t>(*p++));
      break;
    case EventCode::Expression:
      ++p;
      break;
    case EventCode::Release:
      Release();
      break;
    case EventCode::Instrument:
      SetInstrument(*p++);
      // A new instrument can change the channel's volume through its sample.
      ApplySampleVolume();
      break;
    case EventCode::Bank:
      SetBank(*p++);
      break;
    case EventCode::Page:
      SetPage(*p++);
      break;
    case EventCode::Pan:
      SetPan(static_cast<int8_t>(*p++));
      break;
    case EventCode::SlidePan:
      SlidePan(static_cast<int8_t>(*p++));
      break;
    case EventCode::AttachmentControl: {
      const int a = *p++;
      const int b = *p++;
      SendControl(a, b);
      break;
    }
    default:
      break;
  }
  return p;
}
