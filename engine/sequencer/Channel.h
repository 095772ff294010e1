#pragma once
// The engine's channels (include/ChannelRecord.h): steps one event stream,
// keeps the channel's volume, expression, pitch and pan, a voice list with
// a polyphony limit and voice stealing, a template voice carrying the
// current program, bank, page and pitch, effect slots and a loop stack.
#include <cstdint>

#include "ChannelRecord.h"
#include "EventStream.h"
#include "engine/effects/EffectSlot.h"
#include "engine/sequencer/Voice.h"

class CSong;

class CChannel final : public ChannelRecord {
 public:
  CChannel();
  ~CChannel();
  CChannel(const CChannel&) = delete;
  CChannel& operator=(const CChannel&) = delete;

  void SetSong(SongRecord* s) { song = s; }
  // The owning song, defined with CSong (engine/song/Song.h).
  inline CSong* Song() const;
  // The template voice and the effect slots, as the engine's objects.
  CVoice& Template() { return static_cast<CVoice&>(templateVoice); }
  const CVoice& Template() const { return static_cast<const CVoice&>(templateVoice); }
  CEffectSlot& EffectSlot(int i) { return static_cast<CEffectSlot*>(effectSlots)[i]; }
  const CEffectSlot& EffectSlot(int i) const { return static_cast<const CEffectSlot*>(effectSlots)[i]; }

  int Setup(int voiceLimit, int effectSlots);
  void Clear();
  // Renders the channel alone over a piece: its voices up to each of its
  // events, its events read there.
  int Render(int32_t* out, int frames);
  // Renders count channels over one piece of frames frames at out. They
  // share one voice pool, so every channel plays up to the next event of
  // any of them before any reads its events there: a voice that has ended
  // by then, in whichever channel, is free for the notes that start there,
  // and one that ends later is not, wherever the blocks end. Each channel's
  // level meter and effect slots take the whole piece, as with Render.
  static void RenderInStep(CChannel* channels, int count, int32_t* out, int frames);
  int StepConductor(int32_t* out, int frames);
  // StepConductor in its two halves, between which the song renders the
  // ordinary channels over the piece: the conductor's events at the end of
  // a piece (tempo changes among them) act only after every channel has
  // played up to them. ConductorPiece reads the events due now when the
  // wait has run out, then renders the conductor's voices up to its next
  // event and returns the frames covered (all of them when the conductor is
  // inactive, parked or ends now). ConductorPieceEnd reads the events due at
  // the end of that piece; true when the stream ended there.
  int ConductorPiece(int32_t* out, int frames);
  bool ConductorPieceEnd();
  StreamPos Step(StreamPos position);

  CVoice* AllocVoice(int note);
  CVoice* FindVoice(int note);
  CVoice* NoteOn(int note);
  CVoice* GetVoice(int i);
  void KeyOff(int note);
  void NoteCut(int note);
  void Release(int note);
  void SetTemplate(int program, int bank, int page);

  void SetVolume(int v);
  void SlideVolume(int d) { SetVolume(volume + d); }
  void SetExpression(int v);
  void SetPitch(int p);
  void SlidePitch(int d) { SetPitch(pitch + d); }
  void SetPan(int p);
  void SlidePan(int d) { SetPan(pan + d); }
  void SetPolyphony(int n);

  void SetEffect(int slot, int plugin);
  void SetEffectParam(int slot, int param, int value);
  int GetEffectParam(int slot, int param);
  bool HasEffects() const;
  // Runs the block through the bound slots (an unbound one leaves it as it
  // is) and adds it to out.
  void ApplyEffects(int32_t* out, int32_t* scratchBlock, int frames);

  void DetachStream() { stream = nullptr; }
  void ResyncVoices();
  void AgeVoices();
  void PushLoop(StreamPos resume, int count);
  StreamPos PopLoop(StreamPos position);
  int GetTickPosition() const;

  // Drops every list entry without touching the voices (their pool slots
  // were freed by the song).
  void ForgetVoices();
  // Removes one voice from the list (another channel has taken it).
  void DropVoice(CVoice* v);

  // Voices render and start notes through these hooks, so a test can watch
  // which voice renders how many frames when; null members use CVoice.
  struct VoiceHooks {
    int (*render)(CVoice* voice, int32_t* out, int frames);
    void (*noteOn)(CVoice* voice, int note, int volume);
  };
  static VoiceHooks* voiceHooks;

 private:
  // The voice at place i of the list.
  CVoice* Listed(int i) const { return static_cast<CVoice*>(voiceList[i]); }
  int RenderVoices(int32_t* out, int frames);
  // RenderInStep's parts: BeginPiece and EndPiece enclose a piece, whose
  // spans up to the next event of any channel every channel renders
  // (RenderSpan, frames [from, from + span) of the piece) before any steps
  // (StepSpan: where its wait has run out, and at the piece's end in any
  // case, as Render steps after each stretch).
  void BeginPiece(int frames);
  int FramesToEvent() const;
  void RenderSpan(int32_t* out, int frames, int from, int span);
  void StepSpan(bool pieceEnd);
  void EndPiece(int32_t* out, int frames);
  // The conductor's stream has ended: inactive, its voices cut.
  void EndConductor();
  int ListIndex(const CVoice* v) const;
  int32_t TickFrames() const;
  int VoiceRender(CVoice* v, int32_t* out, int frames);
  void VoiceNoteOn(CVoice* v, int note, int vol);
  struct StepGuard;
  StreamPos ExecuteChannel(StreamPos p, uint8_t code, bool& hasDelta, bool& ended, StepGuard& guard);
  StreamPos StartOrAddress(StreamPos p, uint8_t code, bool& ended);
  void ForEachVoice(void (CVoice::*op)());
  void QueueMidi(int status, int data1, int data2);
};

static_assert(sizeof(CChannel) == sizeof(ChannelRecord));

inline CChannel* CVoice::Channel() const { return static_cast<CChannel*>(channel); }
