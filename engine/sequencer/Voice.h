#pragma once
// The engine's voices (include/VoiceRecord.h): starting and ending notes,
// the voice-level events, envelopes and fades once per envelope tick, the
// step rule, and rendering through the voice's renderer or queueing MIDI.
#include <cstdint>

#include "SharedWords.h"
#include "VoiceRecord.h"
#include "engine/sequencer/Envelope.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"

class CSong;
class CChannel;

class CVoice final : public VoiceRecord {
 public:
  CVoice();
  ~CVoice() = default;  // refers to, never owns, song, channel, sample, ...

  // The records the voice refers to, as the engine's objects. Song() is
  // defined with CSong (engine/song/Song.h), Channel() with CChannel
  // (engine/sequencer/Channel.h).
  inline CSong* Song() const;
  inline CChannel* Channel() const;
  CSample* Sample() const { return static_cast<CSample*>(sample); }
  CInstrument* Instrument() const { return static_cast<CInstrument*>(instrument); }
  CEnvelopeCursor& VolumeCursor() { return static_cast<CEnvelopeCursor&>(volumeCursor); }
  CEnvelopeCursor& PitchCursor() { return static_cast<CEnvelopeCursor&>(pitchCursor); }
  CEnvelopeCursor& PanCursor() { return static_cast<CEnvelopeCursor&>(panCursor); }
  const CEnvelopeCursor& VolumeCursor() const { return static_cast<const CEnvelopeCursor&>(volumeCursor); }
  const CEnvelopeCursor& PitchCursor() const { return static_cast<const CEnvelopeCursor&>(pitchCursor); }
  const CEnvelopeCursor& PanCursor() const { return static_cast<const CEnvelopeCursor&>(panCursor); }

  // Binds the voice to song and channel and resets it, state VoiceStateStarted.
  void Start(SongRecord* song, ChannelRecord* channel);
  void Stop();
  void NoteOn(int note, int volume);  // volume -1: the sample's default
  // Adds frames stereo frames into out: 0 goes on, 1 finished, -1 no sample.
  int Render(int32_t* out, int frames);
  int RenderEnvelopes(int32_t* out, int frames, int v, int p);
  // Executes the voice-level event at position; the position after its
  // arguments, or null for TrackEnd.
  const uint8_t* Execute(const uint8_t* position);

  void KeyOff();
  void Release();
  void Cut();
  void SetNote(int note);
  void SetPitch(int p);
  void SlidePitch(int d);
  void SetVolume(int v);
  void SlideVolume(int d);
  void SetPan(int p);
  void SlidePan(int d);
  void SetInstrument(int program);
  void SetBank(int bank);
  void SetPage(int page);
  void ApplySampleVolume();
  void SendControl(int a, int b);
  void MarkPitchDirty() { pitchDirty = 1; }
  void UpdatePitch();
  // The step rule for the current note and outPitch (the host's answer to a
  // renderer that asks for it; the built-in mixers apply the same rule).
  void ComputeStep();
  int GetChannelPitch() const;

  // state is written from two threads (SharedWords.h).
  bool IsMidi() const { return (LoadShared(state) & VoiceStateMidi) != 0; }

 private:
  void QueueMidi(int status, int data1, int data2);
  // outVolume and outPan from the envelope values, the fade and the voice's
  // volume product and pan.
  void SetOutputLevels(int level, int p);
  // Released, or an envelope cursor runs: the envelope ticks matter.
  bool EnvelopesRun() const;
  // One envelope tick: cursors and fade; true when the fade ended the note.
  bool EnvelopeTick();
  int SendMessage(int message, int a, int b);
  int32_t KeyKind(int key) const;
};

static_assert(sizeof(CVoice) == sizeof(VoiceRecord));
