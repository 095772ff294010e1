/*
 * Converts a parsed S3M file into a CSong. ReadS3mMemory parses with ParseS3m, then LoadS3m
 * creates the song, loads samples and builds tracks as the flags ask. BuildTracks parses one
 * pattern per order. ConvertPattern handles each row in three passes: speed, then tempo, then
 * ConvertEntry for every entry. A Conversion carries the jump row, loop order and forward jump
 * between rows and patterns, and ChannelMemory keeps the slide parameters that a zero parameter
 * reuses.
 */
#include "loading/s3m/S3mReader.h"

#include <vector>

#include "EventStream.h"
#include "LoaderInfo.h"
#include "base/TextCopy.h"
#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "engine/song/TrackBuilder.h"
#include "loading/BuiltinReader.h"
#include "loading/TrackerConventions.h"
#include "loading/s3m/S3mEffects.h"
#include "loading/s3m/S3mFile.h"

namespace {

constexpr int kS3mTempoBase = 2600;

// Per-channel memories of the conversion.
struct ChannelMemory {
  int volumeSlide = 0;  // D, K, L
  int pitchSlide = 0;   // E and F
};

// Tempos below 32 are no tempos: T0x slides down and T1x up by x per tick
// after the first. The conversion takes the row's whole slide at once.
int TempoAfter(int tempo, int p, int speed) {
  if (p >= 0x20) return p;
  const int x = p & 15;
  if (x == 0) return tempo;  // T00, T10: nothing to slide
  // At tempo 125 and speed 6, T05 gives 125 - 5 * 5 = 100; the result is held in 32..255.
  int t = tempo + (p < 0x10 ? -x : x) * (speed > 1 ? speed - 1 : 0);
  return t < 32 ? 32 : t > 255 ? 255 : t;
}

void LoadSamples(CSong* song, const S3mFile& s) {
  for (int j = 0; j < int(s.samples.size()); ++j) {
    const S3mSampleHeader& h = s.samples[j];
    CInstrument* ins = song->GetInstrument(j, 0, 0);
    if (ins) {
      CopyToField(ins->name, h.name);
      // Taken even without a sample, so the next program gets its own slot.
      ins->inUse = 1;
    }
    CSample* smp = song->GetSample(j);
    if (!smp || !h.present) continue;
    CopyToField(smp->name, h.name);
    const bool wide = h.flags & 4;
    uint32_t loopBegin = h.loopBegin, loopEnd = h.loopEnd;
    // A zero-length sample gets no data and no instrument mapping, but its loop is still set
    // below.
    if (h.length) {
      smp->fineTune = 0;
      smp->pitchMode = PitchS3m;
      smp->loopMode = LoopNone;
      const uint8_t* data = s.file.At(h.dataOffset);
      if (wide)
        smp->SetData16(data, int32_t(h.length), 37, int(h.c2Speed), 100, 0);
      else
        smp->SetData8(data, int32_t(h.length), 37, int(h.c2Speed), 100, 0);
      const int cv = h.volume * 4;
      // Volume 64 gives 256, which is held at 255.
      smp->channelVolume = int16_t(cv > 255 ? 255 : cv);
      if (ins) ins->MapSample(j, -1, -1);
    }
    // Set after the data: the guard frame is the sample's last frame.
    TrackerSetLoop(smp, loopBegin, loopEnd, (h.flags & 1) && loopBegin != loopEnd ? LoopForward : LoopNone);
  }
}

void VolumeEvents(CTrackerTracks& t, int k, int amount, bool rowLong) {
  CTrackBuilder& b = t.Channel(k);
  // rowLong writes one slide per count from RowSlideCount; otherwise it writes one slide now, for
  // the fine forms.
  if (rowLong) {
    for (int n = t.RowSlideCount(k); n > 0; --n) b.WriteSlideVolume(amount, 1);
  } else {
    b.WriteSlideVolume(amount, 0);
  }
}

void PitchEvents(CTrackerTracks& t, int k, int p, int sign) {
  CTrackBuilder& b = t.Channel(k);
  const int y = p & 15;
  // Below 0xE0 the slide is 4 * p per count; 0xEy slides y once and 0xFy slides 4 * y once. With
  // command E, E05 slides down 20 per count and EF3 slides down 12 once.
  if (p < 0xE0) {
    for (int n = t.RowSlideCount(k); n > 0; --n) b.WriteSlidePitch(sign * 4 * p, 1);
  } else if (p < 0xF0) {
    b.WriteSlidePitch(sign * y, 0);
  } else {
    b.WriteSlidePitch(sign * 4 * y, 0);
  }
}

void PutNote(CTrackBuilder& b, int note) { b.WriteNote(note, 0); }

// Qxy on a cell with note N: the note now and again every y ticks, with the
// volume change of code x before each repeat. Writes the row's waits.
void Retrigger(CTrackerTracks& t, int k, int note, int p) {
  CTrackBuilder& b = t.Channel(k);
  const int interval = p & 15;
  const int code = p >> 4;
  // Codes whose entry is 99 change no volume before a repeat.
  static const int kChange[16] = {0, -1, -2, -4, -8, -16, 99, 99, 0, 1, 2, 4, 8, 16, 99, 99};
  PutNote(b, note);
  if (interval > 0) {
    // Repeats while the ticks left in the row, speed minus Used, exceed the interval.
    while (t.speed - t.Used(k) > interval) {
      t.NoteDelay(k, interval);
      if (kChange[code] != 99) b.WriteSlideVolume(2 * kChange[code], 0);
      PutNote(b, note);
    }
  }
  const int rest = t.RowSlideCount(k);
  b.AddWait(rest);
}

struct Conversion {
  const S3mFile& s;
  CTrackerTracks& t;
  std::vector<ChannelMemory> memory;
  int jumpRow = -1;
  // Target of the first backward jump; BuildTracks stops there and splices the loop start at it.
  int loopOrder = -1;
  int nextOrder = -1;  // a forward position jump
};

void ConvertEntry(Conversion& c, int order, const S3mEntry& e, std::vector<uint8_t>& cutSet,
                  bool& patternEnds) {
  CTrackerTracks& t = c.t;
  const int n = t.Channels();
  int k = e.what & 31;
  // An entry for a channel past the used ones is folded into the last channel.
  if (k >= n) k = n - 1;
  CTrackBuilder& b = t.Channel(k);
  ChannelMemory& m = c.memory[k];
  const bool hasNote = e.what & 0x20, hasVol = e.what & 0x40, hasCmd = e.what & 0x80;
  const int cmd = hasCmd ? e.command : 0, p = e.param;

  int note = -1;
  bool cut = false;
  if (hasNote) {
    // The high nibble is the octave and the low nibble the semitone: 0x45 gives 5 + 48 = 53.
    if (e.note < 127)
      note = (e.note & 15) + 12 * (e.note >> 4);
    else if (e.note == S3mNoteCut)
      cut = true;
    if (note > 127) note = -1;
    if (e.instrument >= 1 && e.instrument <= int(c.s.samples.size())) b.WriteInstrument(e.instrument - 1, 0);
  }
  if (hasVol) b.WriteVolume(e.volume * 4 > 255 ? 255 : e.volume * 4, 0);

  bool slide = false, retrigger = false;
  int offset = 0;
  switch (cmd) {
    case S3mPositionJump:
      patternEnds = true;
      if (p <= order) {
        // A jump to this order or an earlier one marks the song loop, kept from the first such
        // jump; a later order is a forward jump.
        if (c.loopOrder < 0) c.loopOrder = p;
      } else {
        c.nextOrder = p;
      }
      break;
    case S3mPatternBreak:
      c.jumpRow = p;
      patternEnds = true;
      break;
    case S3mTonePortamento:
    case S3mPortamentoVolumeSlide:
      slide = true;
      break;
    case S3mSampleOffset:
      offset = 256 * p;
      break;
    case S3mRetrigger:
      retrigger = true;
      break;
    case S3mSetPan:
      // The pan parameter is centred on 64: X40 gives 0.
      b.WritePan(p - 64, 0);
      break;
  }

  if (note >= 0) {
    b.WritePitch(0, 0);
    if (retrigger) {
      Retrigger(t, k, note, p);
    } else if (slide) {
      b.WriteSlideNote(note, 0, -1, 0);
    } else {
      PutNote(b, note);
    }
    if (offset > 0) {
      b.SelectNote(note);
      b.PutByte(EventCode::SampleOffset);
      // O00 writes no offset; OFF gives 65280.
      b.PutWord(offset > 0xFFFF ? 0xFFFF : offset);
      b.PutDelta(0);
    }
  } else if (cut) {
    t.NoteCut(k, 0);
    // A cut also stops this row's volume and pitch slides on the channel.
    cutSet[k] = 1;
  }

  if (cutSet[k]) return;
  switch (cmd) {
    case S3mVolumeSlide:
    case S3mVibratoVolumeSlide:
    case S3mPortamentoVolumeSlide: {
      // A zero parameter reuses the channel's last one.
      int v = p ? p : m.volumeSlide;
      m.volumeSlide = v;
      const int vx = v >> 4, vy = v & 15;
      // The branch order decides the form: Dx0 slides up by 4 * x per count, D0y slides down, DxF
      // slides up once and DFy slides down once. So DF0 is an up slide per count and D0F a down
      // slide per count.
      if (vy == 0)
        VolumeEvents(t, k, 4 * vx, true);
      else if (vx == 0)
        VolumeEvents(t, k, -4 * vy, true);
      else if (vy == 15)
        VolumeEvents(t, k, 4 * vx, false);
      else if (vx == 15)
        VolumeEvents(t, k, -4 * vy, false);
      break;
    }
    case S3mPortamentoDown:
    case S3mPortamentoUp: {
      int v = p ? p : m.pitchSlide;
      m.pitchSlide = v;
      PitchEvents(t, k, v, cmd == S3mPortamentoDown ? -1 : 1);
      break;
    }
  }
}

void ConvertPattern(Conversion& c, int order, const S3mPattern& pat) {
  CTrackerTracks& t = c.t;
  const int n = t.Channels();
  const int first = c.jumpRow < 0 ? 0 : c.jumpRow;
  c.jumpRow = -1;
  std::vector<uint8_t> cutSet(n);
  for (int row = first; row < S3mRows; ++row) {
    t.BeginRow();
    // Cuts are tracked per row, so each row starts with none.
    std::fill(cutSet.begin(), cutSet.end(), 0);
    const S3mEntry* begin = pat.entries.data() + pat.rowStart[row];
    const S3mEntry* end = pat.entries.data() + pat.rowStart[row + 1];
    for (const S3mEntry* e = begin; e != end; ++e) {
      if (!(e->what & 0x80)) continue;
      // Speed goes first so that the tempo pass below slides over the row's new speed.
      if (e->command == S3mSetSpeed && e->param) t.SetSpeed(e->param);
    }
    for (const S3mEntry* e = begin; e != end; ++e) {
      if (!(e->what & 0x80)) continue;
      if (e->command == S3mSetTempo) t.tempo = TempoAfter(t.tempo, e->param, t.speed);
    }
    t.WriteTempoChange(true);
    bool patternEnds = false;
    for (const S3mEntry* e = begin; e != end; ++e) ConvertEntry(c, order, *e, cutSet, patternEnds);
    t.EndRow();
    // A jump or break in any entry ends the pattern after this row.
    if (patternEnds) break;
  }
}

int BuildTracks(CSong* song, const S3mFile& s) {
  // Every load has builders of its own, so two songs can be read at once.
  CTrackerTracks t(TrackerBuilderSet);
  const int n = s.channels;
  // A header tempo below 32 falls back to 125.
  const int tempo = s.tempo < 32 ? 125 : s.tempo;
  if (!t.Begin(n, s.speed, tempo)) return 1;
  t.Conductor().WriteTempo(tempo);
  t.Conductor().WriteTempoBase(kS3mTempoBase);
  song->Conductor().Setup(0, 4);
  for (int k = 0; k < n; ++k) {
    if (CChannel* ch = song->GetChannel(k)) ch->Setup(1, 4);
    // Pan 0..128 becomes -128..128, with 128 held at 127.
    int pan = s.pan[k] * 2 - 128;
    t.Channel(k).WritePan(pan > 127 ? 127 : pan, 0);
  }

  Conversion c{s, t, std::vector<ChannelMemory>(n)};
  S3mPattern pat;
  const int orders = int(s.orders.size());
  for (int j = 0; j < orders;) {
    t.MarkOrder(j);
    const int o = s.orders[j];
    c.nextOrder = -1;
    // An order whose pattern is out of range or has no data is skipped, but the loop check below
    // still runs.
    if (o < s.patternCount && s.patternOffsets[o] != 0) {
      ParseS3mPattern(s, o, pat);
      if (c.jumpRow >= S3mRows)
        c.jumpRow = -1;  // the start row skips this pattern entirely
      else
        ConvertPattern(c, j, pat);
    }
    // A backward jump ends the conversion after its pattern, since its target is never past the
    // current order.
    if (c.loopOrder >= 0 && c.loopOrder <= j) break;
    j = c.nextOrder > j ? c.nextOrder : j + 1;
  }
  t.SpliceLoopStart(c.loopOrder >= 0 ? c.loopOrder : 0);
  t.Finish(song);
  return 0;
}

int LoadS3m(CSong* song, const S3mFile& s, int flags) {
  const int n = s.channels;
  if (flags & LoadFlagCreateSong) {
    // A failed Create is tolerated when the song already has enough channels.
    if (song->Create(99, 99, n, n, n + 1, 0) != 0 && song->channelCount < n) return 1;
  }
  CopyToField(song->title, s.title);
  if (flags & LoadFlagSamples) LoadSamples(song, s);
  if (flags & LoadFlagTracks) {
    // Track building needs n + 1 tracks and n channels, whether or not the song was created here.
    if (song->trackCount < n + 1 || song->channelCount < n) return 1;
    return BuildTracks(song, s);
  }
  return 0;
}

}  // namespace

int32_t ReadS3mMemory(CSong* song, const uint8_t* bytes, size_t size, int32_t flags) {
  if (!song || !bytes) return 1;
  S3mFile s;
  if (ParseS3m(ByteView{bytes, size}, s)) return 1;
  return LoadS3m(song, s, flags);
}

int32_t ReadS3mFile(CSong* song, const char* path, int32_t flags) {
  std::vector<uint8_t> bytes;
  if (!song || !ReadWholeFile(path, bytes)) return 1;
  return ReadS3mMemory(song, bytes.data(), bytes.size(), flags);
}

constexpr LoaderProc S3mLoaderProc = BuiltinReaderProc<S3mBuiltinReader>;
// Unlike the MOD record, this one has a header probe, ProbeS3mHeader.
constinit const BuiltinReader S3mBuiltinReader =
    MakeBuiltinReader("loads3m", FormatS3m, ProbeS3mHeader, ReadS3mFile, "Halvoran S3M Loader", "S3M Loader",
                      "s3m", S3mLoaderProc);
