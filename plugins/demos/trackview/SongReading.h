#pragma once
// Reading the engine's records from the window thread without a lock. The
// render thread changes them meanwhile: it shrinks voice lists (a slot may
// turn null), frees voices and ends streams. Every count is re-read and
// held to its capacity, every voice pointer is checked against the song's
// pool, and a voice's fields are taken once. The three words the viewer
// writes (a voice's state, a channel's flags, the song's transpose) go
// through the relaxed atomic operations of SharedWords.h, as the engine's
// own reads and writes of them do.
#include <cstddef>
#include <cstdint>

#include "SharedWords.h"

struct SongRecord;
struct ChannelRecord;
struct VoiceRecord;

namespace trackview {

// The song's channel count and array, 0 / null when it has none.
int32_t ChannelCount(const SongRecord* song);
// selected when it names a channel of the song, else -1 (none).
int32_t ValidSelection(const SongRecord* song, int32_t selected);

// The fields of one voice the channel page shows, taken once.
struct VoiceFields {
  int32_t state, note, outVolume, pitch, released, cursorState, segmentKind, outPan, step;
};

// The voice a list entry points at when it lies in the song's pool, else
// null (an entry may be null or stale while the renderer works).
VoiceRecord* PoolVoice(const SongRecord* song, const VoiceRecord* entry);
VoiceFields ReadVoice(const VoiceRecord& voice);

// The channel's listed voices in order (at most max): their pool
// addresses into out; the number written.
int32_t ListedVoices(const SongRecord* song, const ChannelRecord& channel, VoiceRecord** out, int32_t max);

// "C-5" for 60, ":" as the octave of 120 ... 127, "---" outside 0 ... 127.
void NoteName(int32_t note, char out[4]);
// The stream position shown: its offset into the song track whose data
// holds it, else the low 32 bits of the pointer.
uint32_t StreamOffset(const SongRecord* song, const uint8_t* stream);

}  // namespace trackview
