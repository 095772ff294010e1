/*
 * Builds a track's event stream byte by byte in a buffer that grows as needed. Waits added with
 * AddWait stay pending and are written out as NoOperation events just before the next command, so
 * each event lands after the ticks that precede it. Each write method emits an opcode, its
 * operands and a delta, while remembered state (last note, slide amounts, pitch, new-note action)
 * shapes later events. Reset clears that state but keeps the buffer and the labels. TakeBuffer
 * hands the bytes, and their ownership, to the track that finishes from them.
 */
#include "engine/song/TrackBuilder.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "ByteOrder.h"
#include "EventStream.h"

namespace {
int ClampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
bool IsNote(int note) { return note >= 0 && note <= 127; }
}  // namespace

CTrackBuilder::CTrackBuilder() {
  // Labels start at -1, meaning unmarked, and Reset leaves them alone.
  std::fill(std::begin(labels), std::end(labels), -1);
  Reset();
}

CTrackBuilder::~CTrackBuilder() { FreeBuffer(); }

void CTrackBuilder::Reset() {
  length = 0;
  pendingWait = 0;
  totalTicks = 0;
  pitch = 0;
  volumeSlideMemory = volumeSlideLast = panSlideMemory = panSlideLast = 0;
  reserved1 = -1;
  newNoteAction = duplicateCheckType = duplicateCheckAction = 0;
  programsUsed = nullptr;
  lastNote = lastInstrument = portamentoSwitch = portamentoNote = -1;
}

void CTrackBuilder::FreeBuffer() {
  delete[] buffer;
  buffer = nullptr;
  length = 0;
  capacity = 0;
}

uint8_t* CTrackBuilder::TakeBuffer() {
  uint8_t* taken = buffer;
  buffer = nullptr;
  length = 0;
  capacity = 0;
  return taken;
}

void CTrackBuilder::Reserve(int n) {
  if (n < 0) return;
  if (buffer && length + n < capacity) return;
  // Growing by half the length keeps the copies linear in the track's size.
  const int64_t wanted = int64_t(length) + n + std::max(128, length / 2);
  // For example, one byte into an empty buffer asks for 129, and four more bytes at 1000 ask for
  // 1504. The size is capped at INT32_MAX.
  const int newCapacity = int(std::min<int64_t>(wanted, INT32_MAX));
  uint8_t* grown = new uint8_t[newCapacity];
  if (buffer && length > 0) std::memcpy(grown, buffer, size_t(length));
  delete[] buffer;
  buffer = grown;
  capacity = newCapacity;
}

void CTrackBuilder::Append(const uint8_t* bytes, int n) {
  Reserve(n);
  std::memcpy(buffer + length, bytes, size_t(n));
  length += n;
}

void CTrackBuilder::Insert(int position, const uint8_t* bytes, int n) {
  // An insertion must land inside the stream: a position at or past the end, or an empty insert,
  // does nothing. With null bytes the gap is opened but left unwritten.
  if (position < 0 || position >= length || n <= 0) return;
  Reserve(n);
  std::memmove(buffer + position + n, buffer + position, size_t(length - position));
  if (bytes) std::memcpy(buffer + position, bytes, size_t(n));
  length += n;
}

void CTrackBuilder::InsertStream(int position, const CTrackBuilder& other) {
  if (other.length <= 0 || !other.buffer) return;
  if (&other == this) {
    // Inserting a builder into itself: copy its bytes first.
    uint8_t* copy = new uint8_t[size_t(length)];
    std::memcpy(copy, buffer, size_t(length));
    Insert(position, copy, length);
    delete[] copy;
    return;
  }
  Insert(position, other.buffer, other.length);
}

void CTrackBuilder::AddWait(int ticks) {
  // Ticks count toward totalTicks at once but reach the stream only when FlushWait runs.
  pendingWait += ticks;
  totalTicks += ticks;
}

void CTrackBuilder::FlushWait() {
  while (pendingWait > 0) {
    // A long wait is split, so 2*kMaxVarLen+5 ticks become three NoOperation events.
    int chunk = std::min(pendingWait, kMaxVarLen);
    PutByte(EventCode::NoOperation);
    PutVarLen(chunk);
    pendingWait -= chunk;
  }
  // A negative pending wait writes nothing and is dropped here.
  pendingWait = 0;
}

void CTrackBuilder::PutCommand(int code) {
  FlushWait();
  PutByte(code);
}

void CTrackBuilder::BeginEvent(int code) { PutCommand(code); }

void CTrackBuilder::PutByte(int b) {
  uint8_t byte = uint8_t(b);
  Append(&byte, 1);
}

void CTrackBuilder::PutWord(int w) {
  uint8_t bytes[2];
  WriteLe16(bytes, uint16_t(w));
  Append(bytes, 2);
}

void CTrackBuilder::PutInt(int32_t v) {
  uint8_t bytes[4];
  WriteLe32(bytes, uint32_t(v));
  Append(bytes, 4);
}

int CTrackBuilder::PutVarLen(int64_t v) {
  // Four bytes are reserved before WriteVarLen writes straight into the buffer, so the value must
  // encode in four bytes at most.
  Reserve(4);
  int n = WriteVarLen(buffer + length, v);
  length += n;
  return n;
}

// --- tempo, track end, loops ---

void CTrackBuilder::WriteTempo(int32_t value) {
  // The four tempo events share one opcode and differ only in the kind byte, with a zero byte
  // after the value.
  BeginEvent(EventCode::SetTempo);
  PutByte(TempoKindTempo);
  PutInt(value);
  PutByte(0);
}

void CTrackBuilder::WriteTempoBase(int32_t value) {
  BeginEvent(EventCode::SetTempo);
  PutByte(TempoKindBase);
  PutInt(value);
  PutByte(0);
}

void CTrackBuilder::WriteEnvelopeTempo(int32_t value) {
  BeginEvent(EventCode::SetTempo);
  PutByte(TempoKindEnvelopeTempo);
  PutInt(value);
  PutByte(0);
}

void CTrackBuilder::WriteEnvelopeBase(int32_t value) {
  BeginEvent(EventCode::SetTempo);
  PutByte(TempoKindEnvelopeBase);
  PutInt(value);
  PutByte(0);
}

void CTrackBuilder::WriteTrackEnd() { BeginEvent(EventCode::TrackEnd); }

void CTrackBuilder::WriteLoopStart(int count) {
  BeginEvent(EventCode::Loop);
  PutByte(LoopKindStart);
  PutVarLen(count);
}

void CTrackBuilder::WriteLoopEnd() {
  BeginEvent(EventCode::Loop);
  PutByte(LoopKindEnd);
}

// --- notes ---

void CTrackBuilder::WriteNote(int note, int d) {
  if (!IsNote(note)) return;
  BeginEvent(note);
  PutByte(EventCode::NoOperation);
  PutDelta(d);
  // lastNote feeds SelectNote(-1) and WriteSampleOffset.
  lastNote = note;
}

void CTrackBuilder::WriteKeyOn(int note, int velocity, int d) {
  // The stream reader takes a byte below 0x80 after a note as a velocity and
  // anything else as an opcode, so neither may leave 0..127.
  if (!IsNote(note)) return;
  // A velocity of 0 or less is written as a key-off of that note, and velocities above 127 are cut
  // to 127.
  if (velocity <= 0) {
    WriteNoteKeyOff(note, d);
    return;
  }
  // A pending portamento note turns this key-on into a slide from that note, and it is used only
  // once.
  if (portamentoNote >= 0) {
    int from = portamentoNote;
    portamentoNote = -1;
    WriteSlideNote(note, 0, from, d);
    return;
  }
  BeginEvent(note);
  PutByte(std::min(velocity, 127));
  PutDelta(d);
}

void CTrackBuilder::WriteNoteKeyOff(int note, int d) {
  if (!IsNote(note)) return;
  BeginEvent(EventCode::SelectNote);
  PutByte(note);
  PutByte(EventCode::KeyOff);
  PutDelta(d);
}

void CTrackBuilder::WriteKeyOff(int note, int d) {
  if (note < 0) {
    BeginEvent(EventCode::KeyOff);
    PutDelta(d);
    return;
  }
  WriteNoteKeyOff(note, d);
}

void CTrackBuilder::WriteNoteCut(int note, int d) {
  // Notes above 127 write nothing, and a negative note writes the cut without selecting a note.
  if (note > 127) return;
  if (note >= 0) {
    BeginEvent(EventCode::SelectNote);
    PutByte(note);
    PutByte(EventCode::tofEfNoteCut);
  } else {
    BeginEvent(EventCode::tofEfNoteCut);
  }
  PutDelta(d);
}

void CTrackBuilder::WriteRelease(int note, int d) {
  if (note > 127) return;
  if (note >= 0) {
    BeginEvent(EventCode::SelectNote);
    PutByte(note);
    PutByte(EventCode::Release);
  } else {
    BeginEvent(EventCode::Release);
  }
  PutDelta(d);
}

void CTrackBuilder::WriteSlideNote(int note, int /*second*/, int from, int d) {
  if (!IsNote(note) || from > 127) return;
  if (from < 0) {
    BeginEvent(EventCode::SelectFirstVoice);
  } else {
    BeginEvent(EventCode::SelectNote);
    PutByte(from);
  }
  PutByte(EventCode::SlideNote);
  PutByte(note);
  PutDelta(d);
  lastNote = note;
}

void CTrackBuilder::SelectNote(int note) {
  if (note == -1) note = lastNote;
  if (!IsNote(note)) return;
  BeginEvent(EventCode::SelectNote);
  PutByte(note);
}

void CTrackBuilder::WriteSampleOffset(int offset, int d) {
  // Does nothing until a note has been written, since the offset is tied to lastNote.
  if (!IsNote(lastNote)) return;
  BeginEvent(EventCode::SelectNote);
  PutByte(lastNote);
  PutByte(EventCode::SampleOffset);
  PutWord(offset);
  PutDelta(d);
}

// --- instrument, volume, pan, pitch ---

void CTrackBuilder::WriteInstrument(int program, int d) {
  BeginEvent(EventCode::Instrument);
  PutByte(program);
  PutDelta(d);
  lastInstrument = program;
}

void CTrackBuilder::WriteInstrumentUsed(int program, int d) {
  BeginEvent(EventCode::Instrument);
  PutByte(program);
  PutDelta(d);
  // Programs outside 0..255, or any program while programsUsed is null, are written without being
  // recorded.
  if (programsUsed && program >= 0 && program <= 255) programsUsed[program] = 1;
}

void CTrackBuilder::WriteVolume(int v, int d) {
  BeginEvent(EventCode::SetVolume);
  PutByte(ClampInt(v, 0, 255));
  PutDelta(d);
}

void CTrackBuilder::WriteVolumeByte(int v, int d) {
  BeginEvent(EventCode::SetVolume);
  PutByte(v);
  PutDelta(d);
}

void CTrackBuilder::WriteExpression(int v, int d) {
  BeginEvent(EventCode::Expression);
  PutByte(v);
  PutDelta(d);
}

void CTrackBuilder::WriteSlideVolume(int v, int d) {
  // kRepeat reuses the last amount written, after WriteSlideVolumeUp or WriteSlideVolumeDown has
  // applied its memory.
  if (v == kRepeat) v = volumeSlideLast;
  volumeSlideLast = v;
  BeginEvent(EventCode::SlideVolume);
  PutByte(ClampInt(v, -128, 127));
  PutDelta(d);
}

void CTrackBuilder::WriteSlideVolumeUp(int v, int d) {
  if (v == kRepeat) v = volumeSlideMemory;
  volumeSlideMemory = v;
  WriteSlideVolume(v, d);
}

void CTrackBuilder::WriteSlideVolumeDown(int v, int d) {
  if (v == kRepeat) v = volumeSlideMemory;
  volumeSlideMemory = v;
  // The amount is negated through unsigned arithmetic, so no signed overflow occurs: 5 becomes -5,
  // and the clamp keeps it in -128..127. Up and down share one memory, so a kRepeat down after an
  // up of 5 slides by -5.
  WriteSlideVolume(int(0u - uint32_t(v)), d);
}

void CTrackBuilder::WritePan(int p, int d) {
  BeginEvent(EventCode::Pan);
  PutByte(ClampInt(p, -128, 127));
  PutDelta(d);
}

void CTrackBuilder::WriteSlidePan(int v, int d) {
  if (v == kRepeat) v = panSlideLast;
  BeginEvent(EventCode::SlidePan);
  PutByte(v);
  PutDelta(d);
}

void CTrackBuilder::WriteSlidePanUp(int v, int d) {
  if (v == kRepeat) v = panSlideMemory;
  panSlideMemory = v;
  panSlideLast = v;
  WriteSlidePan(v, d);
}

void CTrackBuilder::WriteSlidePanDown(int v, int d) {
  if (v == kRepeat) v = panSlideMemory;
  panSlideMemory = v;
  // panSlideLast keeps the signed amount, so a repeat through WriteSlidePan repeats the direction
  // as well.
  panSlideLast = int(0u - uint32_t(v));
  WriteSlidePan(panSlideLast, d);
}

void CTrackBuilder::WritePitch(int p, int d) {
  // An unchanged pitch writes nothing. Slides also move pitch, so setting the old value again
  // after a slide is still written.
  if (p == pitch) return;
  pitch = p;
  BeginEvent(EventCode::SetPitchW);
  PutWord(p);
  PutDelta(d);
}

void CTrackBuilder::WriteSlidePitch(int v, int d) {
  // The slide is added as a 16-bit amount, matching the word written.
  pitch += int16_t(v);
  BeginEvent(EventCode::SlidePitchW);
  PutWord(v);
  PutDelta(d);
}

// --- effects, polyphony, attachment ---

void CTrackBuilder::WriteSetEffect(int slot, int plugin, int d) {
  BeginEvent(EventCode::SetEffect);
  PutByte(slot);
  PutByte(plugin);
  PutDelta(d);
}

void CTrackBuilder::WriteEffectParam(int slot, int param, int32_t value, int d) {
  BeginEvent(EventCode::SetEffectParam);
  PutByte(slot);
  PutByte(param);
  PutInt(value);
  PutDelta(d);
}

void CTrackBuilder::WritePolyphony(int n, int d) {
  BeginEvent(EventCode::SetPolyphony);
  PutVarLen(n);
  PutDelta(d);
}

void CTrackBuilder::WriteAttachmentControl(int a, int b, int d) {
  BeginEvent(EventCode::AttachmentControl);
  PutByte(a);
  PutByte(b);
  PutDelta(d);
}

// --- labels and new-note action ---

void CTrackBuilder::MarkLabel(int i) {
  // A label records the stream's current byte length as its offset; indices outside 0..255 are
  // ignored.
  if (i >= 0 && i <= 255) labels[i] = length;
}

int CTrackBuilder::GetLabel(int i) const { return i >= 0 && i <= 255 ? labels[i] : -1; }

void CTrackBuilder::SetNewNoteAction(int action) {
  // Entering actions 1..3 from any other action writes polyphony 16. Going from any nonzero action
  // to one outside 1..3 cuts all notes and writes polyphony 1. For example, 0 to 2 writes
  // polyphony 16, 2 to 0 writes the cut and polyphony 1, and 1 to 3 writes nothing.
  bool wasPolyphonic = newNoteAction >= 1 && newNoteAction <= 3;
  bool isPolyphonic = action >= 1 && action <= 3;
  if (!wasPolyphonic && isPolyphonic) {
    WritePolyphony(16, 0);
  } else if (newNoteAction != 0 && !isPolyphonic) {
    WriteNoteCut(-1, 0);
    WritePolyphony(1, 0);
  }
  newNoteAction = action;
}

void CTrackBuilder::EndPreviousNotes() {
  // Action 1 writes nothing, 2 keys the earlier notes off, 3 releases them, and every other action
  // cuts them.
  switch (newNoteAction) {
    case 1:
      break;
    case 2:
      WriteKeyOff(-1, 0);
      break;
    case 3:
      WriteRelease(-1, 0);
      break;
    default:
      WriteNoteCut(-1, 0);
      break;
  }
}

void CTrackBuilder::WriteNewNote(int note, int d) {
  // The previous notes are ended first, so their ending event comes before the new note in the
  // stream.
  EndPreviousNotes();
  WriteNote(note, d);
}
