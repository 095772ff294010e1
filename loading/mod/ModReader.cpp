/*
 * Converts a MOD module into a CSong. ModReader and ModReaderMemory read it through an IModSource,
 * then ModLoadSong creates the song, copies samples and builds tracks as the flags ask.
 * BuildTracks walks the order list row by row and applies speed and tempo before the cells.
 * ConvertCell turns each cell into events on its channel's builder, and ChannelMemory keeps the
 * values that a zero parameter reuses.
 */
#include "loading/mod/ModReader.h"

#include <cstdio>
#include <cstring>

#include "EventStream.h"
#include "base/BoundedFile.h"
#include "base/TextCopy.h"
#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "engine/song/TrackBuilder.h"
#include "loading/BuiltinReader.h"
#include "loading/TrackerConventions.h"
#include "loading/mod/ModEffects.h"
#include "loading/mod/ModFile.h"
#include "loading/mod/ModPeriods.h"

namespace {

constexpr int kModTempoBase = 2500;

class FileSource : public IModSource {
 public:
  explicit FileSource(FILE* f) : f_(f) {}
  size_t Read(void* out, size_t bytes) override { return fread(out, 1, bytes, f_); }

 private:
  FILE* f_;
};

class MemorySource : public IModSource {
 public:
  MemorySource(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  size_t Read(void* out, size_t bytes) override {
    // Never reads past the block: with 10 bytes, position 8 and a request of 4, k is 2 and later
    // reads return 0.
    size_t k = bytes < n_ - pos_ ? bytes : n_ - pos_;
    if (k) memcpy(out, p_ + pos_, k);
    pos_ += k;
    return k;
  }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

// Per-channel memories of the conversion.
struct ChannelMemory {
  int lastNote = 0;
  int volumeSlide = 0;  // effects 5, 6, A, EA, EB
  int pitchSlide = 0;   // effects 1 and 2
  // Net portamento since the last note; a nonzero sum makes the next note reset the pitch bend.
  int pitchSum = 0;
};

void LoadSamples(CSong* song, const ModFile& mod) {
  for (int i = 0; i < ModSamples; ++i) {
    CSample* s = song->GetSample(i);
    if (!s) continue;
    const ModSampleHeader& h = mod.samples[i];
    memcpy(s->name, h.name, sizeof h.name);
    s->channelVolume = int16_t(h.volume * 4);
    s->pitchMode = PitchAmiga;
    s->fineTune = h.fineTune * -85;
    static const uint8_t kSilence[1] = {0};
    // A zero-length sample still gets a valid one-byte buffer, with length 0.
    s->SetData8(h.length ? mod.data[i].data() : kSilence, int32_t(h.length), 24, 8363, 100, 1);
    // Loops are set after the data, so the guard is the sample's last frame.
    if (h.loopLength > 2) TrackerSetLoop(s, h.loopStart, int64_t(h.loopStart) + h.loopLength, LoopForward);
    if (CInstrument* ins = song->GetInstrument(i, 0, 0)) ins->MapSample(i, -1, -1);
  }
}

void PitchSlide(CTrackBuilder& b, int note, int value) {
  b.PutCommand(EventCode::SelectNote);
  b.PutByte(note);
  b.PutByte(EventCode::SlidePitchB);
  // The slide goes out as one byte, so a down slide of -3 becomes 0xFD.
  b.PutByte(value & 0xFF);
  b.PutDelta(0);
}

// One cell of a row, events on builder k.
void ConvertCell(CTrackerTracks& t, int k, const ModCell& c, ChannelMemory& m, int order, int& nextOrder,
                 int& jumpRow) {
  CTrackBuilder& b = t.Channel(k);
  const int x = c.param >> 4, y = c.param & 0x0F;
  if (c.sample > 0 && c.sample <= ModSamples) b.WriteInstrument(c.sample - 1, 0);

  bool slide = false;
  int offset = 0;
  switch (c.effect) {
    case ModTonePortamento:
    case ModTonePortamentoVolumeSlide:
      slide = true;
      break;
    case ModSampleOffset:
      offset = c.param * 256;
      break;
    case ModPositionJump:
      // Only forward jumps are taken, so the order loop in BuildTracks always advances; jumpRow 0
      // still ends the current pattern.
      if (c.param > order) nextOrder = c.param;
      jumpRow = 0;
      break;
    case ModSetVolume:
      b.WriteVolume(c.param * 4 > 255 ? 255 : c.param * 4, 0);
      break;
    case ModPatternBreak:
      // The break row is two decimal digits: parameter 0x15 starts the next pattern at row 15.
      jumpRow = 10 * x + y;
      break;
    case ModExtended:
      if (x == ModFineVolumeUp || x == ModFineVolumeDown) {
        if (y) m.volumeSlide = x == ModFineVolumeUp ? 8 * y : -8 * y;
        b.WriteSlideVolume(m.volumeSlide, 0);
      } else if (x == ModNoteCut) {
        // The tick is kept inside the row: at speed 6, EC9 cuts at tick 5.
        t.NoteCut(k, y < t.speed ? y : t.speed - 1);
      } else if (x == ModNoteDelay) {
        t.NoteDelay(k, y < t.speed ? y : t.speed - 1);
      }
      break;
  }

  int note = -1;
  if (c.period) {
    note = ModNoteFromPeriod(c.period);
    if (slide)
      b.WriteSlideNote(note, 0, m.lastNote, 0);
    else
      b.WriteNote(note, 0);
    if (m.pitchSum != 0) {
      b.PutCommand(EventCode::SetPitchB);
      b.PutByte(0);
      b.PutDelta(0);
      m.pitchSum = 0;
    }
    if (offset > 0) {
      b.PutCommand(EventCode::SelectNote);
      b.PutByte(note);
      b.PutByte(EventCode::SampleOffset);
      b.PutWord(offset);
      b.PutDelta(0);
    }
  }

  const int target = note >= 0 ? note : m.lastNote;
  switch (c.effect) {
    case ModPortamentoUp:
      if (c.param) m.pitchSlide = c.param;
      PitchSlide(b, target, m.pitchSlide);
      m.pitchSum += c.param;
      break;
    case ModPortamentoDown:
      if (c.param) m.pitchSlide = -c.param;
      PitchSlide(b, target, m.pitchSlide);
      m.pitchSum -= c.param;
      break;
    case ModTonePortamentoVolumeSlide:
    case ModVibratoVolumeSlide:
    case ModVolumeSlide: {
      // The up nibble wins when both are set; a zero parameter keeps the remembered slide.
      if (x)
        m.volumeSlide = 4 * x;
      else if (y)
        m.volumeSlide = -4 * y;
      // One slide per count that RowSlideCount returns for this channel.
      for (int n = t.RowSlideCount(k); n > 0; --n) b.WriteSlideVolume(m.volumeSlide, 1);
      break;
    }
  }
  if (note >= 0) m.lastNote = note;
}

int BuildTracks(CSong* song, const ModFile& mod) {
  // Every load has builders of its own, so two songs can be read at once.
  CTrackerTracks t(TrackerBuilderSet);
  const int n = mod.channels;
  if (!t.Begin(n, 6, 125)) return 1;

  CopyToField(song->title, mod.title);

  for (int k = 0; k < n; ++k) {
    if (CChannel* ch = song->GetChannel(k)) ch->Setup(1, 4);
    // Channels go left, right, right, left by k % 4: channel 5 gives 1 and is panned right.
    t.Channel(k).WritePan(k % 4 == 0 || k % 4 == 3 ? -128 : 127, 0);
  }
  t.Conductor().WriteTempo(125);
  t.Conductor().WriteTempoBase(kModTempoBase);

  // A restart byte of 127, or one at or past the song's end, restarts at order 0.
  const int restart = mod.restartByte == 127 || mod.restartByte >= mod.songLength ? 0 : mod.restartByte;
  ChannelMemory memory[ModMaxChannels];
  int jumpRow = -1;
  for (int order = 0; order < mod.songLength;) {
    if (order == restart) t.WriteLoopStartAll();
    const int pattern = mod.orders[order];
    // A break or jump in the previous pattern picks this pattern's first row.
    const int firstRow = jumpRow < 0 ? 0 : jumpRow;
    jumpRow = -1;
    int nextOrder = order + 1;
    for (int row = firstRow; row < ModRows; ++row) {
      t.BeginRow();
      for (int k = 0; k < n; ++k) {
        ModCell c = mod.Cell(pattern, row, k);
        // Speed and tempo are applied before any cell, so the note cut and delay clamps see the
        // row's speed. F20 sets speed 32 and F21 sets tempo 33.
        if (c.effect != ModSetSpeed || c.param == 0) continue;
        if (c.param >= 33)
          t.tempo = c.param;
        else
          t.SetSpeed(c.param);
      }
      t.WriteTempoChange(false);
      for (int k = 0; k < n; ++k)
        ConvertCell(t, k, mod.Cell(pattern, row, k), memory[k], order, nextOrder, jumpRow);
      t.EndRow();
      // A break or jump ends the pattern after this row.
      if (jumpRow >= 0) break;
    }
    order = nextOrder;
  }
  t.Finish(song);
  return 0;
}

// Adapts ModReader to the entry signature that the registry record takes.
int32_t ModReaderEntry(CSong* song, const char* path, int32_t flags) { return ModReader(song, path, flags); }

}  // namespace

int ModLoadSong(CSong* song, const ModFile& mod, int flags) {
  if (!song) return 1;
  const int n = mod.channels;
  // Each flag is independent: samples and tracks can go into a song created by an earlier call.
  if (flags & LoadFlagCreateSong) song->Create(32, 32, n, n, n + 1, 0);
  if (flags & LoadFlagSamples) LoadSamples(song, mod);
  if (flags & LoadFlagTracks) return BuildTracks(song, mod);
  return 0;
}

int ModReader(CSong* song, const char* path, int flags) {
  if (!song || !path) return 1;
  FILE* f = OpenBoundedStream(path, FileLimit::Song);
  if (!f) return 1;
  ModFile mod;
  FileSource source(f);
  int r = ReadModFile(source, mod);
  // The file is closed before the result is checked, so both paths release it.
  fclose(f);
  if (r) return 1;
  return ModLoadSong(song, mod, flags);
}

int ModReaderMemory(CSong* song, const uint8_t* bytes, size_t size, int flags) {
  if (!bytes) return 1;
  ModFile mod;
  MemorySource source(bytes, size);
  if (ReadModFile(source, mod)) return 1;
  return ModLoadSong(song, mod, flags);
}

// No header probe: MOD files are found by their extension.
constexpr LoaderProc ModLoaderProc = BuiltinReaderProc<ModBuiltinReader>;
// The probe slot is nullptr; ModReaderEntry is the read entry.
constinit const BuiltinReader ModBuiltinReader = MakeBuiltinReader(
    "loadmod", FormatMod, nullptr, ModReaderEntry, "Halvoran MOD Loader", "MOD Loader", "mod", ModLoaderProc);
