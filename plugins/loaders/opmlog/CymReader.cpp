#include "plugins/loaders/opmlog/CymReader.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "CSoundDevice.h"
#include "LoaderInfo.h"
#include "SongRecord.h"
#include "plugins/loaders/common/SongFiles.h"

namespace opmlog {

const int32_t OpmKeyCodeTable[16] = {0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0};

int32_t OpmNote(int keyCode) { return OpmKeyCodeTable[keyCode & 15] + ((keyCode >> 4) & 7) * 12; }

namespace {
constexpr int kTracks = OpmChannels + 1;
}  // namespace

int32_t ReadCymLog(IRecordDevice* rec, const uint8_t* log, size_t size) {
  if (rec == nullptr) return -1;
  rec->CreateSong(1, 1, 8, 8, 9, 0);
  if (rec->LoadAttachment(1, "ym2151.hsp") == 0) return -1;
  // The parameter block is the synth's to read; it starts at zero.
  static const uint8_t block[ParameterBlockBytes] = {};
  rec->SetSampleData(0, 1, ParameterBlockBytes, block);
  rec->MapSample(0, 0, 0, 0, -1, -1);
  rec->SetTempo(60);
  rec->SetTempoBase(1000);
  for (int ch = 0; ch < OpmChannels; ++ch) {
    rec->SetPolyphony(ch + 1, 1);
    rec->SetInstrument(ch + 1, 0);
    rec->KeyOn(ch + 1, 0, -1);  // one voice that carries the channel for the whole song
  }
  uint8_t shadow[256] = {};
  size_t i = 0;
  while (i < size) {
    const uint8_t r = log[i++];
    if (r == 0) {
      // A run of ticks is one wait per track.
      int32_t ticks = 1;
      while (i < size && log[i] == 0 && ticks < INT32_MAX) {
        ++i;
        ++ticks;
      }
      for (int t = 0; t < kTracks; ++t) rec->Wait(t, ticks);
      continue;
    }
    if (i >= size) break;  // a register number without its value
    const uint8_t v = log[i++];
    shadow[r] = v;
    if (r == 0x08) {
      const int ch = v & 7;
      rec->SlideNote(ch + 1, OpmNote(shadow[0x28 + ch]), -1);
      rec->AttachmentControl(ch + 1, 8, v & 0xF8);
    } else if (r >= 0x20 && r <= 0x3F) {
      rec->AttachmentControl((r & 7) + 1, r & 0xF8, v);
    } else if (r >= 0x40 && r <= 0xFE) {
      rec->AttachmentControl((r & 7) + 1, (r & 0xE0) + ((r >> 3) & 3), v);
    }
  }
  for (int t = 0; t < kTracks; ++t) {
    rec->TrackEnd(t);
    rec->FinishTrack(t);
  }
  // Bound as the engine's rewind binds them, so that the first play and
  // every later one are alike.
  rec->SetTrack(-1, 0);
  for (int ch = 0; ch < OpmChannels; ++ch) rec->SetTrack(ch, ch + 1);
  return 0;
}

int32_t ReadCymFile(SongRecord* song, const char* path) {
  if (song == nullptr || song->recordDevice == nullptr) return -1;
  std::vector<uint8_t> log;
  if (!ReadSongBytes(path, MaxLogBytes, log)) return -1;
  return ReadCymLog(song->recordDevice, log.data(), log.size());
}

int32_t ReadCymBytes(SongRecord* song, const uint8_t* data, size_t size, int32_t) {
  if (song == nullptr || song->recordDevice == nullptr || size > MaxLogBytes) return -1;
  return ReadCymLog(song->recordDevice, data, size);
}

int32_t ProbeCym(LoaderFileInfo* info) {
  if (info == nullptr) return 0;
  const size_t n = strnlen(info->path, sizeof info->path);
  if (n < 4 || ::strncasecmp(info->path + n - 4, ".cym", 4) != 0) return 0;
  info->formatId = FormatCym;
  return 1;
}

}  // namespace opmlog
