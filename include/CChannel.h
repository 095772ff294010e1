#pragma once
// A track player: steps one event stream, keeps the channel's volume,
// expression, pitch and pan, a voice list with a polyphony limit and voice
// stealing, a template voice carrying the current program, bank, page and
// pitch, effect slots and a loop stack.
//
// The record layout is read by separately built plug-ins: field order and
// integer widths are fixed (1032 bytes with 4-byte references); references
// are native pointers here.
#include <cstddef>
#include <cstdint>

#include "CVoice.h"
#include "EventStream.h"

class CSong;
class CEffectSlot;

struct ChannelLoop {
  int32_t count;  // -1 = endless
  StreamPos resume;
};

class CChannel {
 public:
  // Flag bits
  enum : int32_t { FlagActive = 0x1, FlagMuted = 0x10, FlagMidi = 0x1000 };
  static constexpr int kLoopDepth = 32;

  CChannel();
  ~CChannel();
  CChannel(const CChannel&) = delete;
  CChannel& operator=(const CChannel&) = delete;

  void SetSong(CSong* s) { song = s; }
  int Setup(int voiceLimit, int effectSlots);
  void Clear();
  int Render(int32_t* out, int frames);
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

  // --- record (layout fixed) ---
  int32_t reserved0[14] = {};
  int32_t flags = 0;
  int32_t reserved1 = 0;
  int32_t number = 0;
  int32_t reserved2 = 0;
  int32_t samplesPlayed = 0;
  int32_t ticksPlayed = 0;
  int32_t reserved3 = 0;
  int32_t wait = 0;
  int32_t volume = 255;
  int32_t expression = 255;
  int32_t pitch = 0;
  int32_t pan = 0;
  int32_t effectSlotCount = 0;
  CEffectSlot* effectSlots = nullptr;
  int32_t voiceCapacity = 0;
  int32_t voiceLimit = 0;
  int32_t voiceCount = 0;
  CVoice** voiceList = nullptr;
  CVoice templateVoice;
  int32_t reserved4[2] = {};
  StreamPos stream = nullptr;
  int32_t reserved5 = 0;
  CSong* song = nullptr;
  int32_t reserved6 = 0;
  int32_t peak = 0;
  int32_t reserved7[3] = {};
  int32_t scratchFrames = 0;
  int32_t* scratch = nullptr;
  int32_t lastWait = 0;
  int32_t loopDepth = -1;
  ChannelLoop loopStack[kLoopDepth] = {};
  int32_t loopPasses = 0;
  int32_t reserved8[12] = {};

 private:
  int RenderVoices(int32_t* out, int frames);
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

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(CChannel) == 1032 && offsetof(CChannel, templateVoice) == 128 &&
              offsetof(CChannel, stream) == 676 && offsetof(CChannel, loopStack) == 724);
#else
static_assert(sizeof(CChannel) == 1352);
static_assert(offsetof(CChannel, flags) == 56 && offsetof(CChannel, wait) == 84 &&
              offsetof(CChannel, pan) == 100 && offsetof(CChannel, effectSlots) == 112 &&
              offsetof(CChannel, voiceList) == 136 && offsetof(CChannel, templateVoice) == 144 &&
              offsetof(CChannel, stream) == 720 && offsetof(CChannel, song) == 736 &&
              offsetof(CChannel, peak) == 748 && offsetof(CChannel, scratch) == 768 &&
              offsetof(CChannel, loopStack) == 784 && offsetof(CChannel, loopPasses) == 1296);
#endif
#pragma GCC diagnostic pop
