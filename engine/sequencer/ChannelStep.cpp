// The channel's stream interpreter: one step reads events until a positive
// delta, executing channel-level codes itself and handing voice-level codes
// to the addressed voice.
#include <algorithm>

#include "EventStream.h"
#include "engine/sequencer/Channel.h"
#include "engine/song/Song.h"

namespace {
// Backward loop jumps allowed in one step before the stream is taken to spin.
constexpr int kMaxJumpsPerStep = 65536;
}  // namespace

// What one step has seen of the loop stack, to stop a stream that would read
// for ever without reaching a positive delta.
struct CChannel::StepGuard {
  int jumps = 0;
  int endlessJumps = 0;
};

int32_t CChannel::TickFrames() const {
  // A song keeps its tick at 1 frame or more; without a song a tick is 1.
  return song && song->samplesPerTick > 0 ? song->samplesPerTick : 1;
}

void CChannel::PushLoop(StreamPos resume, int count) {
  if (loopDepth >= kLoopDepth - 1) return;  // 32 loops open: ignored
  ++loopDepth;
  loopStack[loopDepth].count = count;
  loopStack[loopDepth].resume = resume;
}

StreamPos CChannel::PopLoop(StreamPos position) {
  if (loopDepth < 0) return position;
  ChannelLoop& loop = loopStack[loopDepth];
  if (loop.count > 0) --loop.count;
  if (loop.count == 0) {
    --loopDepth;
    return position;
  }
  return loop.resume;
}

// A note byte, SelectNote or SelectFirstVoice: the voice is chosen, then the
// byte b is a velocity or a voice-level opcode. p is after the code byte.
StreamPos CChannel::StartOrAddress(StreamPos p, uint8_t code, bool& ended) {
  CVoice* spare = song && song->spareVoice ? Song()->SpareVoice() : &Template();
  CVoice* v = nullptr;
  bool start = false;
  int note = 0;
  if (code < 0x80) {
    note = code;
    v = AllocVoice(note);
    if (!v) v = &Template();  // never rendered: the note is not heard
    start = true;
  } else if (code == EventCode::SelectNote) {
    note = *p++;
    v = FindVoice(note);
    if (!v) {
      if (*p == EventCode::KeyOff) {
        v = spare;
      } else {
        v = AllocVoice(note);
        if (!v) v = spare;
      }
    }
  } else {  // SelectFirstVoice
    v = voiceCount > 0 ? Listed(0) : spare;
  }
  uint8_t b = *p;
  if (b < 0x80) {
    ++p;
    if (start)
      VoiceNoteOn(v, note, b * 2);
    else
      v->SetVolume(b * 2);
    return p;
  }
  if (start) VoiceNoteOn(v, note, -1);
  StreamPos next = v->Execute(p);
  if (!next) ended = true;
  return next;
}

StreamPos CChannel::ExecuteChannel(StreamPos p, uint8_t code, bool& hasDelta, bool& ended, StepGuard& guard) {
  switch (code) {
    case EventCode::TrackEnd:
      ended = true;
      hasDelta = false;
      return p;
    case EventCode::SetTempo: {
      uint8_t kind = *p++;
      int32_t value = ReadInt32(p);
      if (song) {
        switch (kind) {
          case TempoKindTempo:
            Song()->SetTempo(value);
            break;
          case TempoKindBase:
            Song()->SetTempoBase(value);
            break;
          case TempoKindEnvelopeTempo:
            Song()->SetEnvelopeTempo(value);
            break;
          case TempoKindEnvelopeBase:
            Song()->SetEnvelopeBase(value);
            break;
          default:
            break;
        }
      }
      return p;
    }
    case EventCode::Loop: {
      hasDelta = false;
      StreamPos codeByte = p - 1;
      uint8_t kind = *p++;
      if (kind == LoopKindStart) {
        int32_t count = ReadVarLen(p);
        PushLoop(p, count == 0 ? -1 : count);
        return p;
      }
      if (kind != LoopKindEnd) return p;
      if (loopDepth == 0) ++loopPasses;
      bool endless = loopDepth >= 0 && loopStack[loopDepth].count < 0;
      StreamPos next = PopLoop(p);
      if (next == codeByte) {  // empty body: the track ends instead of spinning
        ended = true;
        return p;
      }
      if (next != p) {
        // Jumping back twice through an endless loop within one step means
        // its body holds no positive delta: it would read for ever.
        if ((endless && ++guard.endlessJumps >= 2) || ++guard.jumps > kMaxJumpsPerStep) {
          ended = true;
          return p;
        }
      }
      return next;
    }
    case EventCode::NoOperation:
      return p;
    case EventCode::KeyOff:
      KeyOff(-1);
      return p;
    case EventCode::tofEfNoteCut:
      NoteCut(-1);
      return p;
    case EventCode::Release:
      Release(-1);
      return p;
    case EventCode::SetPitchW:
      SetPitch(ReadInt16(p));
      return p;
    case EventCode::SetPitchB:
      SetPitch(int8_t(*p++));
      return p;
    case EventCode::SlidePitchW:
      SlidePitch(ReadInt16(p));
      return p;
    case EventCode::SlidePitchB:
      SlidePitch(int8_t(*p++));
      return p;
    case EventCode::SetVolume:
      SetVolume(*p++);
      return p;
    case EventCode::SlideVolume:
      SlideVolume(int8_t(*p++));
      return p;
    case EventCode::Expression:
      SetExpression(*p++);
      return p;
    case EventCode::Pan:
      SetPan(int8_t(*p++));
      return p;
    case EventCode::SlidePan:
      SlidePan(int8_t(*p++));
      return p;
    case EventCode::SetPolyphony:
      SetPolyphony(ReadVarLen(p));
      return p;
    case EventCode::AttachmentControl: {
      int a = p[0], b = p[1];
      p += 2;
      if (voiceCount > 0) Listed(0)->SendControl(a, b);
      return p;
    }
    case EventCode::SetEffect: {
      int slot = p[0], plugin = p[1];
      p += 2;
      SetEffect(slot, plugin);
      return p;
    }
    case EventCode::SetEffectParam: {
      int slot = p[0], param = p[1];
      p += 2;
      int32_t value = ReadInt32(p);
      SetEffectParam(slot, param, value);
      return p;
    }
    case EventCode::MidiMeta: {
      int32_t n = ReadVarLen(p);
      return p + n;
    }
    case EventCode::Instrument:
    case EventCode::Bank: {
      StreamPos next = Template().Execute(p - 1);
      return next ? next : p;
    }
    default: {
      // Every other code acts on the template voice; the listed voices then
      // recompute their pitch.
      StreamPos next = Template().Execute(p - 1);
      ResyncVoices();
      return next ? next : p;
    }
  }
}

StreamPos CChannel::Step(StreamPos position) {
  AgeVoices();
  if (wait > 0) return position;
  StepGuard guard;
  StreamPos p = position;
  for (;;) {
    if (p == ParkedStream()) {
      wait = 0;
      return p;
    }
    if (!p) return nullptr;
    uint8_t code = *p++;
    bool hasDelta = true;
    bool ended = false;
    if (code < 0x80 || code == EventCode::SelectNote || code == EventCode::SelectFirstVoice)
      p = StartOrAddress(p, code, ended);
    else
      p = ExecuteChannel(p, code, hasDelta, ended, guard);
    if (ended) {
      Release(-1);
      return nullptr;
    }
    if (!hasDelta) continue;
    int32_t d = ReadVarLen(p);
    if (d == 0) continue;
    int32_t tick = TickFrames();
    // The wait in frames is kept in 64 bits and clamped to what the channel
    // holds; a tick of at least one frame keeps every positive delta moving.
    wait = int32_t(std::min<int64_t>(int64_t(d) * tick, INT32_MAX));
    ticksPlayed += lastWait / tick;
    lastWait = wait;
    return p;
  }
}
