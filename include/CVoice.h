#pragma once
// One sounding note: sample position and step, volume, pan, pitch, the three
// envelope cursors and the voice renderer it plays through. The song status
// viewer reads this record directly, so its layout is fixed (540 bytes on the
// 32-bit design). The record starts with its operation table (two slots,
// in this order); it is a plain pointer rather than C++ virtuals so that a
// library reading voice records needs nothing of the program's type data.
#include <cstddef>
#include <cstdint>

#include "CEnvelope.h"
#include "SharedWords.h"

class CSong;
class CChannel;
class CSample;
class CInstrument;
class CAttachment;

enum : int32_t {
  VoiceStateFree = 0,
  VoiceStateStarted = 1,
  VoiceStateMidi = 0x1000,  // state bit: the voice is routed to MIDI output
};

constexpr int32_t VoiceFullFade = 0x10000;
constexpr int32_t VoiceStartAge = 0x40000000;

class CVoice;

struct CVoiceOperations {
  // Slot 0: the song's instrument for program, bank and page, or null.
  CInstrument* (*getInstrument)(CVoice* voice);
  // Slot 1: the sample the instrument maps to the current note, or null.
  CSample* (*getSample)(CVoice* voice);
};

class CVoice {
 public:
  const CVoiceOperations* operations;
  uint8_t reserved4[28];
  int32_t state;
  int32_t reserved36;
  int32_t samplePos;  // frames
  uint32_t sampleFrac;
  int32_t step;  // 16.16 per output frame, negative backwards
  uint8_t reserved52[128];
  int32_t envelopeClock;  // output frames towards the next envelope tick
  int32_t playNote;       // note + song transpose
  int32_t outVolume;      // 0..255, read by the renderer
  int32_t outPitch;       // 1/8192 octave
  int32_t outPan;         // -128..127, read by the renderer
  int32_t fadeLevel;      // 16.16
  int32_t volumeEnvValue;
  int32_t pitchEnvValue;
  int32_t panEnvValue;
  CEnvelopeCursor volumeCursor;
  CEnvelopeCursor pitchCursor;
  CEnvelopeCursor panCursor;
  uint8_t reserved300[52];
  int32_t program;  // -1 = none
  int32_t bank;
  int32_t page;  // instrument library
  int32_t age;
  int32_t note;
  int32_t released;
  int32_t pitch;   // 1/8192 octave
  int32_t volume;  // 0..255
  int32_t fading;  // 1 while a note fade runs (SampleReleaseFade, SampleReleaseFromLevel)
  int32_t pan;     // not clamped
  int32_t resync;
  int32_t pitchDirty;
  CSong* song;
  CChannel* channel;
  CSample* sample;
  CInstrument* instrument;
  CAttachment* renderer;
  uint8_t reserved420[120];

  CVoice();
  ~CVoice() = default;  // refers to, never owns, song, channel, sample, ...

  CInstrument* GetInstrument() { return operations->getInstrument(this); }
  CSample* GetSample() { return operations->getSample(this); }

  // Binds the voice to song and channel and resets it, state VoiceStateStarted.
  void Start(CSong* song, CChannel* channel);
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

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(CVoice) == 540);
#else
static_assert(sizeof(CVoice) == 568);
static_assert(offsetof(CVoice, operations) == 0 && offsetof(CVoice, state) == 36 &&
              offsetof(CVoice, samplePos) == 44 && offsetof(CVoice, step) == 52 &&
              offsetof(CVoice, envelopeClock) == 184 && offsetof(CVoice, outVolume) == 192 &&
              offsetof(CVoice, outPan) == 200 && offsetof(CVoice, volumeCursor) == 220 &&
              offsetof(CVoice, program) == 356 && offsetof(CVoice, pan) == 392 &&
              offsetof(CVoice, pitchDirty) == 400 && offsetof(CVoice, song) == 408 &&
              offsetof(CVoice, renderer) == 440 && offsetof(CVoice, reserved420) == 448);
#endif
