// The record device: the per-channel and tempo operations append events to
// a track's builder; waits, loops and finishing tracks are its own slots.
#include "engine/devices/RecordDevice.h"

#include <cstdint>

#include "engine/song/Song.h"
#include "engine/song/Track.h"
#include "engine/song/TrackBuilder.h"

namespace {
// Valid notes are 0..127 inclusive. KeyOn and SlideNote drop any other note, while KeyOff and
// NoteCut write every negative note as -1 instead.
bool IsNote(int32_t note) { return note >= 0 && note <= 127; }

// Null both when the song has no such track and when the track exists but has no builder, so
// callers cannot tell the two apart.
CTrackBuilder* BuilderOf(CSong* song, int32_t track) {
  CTrack* record = song->GetTrack(track);
  return record ? record->builder : nullptr;
}

// Hands the track's builder to `write`: -1 when the track has none, else 0.
template <typename Write>
int32_t Append(CSong* song, int32_t track, Write write) {
  CTrackBuilder* b = BuilderOf(song, track);
  if (!b) return -1;
  write(*b);
  return 0;
}
}  // namespace

// The owner song goes to the shared base; the header declares no state of the device's own.
CRecordDevice::CRecordDevice(CSong* owner) : CSharedDevice(owner) {}

CRecordDevice::~CRecordDevice() = default;

int32_t CRecordDevice::TrackEnd(int32_t track) {
  // The call answers -1 only for a missing builder; when there is one, the end marker is written
  // unconditionally.
  return Append(Song(), track, [&](CTrackBuilder& b) { b.WriteTrackEnd(); });
}

// The stream carries notes and velocities as bytes below 0x80: a note
// outside 0..127 writes nothing, a velocity above 127 is 127.
int32_t CRecordDevice::KeyOn(int32_t track, int32_t note, int32_t velocity) {
  return Append(Song(), track, [&](CTrackBuilder& b) {
    // A dropped event still answers 0, because Append has already found the builder. Velocities
    // below -1 are dropped like bad notes.
    if (!IsNote(note) || velocity < -1) return;
    // -1 goes to WriteNote, 0 to WriteNoteKeyOff and 1..127 to WriteKeyOn; a velocity of 200, for
    // example, is written as a key-on at 127.
    if (velocity == -1)
      b.WriteNote(note, 0);
    else if (velocity == 0)
      b.WriteNoteKeyOff(note, 0);
    else
      b.WriteKeyOn(note, velocity > 127 ? 127 : velocity, 0);
  });
}

int32_t CRecordDevice::SlideNote(int32_t track, int32_t note, int32_t from) {
  return Append(Song(), track, [&](CTrackBuilder& b) {
    // from is -1 or a note 0..127. Any other value, or a bad note, writes nothing but still
    // answers 0.
    if (!IsNote(note) || from < -1 || from > 127) return;
    b.WriteSlideNote(note, 0, from, 0);
  });
}

int32_t CRecordDevice::KeyOff(int32_t track, int32_t note) {
  return Append(Song(), track, [&](CTrackBuilder& b) {
    // Only notes above 127 are dropped; every negative note is written as -1.
    if (note > 127) return;
    b.WriteKeyOff(note < 0 ? -1 : note, 0);
  });
}

int32_t CRecordDevice::NoteCut(int32_t track, int32_t note) {
  return Append(Song(), track, [&](CTrackBuilder& b) {
    if (note > 127) return;
    b.WriteNoteCut(note < 0 ? -1 : note, 0);
  });
}

int32_t CRecordDevice::SetPitch(int32_t track, int32_t pitch) {
  // Pitch, instrument, effect and attachment values pass to the builder unclamped; only volume,
  // volume slide and pan are clamped here.
  return Append(Song(), track, [&](CTrackBuilder& b) { b.WritePitch(pitch, 0); });
}

int32_t CRecordDevice::SetVolume(int32_t track, int32_t volume) {
  // Volume is recorded as 0..255: 300 becomes 255 and -5 becomes 0.
  return Append(Song(), track, [&](CTrackBuilder& b) { b.WriteVolume(Clamp(volume, 0, 255), 0); });
}

// Clamped here, so that no delta reaches the builder as its "repeat" value.
int32_t CRecordDevice::SlideVolume(int32_t track, int32_t delta) {
  return Append(Song(), track, [&](CTrackBuilder& b) { b.WriteSlideVolume(Clamp(delta, -128, 127), 0); });
}

int32_t CRecordDevice::SetPan(int32_t track, int32_t pan) {
  // Pan is recorded signed, -128..127, the same range the live SetPan clamps to.
  return Append(Song(), track, [&](CTrackBuilder& b) { b.WritePan(Clamp(pan, -128, 127), 0); });
}

int32_t CRecordDevice::SetInstrument(int32_t track, int32_t program) {
  return Append(Song(), track, [&](CTrackBuilder& b) { b.WriteInstrument(program, 0); });
}

int32_t CRecordDevice::SetEffect(int32_t track, int32_t effectSlot, int32_t effectPlugin) {
  return Append(Song(), track, [&](CTrackBuilder& b) { b.WriteSetEffect(effectSlot, effectPlugin, 0); });
}

int32_t CRecordDevice::SetEffectParam(int32_t track, int32_t effectSlot, int32_t param, int32_t value) {
  return Append(Song(), track, [&](CTrackBuilder& b) { b.WriteEffectParam(effectSlot, param, value, 0); });
}

int32_t CRecordDevice::AttachmentControl(int32_t track, int32_t control, int32_t value) {
  return Append(Song(), track, [&](CTrackBuilder& b) { b.WriteAttachmentControl(control, value, 0); });
}

// The tempo operations always write into the conductor's track 0.
int32_t CRecordDevice::SetTempo(int32_t tempo) {
  // tempo goes through unchecked, and the call answers -1 when track 0 has no builder.
  return Append(Song(), 0, [&](CTrackBuilder& b) { b.WriteTempo(tempo); });
}

int32_t CRecordDevice::SetTempoBase(int32_t base) {
  return Append(Song(), 0, [&](CTrackBuilder& b) { b.WriteTempoBase(base); });
}

int32_t CRecordDevice::SetEnvelopeTempo(int32_t value) {
  return Append(Song(), 0, [&](CTrackBuilder& b) { b.WriteEnvelopeTempo(value); });
}

int32_t CRecordDevice::SetEnvelopeBase(int32_t value) {
  return Append(Song(), 0, [&](CTrackBuilder& b) { b.WriteEnvelopeBase(value); });
}

int32_t CRecordDevice::SetPolyphony(int32_t track, int32_t n) {
  // n is recorded as given; the live device passes it to the channel instead.
  return Append(Song(), track, [&](CTrackBuilder& b) { b.WritePolyphony(n, 0); });
}

// Negative waits are dropped, and the track's total stays a 32-bit count.
int32_t CRecordDevice::Wait(int32_t track, int32_t ticks) {
  // This is not routed through Append, because it reads the builder's counters before deciding how
  // much to add.
  CTrackBuilder* b = BuilderOf(Song(), track);
  if (!b) return -1;
  if (ticks <= 0) return 0;
  // Room is computed in 64 bits so the subtraction cannot wrap. The wait added is limited by
  // whichever of the total and the pending wait has less headroom.
  int64_t room = int64_t(INT32_MAX) - b->totalTicks;
  int64_t pendingRoom = int64_t(INT32_MAX) - b->pendingWait;
  if (room < pendingRoom) pendingRoom = room;
  if (pendingRoom <= 0) return 0;
  // Example: totalTicks INT32_MAX-10, pendingWait 0, ticks 100 gives room 10 and pendingRoom 10,
  // so only 10 ticks are added. Once room reaches 0, further waits add nothing and still answer 0.
  b->AddWait(ticks > pendingRoom ? int32_t(pendingRoom) : ticks);
  return 0;
}

int32_t CRecordDevice::LoopStart(int32_t track, int32_t count) {
  // A negative repeat count is recorded as 0.
  return Append(Song(), track, [&](CTrackBuilder& b) { b.WriteLoopStart(count < 0 ? 0 : count); });
}

int32_t CRecordDevice::LoopEnd(int32_t track) {
  return Append(Song(), track, [&](CTrackBuilder& b) { b.WriteLoopEnd(); });
}

// The stored stream goes; the builder starts its bytes again but keeps its
// pending wait, total and memories.
int32_t CRecordDevice::ClearTrack(int32_t track) {
  CTrack* record = Song()->GetTrack(track);
  if (!record || !record->builder) return -1;
  // The track owns data and frees it with delete[]. The pointer is nulled and the size zeroed
  // together, so the record is left empty rather than pointing at freed memory.
  delete[] record->data;
  record->data = nullptr;
  record->dataBytes = 0;
  record->finished = 0;
  record->builder->Clear();
  return 0;
}

int32_t CRecordDevice::FinishTrack(int32_t track) {
  CTrack* record = Song()->GetTrack(track);
  if (!record || !record->builder) return -1;
  // Finishing hands the builder's bytes to the track through FinishFrom; with no track or no
  // builder the call answers -1.
  record->FinishFrom(*record->builder);
  return 0;
}

int32_t CRecordDevice::GetTrackLength(int32_t track) {
  CTrackBuilder* b = BuilderOf(Song(), track);
  if (!b) return -1;
  // The length is the builder's tick total, which Wait keeps within INT32_MAX.
  return b->totalTicks;
}

// The record device has no operations 55..59.
intptr_t CRecordDevice::Reserved55(intptr_t, intptr_t, intptr_t) { return 0; }
// Each reserved slot ignores its arguments and answers 0.
intptr_t CRecordDevice::Reserved56(intptr_t, intptr_t, intptr_t) { return 0; }
intptr_t CRecordDevice::Reserved57(intptr_t, intptr_t, intptr_t) { return 0; }
intptr_t CRecordDevice::Reserved58(intptr_t, intptr_t, intptr_t) { return 0; }
intptr_t CRecordDevice::Reserved59(intptr_t, intptr_t, intptr_t) { return 0; }
