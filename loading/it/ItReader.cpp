#include "loading/it/ItReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "EventStream.h"
#include "LoaderInfo.h"
#include "base/TextCopy.h"
#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Envelope.h"
#include "engine/sequencer/Instrument.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "engine/song/TrackBuilder.h"
#include "loading/BuiltinReader.h"
#include "loading/TrackerConventions.h"
#include "loading/it/ItDecompress.h"
#include "loading/it/ItEffects.h"
#include "loading/it/ItFile.h"

namespace {

constexpr int kItTempoBase = 2500;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A volume-column byte v in the range of `count` values from `first`: its
// offset there, else -1 (so -1, no byte, lies in no range).
int Column(int v, int first, int count = 10) { return v >= first && v < first + count ? v - first : -1; }

// Instrument-mode set-up of a sample slot taken by instrument i.
void TakeSlot(CSample* smp, const ItInstrument& ins, int i, const CEnvelope& volume, const CEnvelope& pan) {
  smp->VolumeEnvelope().CopyFrom(volume);
  smp->PanEnvelope().CopyFrom(pan);
  // IT takes fadeout/1024 of the full level (0x10000) off a note each tick.
  smp->releaseRate = ins.fadeout * 64;
  // Notes end by the instrument's fadeout while their envelopes go on.
  smp->releaseMode = SampleReleaseFade;
  if (ins.defaultPan < 128) smp->defaultPan = int16_t(Clamp(4 * ins.defaultPan - 128, -128, 127));
  smp->readerTag[0] = i;
}

struct SampleLoad {
  int source;  // header index in the file
  int slot;    // song sample index
};

void LoadSampleData(CSample* smp, const ItFile& it, const ItSampleHeader& h, int slotVolume) {
  CopyToField(smp->name, h.name);
  smp->baseNote = 48;
  smp->rate = int32_t(h.c5Speed);
  smp->defaultVolume = int16_t(std::min(4 * h.defaultVolume, 255));
  smp->volume = std::min(h.globalVolume * slotVolume * 255 / 8192, 255);
  if (!(h.flags & 1) || h.length == 0) return;
  if (h.flags & 4) return;  // stereo samples carry no data here
  const bool wide = h.flags & 2;
  const ByteView& f = it.file;
  size_t frames = h.length;
  std::vector<int16_t> words;
  std::vector<int8_t> bytes;
  if (h.flags & 8) {
    const size_t avail = f.Avail(h.dataOffset);
    frames = std::min(frames, ItCompressedFrameLimit(avail));
    const int it215 = it.compatibleVersion == 0x215 || (h.conversion & 4);
    // A stream that ends early keeps silence for the rest.
    if (wide) {
      words.resize(frames);
      DecompressIt16(f.At(h.dataOffset), avail, words.data(), frames, it215);
    } else {
      bytes.resize(frames);
      DecompressIt8(f.At(h.dataOffset), avail, bytes.data(), frames, it215);
    }
  } else {
    const size_t need = frames * (wide ? 2 : 1);
    if (!f.Has(h.dataOffset, need)) return;
    const uint8_t* src = f.At(h.dataOffset);
    if (wide) {
      words.resize(frames);
      std::memcpy(words.data(), src, need);
    } else {
      bytes.assign(src, src + frames);
      if (h.conversion & 8) {
        int8_t sum = 0;
        for (int8_t& b : bytes) b = sum = int8_t(sum + b);
      }
    }
  }
  // Loop fields before the data: the guard of a looped sample is its loop
  // start frame. One loop check for every reader.
  const int mode = (h.flags & 0x10) ? ((h.flags & 0x40) ? LoopPingPong : LoopForward) : LoopNone;
  if (mode != LoopNone && TrackerLoopValid(h.loopBegin, h.loopEnd, int64_t(frames))) {
    smp->loopStart = int32_t(h.loopBegin);
    smp->loopEnd = int32_t(h.loopEnd);
    smp->loopMode = int16_t(mode);
  } else {
    smp->loopStart = smp->loopEnd = 0;
    smp->loopMode = LoopNone;
  }
  const int isSigned = (h.flags & 8) ? 1 : (h.conversion & 1);
  if (wide)
    smp->SetData16(words.data(), int32_t(frames), 48, int(h.c5Speed), 100, isSigned);
  else
    smp->SetData8(bytes.data(), int32_t(frames), 48, int(h.c5Speed), 100, isSigned);
}

void LoadSamples(CSong* song, const ItFile& it) {
  const int fileSamples = int(it.samples.size());
  // The instrument's global volume per slot; sample mode uses the full
  // 128 of the same scale, so sample volumes keep their balance.
  std::vector<int> slotVolume(ItSongSamples, 128);
  std::vector<SampleLoad> loads;
  for (int j = 0; j < fileSamples; ++j) loads.push_back({j, j});

  if (it.InstrumentMode()) {
    int nextFree = fileSamples;
    for (int i = 0; i < int(it.instruments.size()); ++i) {
      const ItInstrument& rec = it.instruments[i];
      CInstrument* ins = song->GetInstrument(i, 0, 0);
      if (!ins) continue;
      // Taken even when empty, so the next program gets its own slot.
      ins->inUse = 1;
      if (!rec.present) continue;
      CopyToField(ins->name, rec.name);
      ins->inUse = 1;
      ins->kind = InstrumentNormal;
      for (KeyMapEntry& e : ins->keys) e = KeyMapEntry{KeyKindEmpty, 0, 0};

      uint8_t volumeBlock[ItEnvelopeBytes], panBlock[ItEnvelopeBytes];
      std::memcpy(volumeBlock, rec.volume, ItEnvelopeBytes);
      std::memcpy(panBlock, rec.pan, ItEnvelopeBytes);
      if (volumeBlock[0])
        for (int n = 0; n < ItEnvelopeNodes; ++n) {
          uint8_t& v = volumeBlock[6 + 3 * n];
          v = uint8_t(std::min(v, uint8_t(64)) * 255 / 64);
        }
      // Pan node values are signed: left stays left.
      if (panBlock[0])
        for (int n = 0; n < ItEnvelopeNodes; ++n) {
          uint8_t& v = panBlock[6 + 3 * n];
          v = uint8_t(int8_t(Clamp(2 * int8_t(v), -128, 127)));
        }
      CEnvelope volume, pan;
      volume.LoadItEnvelope(volumeBlock, 0);
      pan.LoadItEnvelope(panBlock, 1);

      std::vector<int> slotOf(fileSamples, -1);
      for (int k = 0; k < 120; ++k) {
        const int note = rec.table[2 * k];
        const int s = rec.table[2 * k + 1];
        // A key naming no sample, or one the file lacks, plays nothing.
        if (s == 0 || s > fileSamples || !it.samples[s - 1].present) continue;
        const int t = s - 1;
        int slot = slotOf[t];
        if (slot < 0) {
          CSample* source = song->GetSample(t);
          if (!source) continue;
          slot = t;
          if (source->readerTag[0] != -1) {
            // Taken by another instrument: this one gets its own copy while
            // slots remain, else shares the sample.
            if (nextFree < ItSongSamples && song->GetSample(nextFree)) {
              slot = nextFree++;
              loads.push_back({t, slot});
            }
          }
          if (slot != t || source->readerTag[0] == -1) {
            TakeSlot(song->GetSample(slot), rec, i, volume, pan);
            slotVolume[slot] = rec.globalVolume;
          }
          slotOf[t] = slot;
        }
        ins->keys[k] = KeyMapEntry{KeyKindSample, note < 120 ? note : k, slot};
      }
    }
  } else {
    for (int i = 0; i < fileSamples; ++i)
      if (CInstrument* ins = song->GetInstrument(i, 0, 0)) ins->MapSample(i, -1, -1);
  }

  for (const SampleLoad& l : loads) {
    const ItSampleHeader& h = it.samples[l.source];
    CSample* smp = song->GetSample(l.slot);
    if (!h.present || !smp) continue;
    LoadSampleData(smp, it, h, slotVolume[l.slot]);
  }
}

// --- tracks ---

struct Conversion {
  const ItFile& it;
  CTrackerTracks& t;
  int order = 0;
  int jumpRow = -1;
  int loopOrder = -1;
  int nextOrder = -1;
  int nextSpeed = 6;
  int nextTempo = 125;
  int tempoSlide = 0;  // last T0x / T1x
};

// Tempos below 32 are no tempos: T0x slides down and T1x up by x per tick
// after the first; T00 repeats the last slide. The conversion takes the
// row's whole slide at once, from the next row on.
int TempoCommand(Conversion& c, int p) {
  if (p >= 0x20) return p;
  if (p & 15)
    c.tempoSlide = p;
  else
    p = c.tempoSlide;
  const int x = p & 15;
  if (x == 0) return c.nextTempo;
  const int ticks = c.t.speed > 1 ? c.t.speed - 1 : 0;
  return Clamp(c.nextTempo + (p < 0x10 ? -x : x) * ticks, 32, 255);
}

// Volume changes address the channel's last note. Before the channel has
// played a note there is none to change, and written at channel level the
// change would stay on the channel's own volume for every later note: it is
// dropped (its slide memory kept, its delta waited).
bool SelectLastNote(CTrackBuilder& b) {
  if (b.lastNote < 0) return false;
  b.SelectNote(-1);
  return true;
}

void SetVolumeOnLastNote(CTrackBuilder& b, int v) {
  if (SelectLastNote(b)) b.WriteVolume(v, 0);
}

void SlideVolumeOnLastNote(CTrackBuilder& b, int value, bool up, int delta) {
  if (SelectLastNote(b)) {
    if (up)
      b.WriteSlideVolumeUp(value, delta);
    else
      b.WriteSlideVolumeDown(value, delta);
    return;
  }
  if (value != CTrackBuilder::kRepeat) b.volumeSlideMemory = value;
  b.volumeSlideLast = up ? b.volumeSlideMemory : -b.volumeSlideMemory;
  b.AddWait(delta);
}

void RepeatVolumeSlideOnLastNote(CTrackBuilder& b, int delta) {
  if (SelectLastNote(b))
    b.WriteSlideVolume(CTrackBuilder::kRepeat, delta);
  else
    b.AddWait(delta);
}

void ConvertCell(Conversion& c, const ItCell& cell, int& rowDelay, bool& patternEnds) {
  CTrackerTracks& t = c.t;
  const int k = cell.channel;
  CTrackBuilder& b = t.Channel(k);
  const bool hasNote = cell.mask & 1, hasIns = cell.mask & 2, hasVol = cell.mask & 4, hasFx = cell.mask & 8;
  const int fx = hasFx ? cell.effect : 0, p = cell.param, x = p >> 4, y = p & 15;
  const int v = hasVol ? cell.volume : -1;
  const int speed = t.speed;

  if (hasNote && cell.note == ItKeyOffValue) b.WriteKeyOff(-1, 0);
  if (hasNote && cell.note == ItNoteCutValue) b.WriteNoteCut(-1, 0);
  if (hasIns && cell.instrument > 0) {
    const int i = cell.instrument - 1;
    b.WriteInstrument(i, 0);
    const bool known =
        c.it.InstrumentMode() && i < int(c.it.instruments.size()) && c.it.instruments[i].present;
    if (known) {
      const ItInstrument& rec = c.it.instruments[i];
      b.SetNewNoteAction(rec.newNoteAction);
      b.SetDuplicateCheckType(rec.duplicateCheckType);
      b.SetDuplicateCheckAction(rec.duplicateCheckAction);
    } else {
      b.SetNewNoteAction(0);
    }
  }
  // Past-note actions act on the notes before this cell's note.
  if (fx == ItSpecial && x == ItPastNoteAction) {
    if (y == 0) b.WriteNoteCut(-1, 0);
    if (y == 1 || y == 2) b.WriteKeyOff(-1, 0);
  }
  // SDx: the note and what follows it start x ticks into the row.
  if (fx == ItSpecial && x == ItNoteDelay && y > 0 && y <= speed) t.NoteDelay(k, y);

  if (hasNote && cell.note < ItNotes) {
    const int note = cell.note;
    b.WritePitch(0, 0);
    if (fx == ItTonePortamento || fx == ItPortamentoVolumeSlide || Column(v, ItColumnTonePortamento) >= 0)
      b.WriteTonePortamento(note, 0, -1, 0);
    else
      b.WriteNewNote(note, 0);
  }

  const int repeat = CTrackBuilder::kRepeat;
  if (const int n = Column(v, ItColumnVolume, 65); n >= 0) {
    SetVolumeOnLastNote(b, 4 * n);
  } else if (const int n = Column(v, ItColumnFineUp); n >= 0) {
    SlideVolumeOnLastNote(b, n == 0 ? repeat : 4 * n, true, 0);
  } else if (const int n = Column(v, ItColumnFineDown); n >= 0) {
    SlideVolumeOnLastNote(b, n == 0 ? repeat : 4 * n, false, 0);
  } else if (const int n = Column(v, ItColumnSlideUp); n >= 0) {
    SlideVolumeOnLastNote(b, n == 0 ? repeat : 4 * speed * n, true, 0);
  } else if (const int n = Column(v, ItColumnSlideDown); n >= 0) {
    SlideVolumeOnLastNote(b, n == 0 ? repeat : 4 * speed * n, false, 0);
  } else if (const int n = Column(v, ItColumnPortamentoDown); n >= 0) {
    b.WriteSlidePitch(-n * speed, 0);
  } else if (const int n = Column(v, ItColumnPortamentoUp); n >= 0) {
    b.WriteSlidePitch(n * speed, 0);
  } else if (const int n = Column(v, ItColumnPan, 65); n >= 0) {
    b.SelectNote(-1);
    b.WritePan(4 * (n - 32), 0);
  }

  switch (fx) {
    case ItSetSpeed:
      if (p) c.nextSpeed = p;
      break;
    case ItPositionJump:
      patternEnds = true;
      if (p <= c.order) {
        if (c.loopOrder < 0) c.loopOrder = p;
      } else {
        c.nextOrder = p;
      }
      break;
    case ItPatternBreak:
      c.jumpRow = p;
      patternEnds = true;
      break;
    case ItVolumeSlide:
    case ItVibratoVolumeSlide:
    case ItPortamentoVolumeSlide: {
      int n = 0;
      if (p == 0) {
        n = t.RowSlideCount(k);
        for (; n > 0; --n) RepeatVolumeSlideOnLastNote(b, 1);
      } else if (y == 0) {
        for (n = t.RowSlideCount(k); n > 0; --n) SlideVolumeOnLastNote(b, 4 * x, true, 1);
      } else if (x == 0) {
        for (n = t.RowSlideCount(k); n > 0; --n) SlideVolumeOnLastNote(b, 4 * y, false, 1);
      } else if (y == 15) {
        SlideVolumeOnLastNote(b, 4 * x, true, 0);
      } else if (x == 15) {
        SlideVolumeOnLastNote(b, 4 * y, false, 0);
      }
      break;
    }
    case ItPortamentoDown:
    case ItPortamentoUp:
      if (p) {
        const int sign = fx == ItPortamentoDown ? -1 : 1;
        b.WriteSlidePitch(sign * (p < 0xE0 ? p : p < 0xF0 ? 4 * y : 16 * y), 0);
      }
      break;
    case ItChannelVolume:
      b.WriteVolume(4 * p, 0);
      break;
    case ItChannelVolumeSlide:
      if (p == 0)
        b.WriteSlideVolume(CTrackBuilder::kRepeat, 0);
      else if (y == 0)
        b.WriteSlideVolume(x * speed, 0);
      else if (x == 0)
        b.WriteSlideVolume(-y * speed, 0);
      break;
    case ItSampleOffset:
      if (p) b.WriteSampleOffset(256 * p, 0);
      break;
    case ItPanSlide:
      if (p == 0) {
        b.SelectNote(-1);
        b.WriteSlidePan(CTrackBuilder::kRepeat, 0);
      } else if (y == 0) {
        b.SelectNote(-1);
        b.WriteSlidePanDown(4 * x * speed, 0);
      } else if (x == 0) {
        b.SelectNote(-1);
        b.WriteSlidePanUp(4 * y * speed, 0);
      } else if (y == 15) {
        b.SelectNote(-1);
        b.WriteSlidePanDown(4 * x, 0);
      } else if (x == 15) {
        b.SelectNote(-1);
        b.WriteSlidePanUp(4 * y, 0);
      }
      break;
    case ItSpecial:
      if (x == ItSetPanPosition) {
        b.SelectNote(-1);
        b.WritePan(17 * y - 128, 0);
      } else if (x == ItNoteCut) {
        if (y < speed) t.NoteCut(k, y);
      } else if (x == ItPatternDelay) {
        if (rowDelay == 0) rowDelay = y;
      }
      break;
    case ItSetTempo:
      c.nextTempo = TempoCommand(c, p);
      break;
    case ItGlobalVolume:
      t.Conductor().WriteVolume(2 * p, 0);
      break;
    case ItGlobalVolumeSlide:
      if (p == 0) break;
      if (y == 0)
        t.Conductor().WriteSlideVolume(x * speed, 0);
      else if (x == 0)
        t.Conductor().WriteSlideVolume(-y * speed, 0);
      else if (y == 15)
        t.Conductor().WriteSlideVolume(x, 0);
      else if (x == 15)
        t.Conductor().WriteSlideVolume(-y, 0);
      break;
    case ItSetPan:
      b.SelectNote(-1);
      b.WritePan(p - 128, 0);
      break;
  }
}

void ConvertPattern(Conversion& c, const ItPattern& pat) {
  CTrackerTracks& t = c.t;
  const int n = t.Channels();
  const int first = c.jumpRow < 0 ? 0 : c.jumpRow;
  c.jumpRow = -1;
  for (int row = first; row < pat.rows; ++row) {
    t.BeginRow();
    int rowDelay = 0;
    bool patternEnds = false;
    for (uint32_t i = pat.rowStart[row]; i < pat.rowStart[row + 1]; ++i) {
      const ItCell& cell = pat.cells[i];
      if (cell.channel < n) ConvertCell(c, cell, rowDelay, patternEnds);
    }
    // A row delay lengthens the row by whole rows on every track.
    const int speed = t.speed;
    if (rowDelay > 0) t.speed = speed * (1 + rowDelay);
    t.EndRow();
    t.speed = speed;
    // Speed and tempo commands act from the next row on.
    t.SetSpeed(c.nextSpeed);
    t.tempo = c.nextTempo;
    t.WriteTempoChange(false);
    if (patternEnds) break;
  }
}

int BuildTracks(CSong* song, const ItFile& it) {
  // Every load has builders of its own, so two songs can be read at once.
  CTrackerTracks t(ItBuilderSet);
  const int n = it.channels;
  const int tempo = it.tempo < 32 ? 125 : it.tempo;
  if (!t.Begin(n, it.speed, tempo)) return 1;
  t.Conductor().WriteTempo(tempo);
  t.Conductor().WriteTempoBase(kItTempoBase);
  t.Conductor().WriteEnvelopeTempo(tempo);
  t.Conductor().WriteEnvelopeBase(kItTempoBase);

  Conversion c{it, t};
  c.nextSpeed = t.speed;
  c.nextTempo = tempo;
  ItPattern pat;
  const int orders = int(it.orders.size());
  const int patterns = int(it.patternOffsets.size());
  for (int j = 0; j < orders;) {
    t.MarkOrder(j);
    const int o = it.orders[j];
    if (o == 255) break;
    c.order = j;
    c.nextOrder = -1;
    if (o < patterns) {
      if (!ParseItPattern(it, o, pat)) return 1;
      if (c.jumpRow >= pat.rows)
        c.jumpRow = -1;
      else
        ConvertPattern(c, pat);
    }
    if (c.loopOrder >= 0 && c.loopOrder <= j) break;
    j = c.nextOrder > j ? c.nextOrder : j + 1;
  }
  t.SpliceLoopStart(c.loopOrder >= 0 ? c.loopOrder : 0);
  song->Conductor().Setup(0, 4);
  for (int k = 0; k < n; ++k)
    if (CChannel* ch = song->GetChannel(k)) ch->Setup(1, 4);
  t.Finish(song);
  return 0;
}

int LoadIt(CSong* song, const ItFile& it, int flags) {
  const int n = it.channels;
  if (n < 1) return 1;
  if (flags & LoadFlagCreateSong) song->Create(ItSongSamples, ItSongInstruments, 64, n, n + 1, 0);
  CopyToField(song->title, it.title);
  if (flags & LoadFlagSamples) LoadSamples(song, it);
  if (flags & LoadFlagTracks) {
    if (song->trackCount < n + 1 || song->channelCount < n) return 1;
    return BuildTracks(song, it);
  }
  return 0;
}

}  // namespace

size_t ItCompressedFrameLimit(size_t available) {
  const size_t limit = available * 8 + 0x8000;
  return limit < 0x3FFFFFFF ? limit : 0x3FFFFFFF;
}

int32_t ReadItMemory(CSong* song, const uint8_t* bytes, size_t size, int32_t flags) {
  if (!song || !bytes) return 1;
  ItFile it;
  if (ParseIt(ByteView{bytes, size}, it)) return 1;
  return LoadIt(song, it, flags);
}

int32_t ReadItFile(CSong* song, const char* path, int32_t flags) {
  std::vector<uint8_t> bytes;
  if (!song || !ReadWholeFile(path, bytes)) return 1;
  return ReadItMemory(song, bytes.data(), bytes.size(), flags);
}

constexpr LoaderProc ItLoaderProc = BuiltinReaderProc<ItBuiltinReader>;
constinit const BuiltinReader ItBuiltinReader = MakeBuiltinReader(
    "loadit", FormatIt, ProbeItHeader, ReadItFile, "Halvoran IT Loader", "IT Loader", "it", ItLoaderProc);
