#pragma once
// Writer of one event stream (see EventStream.h). The built-in readers keep
// one builder per channel plus one for the conductor; every track record
// keeps one for the record device. Waits are kept in ticks until the next
// event, which writes them first as NoOperation events.
#include <cstdint>

class CTrackBuilder {
 public:
  CTrackBuilder();
  ~CTrackBuilder();
  CTrackBuilder(const CTrackBuilder&) = delete;
  CTrackBuilder& operator=(const CTrackBuilder&) = delete;

  // Buffer and waits
  void Reset();
  void Clear() { length = 0; }
  void FreeBuffer();
  void Reserve(int n);
  void Insert(int position, const uint8_t* bytes, int n);
  void InsertStream(int position, const CTrackBuilder& other);
  void AddWait(int ticks);
  void Wait(int ticks) { AddWait(ticks); }
  void FlushWait();
  void Flush() { FlushWait(); }
  // Hands the stream over (a track takes it): returns the buffer and leaves
  // the builder without one; totalTicks stays until the next Reset.
  uint8_t* TakeBuffer();

  // Raw writes; PutCommand writes the pending wait first, the others do not.
  void PutCommand(int code);
  void PutByte(int b);
  void PutWord(int w);
  void PutInt(int32_t v);
  int PutVarLen(int64_t v);
  void PutDelta(int64_t d) { PutVarLen(d); }

  // Events
  void WriteTempo(int32_t value);
  void WriteTempoBase(int32_t value);
  void WriteEnvelopeTempo(int32_t value);
  void WriteEnvelopeBase(int32_t value);
  void WriteMidiTempo(int32_t value) { WriteTempoBase(value); }
  void WriteTrackEnd();
  void WriteLoopStart(int count);
  void WriteLoopEnd();
  void WriteNote(int note, int d);
  void WriteKeyOn(int note, int velocity, int d);
  void WriteNoteKeyOff(int note, int d);
  void WriteKeyOff(int note, int d);
  void WriteNoteCut(int note, int d);
  void WriteRelease(int note, int d);
  void WriteSlideNote(int note, int second, int from, int d);
  void WriteTonePortamento(int note, int second, int from, int d) { WriteSlideNote(note, second, from, d); }
  void SelectNote(int note);
  void WriteSampleOffset(int offset, int d);
  void WriteInstrument(int program, int d);
  void WriteInstrumentUsed(int program, int d);
  void WriteVolume(int v, int d);
  void WriteVolumeByte(int v, int d);
  void WriteExpression(int v, int d);
  void WriteSlideVolume(int v, int d);
  void WriteSlideVolumeUp(int v, int d);
  void WriteSlideVolumeDown(int v, int d);
  void WritePan(int p, int d);
  void WriteSlidePan(int v, int d);
  void WriteSlidePanUp(int v, int d);
  void WriteSlidePanDown(int v, int d);
  void WritePitch(int p, int d);
  void WriteSlidePitch(int v, int d);
  void WriteSetEffect(int slot, int plugin, int d);
  void WriteEffectParam(int slot, int param, int32_t value, int d);
  void WritePolyphony(int n, int d);
  void WriteAttachmentControl(int a, int b, int d);

  // Labels, policy and MIDI helpers
  void MarkLabel(int i);
  int GetLabel(int i) const;
  void SetProgramsUsed(int* table) { programsUsed = table; }
  void SetPortamentoNote(int note) { portamentoNote = note; }
  void SetPortamento(int value) { portamentoSwitch = value < 64 ? 1 : -1; }
  void SetNewNoteAction(int action);
  void EndPreviousNotes();
  void WriteNewNote(int note, int d);
  void SetDuplicateCheckType(int t) { duplicateCheckType = t; }
  void SetDuplicateCheckAction(int a) { duplicateCheckAction = a; }

  // The value that makes the repeating slides repeat their memory.
  static constexpr int32_t kRepeat = int32_t(0x80000000u);

  uint8_t* buffer = nullptr;
  int32_t length = 0;
  int32_t capacity = 0;
  int32_t pendingWait = 0;
  int32_t totalTicks = 0;
  int32_t lastNote = -1;
  int32_t lastInstrument = -1;
  int32_t pitch = 0;
  int32_t reserved0 = 0;
  int32_t volumeSlideMemory = 0;
  int32_t volumeSlideLast = 0;
  int32_t panSlideMemory = 0;
  int32_t panSlideLast = 0;
  int32_t reserved1 = -1;
  int32_t newNoteAction = 0;
  int32_t duplicateCheckType = 0;
  int32_t duplicateCheckAction = 0;
  int32_t reserved2 = 0;
  int32_t labels[256];
  int32_t* programsUsed = nullptr;
  int32_t portamentoSwitch = -1;
  int32_t portamentoNote = -1;

 private:
  void BeginEvent(int code);  // pending wait, then the code byte
  void Append(const uint8_t* bytes, int n);
};
