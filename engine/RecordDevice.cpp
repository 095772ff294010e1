// The record device: the per-channel and tempo operations append events to
// a track's builder; waits, loops and finishing tracks are its own slots.
#include "engine/RecordDevice.h"

#include <cstdint>

#include "CSong.h"
#include "CTrackBuilder.h"
#include "TrackRecord.h"

namespace {
// Bounds v to lo..hi: Clamp(300, 0, 255) gives 255, and Clamp(-200, -128, 127) gives -128.
int32_t Clamp(int64_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : int32_t(v); }
bool IsNote(int32_t note) { return note >= 0 && note <= 127; }

// Null when the song has no record for the track or the record has no builder; the operations that
// use this helper then return -1.
CTrackBuilder* BuilderOf(CSong* song, int32_t track) {
    TrackRecord* record = song->GetTrack(track);
    return record ? record->builder : nullptr;
}
}  // namespace

CRecordDevice::CRecordDevice(CSong* owner) : CSoundDevice(owner) {}

CRecordDevice::~CRecordDevice() = default;

// Returns 0 once the end marker is written, and -1 only when the track has no builder.
int32_t CRecordDevice::TrackEnd(int32_t track) {
    CTrackBuilder* b = BuilderOf(song, track);
    if (!b) return -1;
    b->WriteTrackEnd();
    return 0;
}

// The stream carries notes and velocities as bytes below 0x80: a note
// outside 0..127 writes nothing, a velocity above 127 is 127.
int32_t CRecordDevice::KeyOn(int32_t track, int32_t note, int32_t velocity) {
    CTrackBuilder* b = BuilderOf(song, track);
    if (!b) return -1;
    // Rejected input still returns 0, just like a successful write; only a missing builder gives
    // -1.
    if (!IsNote(note) || velocity < -1) return 0;
    // Velocity -1 writes a plain note, 0 writes a note key-off, and anything above 0 writes a
    // key-on; for example, velocity 200 writes a key-on at 127.
    if (velocity == -1)
        b->WriteNote(note, 0);
    else if (velocity == 0)
        b->WriteNoteKeyOff(note, 0);
    else
        b->WriteKeyOn(note, velocity > 127 ? 127 : velocity, 0);
    return 0;
}

int32_t CRecordDevice::SlideNote(int32_t track, int32_t note, int32_t from) {
    CTrackBuilder* b = BuilderOf(song, track);
    if (!b) return -1;
    // from accepts -1 as well as 0..127; any other value writes nothing.
    if (!IsNote(note) || from < -1 || from > 127) return 0;
    b->WriteSlideNote(note, 0, from, 0);
    return 0;
}

int32_t CRecordDevice::KeyOff(int32_t track, int32_t note) {
    CTrackBuilder* b = BuilderOf(song, track);
    if (!b) return -1;
    // Any negative note is written as -1, so -5 and -1 give the same event; notes above 127 write
    // nothing.
    if (note > 127) return 0;
    b->WriteKeyOff(note < 0 ? -1 : note, 0);
    return 0;
}

int32_t CRecordDevice::NoteCut(int32_t track, int32_t note) {
    CTrackBuilder* b = BuilderOf(song, track);
    if (!b) return -1;
    if (note > 127) return 0;
    // Same note rule as KeyOff: negatives become -1, and notes above 127 are skipped.
    b->WriteNoteCut(note < 0 ? -1 : note, 0);
    return 0;
}

int32_t CRecordDevice::SetPitch(int32_t track, int32_t pitch) {
    CTrackBuilder* b = BuilderOf(song, track);
    if (!b) return -1;
    // Pitch, like program and effect values below, reaches the builder unchecked.
    b->WritePitch(pitch, 0);
    return 0;
}

int32_t CRecordDevice::SetVolume(int32_t track, int32_t volume) {
    CTrackBuilder* b = BuilderOf(song, track);
    if (!b) return -1;
    // Volume is bounded to 0..255, so -3 is written as 0 and 400 as 255.
    b->WriteVolume(Clamp(volume, 0, 255), 0);
    return 0;
}

// Clamped here, so that no delta reaches the builder as its "repeat" value.
int32_t CRecordDevice::SlideVolume(int32_t track, int32_t delta) {
    CTrackBuilder* b = BuilderOf(song, track);
    if (!b) return -1;
    // For example, a delta of 300 is written as 127 and a delta of -500 as -128.
    b->WriteSlideVolume(Clamp(delta, -128, 127), 0);
    return 0;
}

int32_t CRecordDevice::SetPan(int32_t track, int32_t pan) {
    CTrackBuilder* b = BuilderOf(song, track);
    if (!b) return -1;
    // Pan is bounded to -128..127, the same range the pan tables index.
    b->WritePan(Clamp(pan, -128, 127), 0);
    return 0;
}

int32_t CRecordDevice::SetInstrument(int32_t track, int32_t program) {
    CTrackBuilder* b = BuilderOf(song, track);
    if (!b) return -1;
    b->WriteInstrument(program, 0);
    return 0;
}

int32_t CRecordDevice::SetEffect(int32_t track, int32_t effectSlot, int32_t effectPlugin) {
    CTrackBuilder* b = BuilderOf(song, track);
    if (!b) return -1;
    b->WriteSetEffect(effectSlot, effectPlugin, 0);
    return 0;
}

int32_t CRecordDevice::SetEffectParam(int32_t track, int32_t effectSlot, int32_t param, int32_t value) {
    CTrackBuilder* b = BuilderOf(song, track);
    if (!b) return -1;
    b->WriteEffectParam(effectSlot, param, value, 0);
    return 0;
}

int32_t CRecordDevice::AttachmentControl(int32_t track, int32_t a, int32_t b) {
    CTrackBuilder* builder = BuilderOf(song, track);
    if (!builder) return -1;
    builder->WriteAttachmentControl(a, b, 0);
    return 0;
}

// The tempo operations always write into the conductor's track 0.
int32_t CRecordDevice::SetTempo(int32_t tempo) {
    // Returns -1 when track 0 has no builder, whatever the other tracks hold.
    CTrackBuilder* b = BuilderOf(song, 0);
    if (!b) return -1;
    b->WriteTempo(tempo);
    return 0;
}

int32_t CRecordDevice::SetTempoBase(int32_t base) {
    CTrackBuilder* b = BuilderOf(song, 0);
    if (!b) return -1;
    b->WriteTempoBase(base);
    return 0;
}

int32_t CRecordDevice::SetEnvelopeTempo(int32_t value) {
    CTrackBuilder* b = BuilderOf(song, 0);
    if (!b) return -1;
    b->WriteEnvelopeTempo(value);
    return 0;
}

int32_t CRecordDevice::SetEnvelopeBase(int32_t value) {
    CTrackBuilder* b = BuilderOf(song, 0);
    if (!b) return -1;
    b->WriteEnvelopeBase(value);
    return 0;
}

int32_t CRecordDevice::SetPolyphony(int32_t track, int32_t n) {
    CTrackBuilder* b = BuilderOf(song, track);
    if (!b) return -1;
    b->WritePolyphony(n, 0);
    return 0;
}

// Negative waits are dropped, and the track's total stays a 32-bit count.
int32_t CRecordDevice::Wait(int32_t track, int32_t ticks) {
    CTrackBuilder* b = BuilderOf(song, track);
    if (!b) return -1;
    // Zero waits are dropped along with negative ones.
    if (ticks <= 0) return 0;
    // Caps the wait so that neither the total nor the pending wait passes INT32_MAX. For example,
    // with totalTicks at INT32_MAX - 10 and no pending wait, a wait of 50 adds only 10.
    int64_t room = int64_t(INT32_MAX) - b->totalTicks;
    int64_t pendingRoom = int64_t(INT32_MAX) - b->pendingWait;
    if (room < pendingRoom) pendingRoom = room;
    // A track already at the limit takes no further wait, and the call still returns 0.
    if (pendingRoom <= 0) return 0;
    b->AddWait(ticks > pendingRoom ? int32_t(pendingRoom) : ticks);
    return 0;
}

int32_t CRecordDevice::LoopStart(int32_t track, int32_t count) {
    CTrackBuilder* b = BuilderOf(song, track);
    if (!b) return -1;
    // A negative count is written as 0.
    b->WriteLoopStart(count < 0 ? 0 : count);
    return 0;
}

int32_t CRecordDevice::LoopEnd(int32_t track) {
    CTrackBuilder* b = BuilderOf(song, track);
    if (!b) return -1;
    b->WriteLoopEnd();
    return 0;
}

// The stored stream goes; the builder starts its bytes again but keeps its
// pending wait, total and memories.
int32_t CRecordDevice::ClearTrack(int32_t track) {
    // Works on the record directly, because it needs the record's data as well as its builder.
    TrackRecord* record = song->GetTrack(track);
    if (!record || !record->builder) return -1;
    // Setting data to null after delete[] means a second ClearTrack frees nothing twice.
    delete[] record->data;
    record->data = nullptr;
    record->dataBytes = 0;
    record->finished = 0;
    record->builder->Clear();
    return 0;
}

int32_t CRecordDevice::FinishTrack(int32_t track) {
    TrackRecord* record = song->GetTrack(track);
    if (!record || !record->builder) return -1;
    // Returns 0 whatever FinishFrom does; -1 only when the record or its builder is missing.
    record->FinishFrom(*record->builder);
    return 0;
}

int32_t CRecordDevice::GetTrackLength(int32_t track) {
    CTrackBuilder* b = BuilderOf(song, track);
    if (!b) return -1;
    // The builder's total, which Wait keeps at or below INT32_MAX; -1 only when the track has no
    // builder.
    return b->totalTicks;
}

// These reserved slots ignore their three arguments and always return 0.
intptr_t CRecordDevice::Reserved55(intptr_t, intptr_t, intptr_t) { return 0; }
intptr_t CRecordDevice::Reserved56(intptr_t, intptr_t, intptr_t) { return 0; }
intptr_t CRecordDevice::Reserved57(intptr_t, intptr_t, intptr_t) { return 0; }
intptr_t CRecordDevice::Reserved58(intptr_t, intptr_t, intptr_t) { return 0; }
intptr_t CRecordDevice::Reserved59(intptr_t, intptr_t, intptr_t) { return 0; }
