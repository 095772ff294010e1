/*
 * Reads the song's shared records defensively for the views. Channel counts and selections are
 * held to the song's channel array, and voice-list entries are kept only when they point exactly
 * at a record of the song's voice pool. A voice's fields are taken as one VoiceFields copy. Notes
 * become three-character names, and stream pointers become offsets within their track.
 */
#include "plugins/demos/trackview/SongReading.h"

#include <cstring>

#include "ChannelRecord.h"
#include "SongRecord.h"
#include "TrackRecord.h"
#include "VoiceRecord.h"
#include "plugins/demos/common/TextFit.h"

namespace trackview {

// A missing channel array or a count of zero or less gives 0, so loops over channels draw or
// change nothing.
int32_t ChannelCount(const SongRecord* song) {
  if (!song || !song->channels) return 0;
  const int32_t n = song->channelCount;
  return n > 0 ? n : 0;
}

// Returns -1 for any index outside the current song, so a selection left from a larger song counts
// as none.
int32_t ValidSelection(const SongRecord* song, int32_t selected) {
  return selected >= 0 && selected < ChannelCount(song) ? selected : -1;
}

// Accepts the entry only if it lies inside the pool and on a record boundary. An entry at voices +
// 3 records gives voice 3; one byte further gives null.
VoiceRecord* PoolVoice(const SongRecord* song, const VoiceRecord* entry) {
  if (!song || !entry || !song->voices || song->voiceCount <= 0) return nullptr;
  const uintptr_t first = reinterpret_cast<uintptr_t>(song->voices);
  const uintptr_t at = reinterpret_cast<uintptr_t>(entry);
  if (at < first) return nullptr;
  const uintptr_t offset = at - first;
  if (offset % sizeof(VoiceRecord) != 0 || offset / sizeof(VoiceRecord) >= uintptr_t(song->voiceCount))
    return nullptr;
  return song->voices + offset / sizeof(VoiceRecord);
}

VoiceFields ReadVoice(const VoiceRecord& v) {
  VoiceFields f;
  // Only the state goes through LoadShared; the other fields are plain reads.
  f.state = LoadShared(v.state);
  f.note = v.note;
  f.outVolume = v.outVolume;
  f.pitch = v.pitch;
  f.released = v.released;
  f.cursorState = v.volumeCursor.state;
  f.segmentKind = v.volumeCursor.segmentKind;
  f.outPan = v.outPan;
  f.step = v.step;
  return f;
}

// The count is capped by capacity and then by max. Rejected entries are skipped, so out stays
// packed and the result can be smaller than the count.
int32_t ListedVoices(const SongRecord* song, const ChannelRecord& channel, VoiceRecord** out, int32_t max) {
  VoiceRecord** list = channel.voiceList;
  if (!list) return 0;
  int32_t count = channel.voiceCount;
  const int32_t capacity = channel.voiceCapacity;
  if (count > capacity) count = capacity;
  if (count > max) count = max;
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i)
    if (VoiceRecord* v = PoolVoice(song, list[i])) out[n++] = v;
  return n;
}

void NoteName(int32_t note, char out[4]) {
  static const char Names[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
  if (note < 0 || note > 127) {
    std::memcpy(out, "---", 4);
    return;
  }
  // Note 61 gives 61 % 12 = 1, which is "C#", and 61 / 12 = 5, so the name is "C#5".
  out[0] = Names[2 * (note % 12)];
  out[1] = Names[2 * (note % 12) + 1];
  out[2] = char('0' + note / 12);
  out[3] = 0;
}

uint32_t StreamOffset(const SongRecord* song, const uint8_t* stream) {
  if (song && song->tracks && stream) {
    const int32_t count = song->trackCount;
    for (int32_t i = 0; i < count; ++i) {
      const TrackRecord& t = song->tracks[i];
      if (t.data && stream >= t.data && stream < t.data + t.dataBytes) return uint32_t(stream - t.data);
    }
  }
  // Outside every track's data, the raw pointer value is returned, cut to 32 bits.
  return uint32_t(reinterpret_cast<uintptr_t>(stream));
}

}  // namespace trackview
