/*
 * Turns a parsed XmFile into a song. LoadXm creates the song when the flags ask for it, then
 * BuildTracks walks the order list row by row and feeds each cell through ConvertCell into the
 * track builders, and LoadSamples maps instruments to song samples and decodes their data. A
 * ChannelMemory per channel carries the last note, the instrument and the effect amounts across
 * rows, because a zero parameter reuses the previous one. Within one call the tracks are built
 * before the samples.
 */
#include "loading/xm/XmReader.h"

#include <algorithm>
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
#include "loading/xm/XmEffects.h"
#include "loading/xm/XmFile.h"

namespace {

constexpr int kXmTempoBase = 2500;

struct ChannelMemory {
  int lastNote = 0;
  // -1 until the channel meets a valid instrument byte.
  int instrument = -1;  // of the channel's last instrument byte
  int pitchSlide = 0;   // effects 1 and 2
  // One amount is shared by all of these effects, so a zero parameter on any of them repeats
  // whichever set it last.
  int slide = 0;        // 5, 6, A, H, the volume column and P
};

void BuildEnvelope(const XmEnvelopeHeader& h, bool pan, CEnvelope& env) {
  // This runs on every path, so an envelope that is off leaves env as Allocate(-1, -1) makes it
  // rather than holding the points of the instrument before.
  env.Allocate(-1, -1);
  if (!(h.type & 1) || h.count == 0) return;
  const bool sustain = h.type & 2;
  // A loop whose start equals its end is dropped.
  const bool loop = (h.type & 4) && h.loopStart != h.loopEnd;
  env.Allocate(h.count, int(sustain) + int(loop));
  // Volume y is scaled by 4 (64 gives 256); pan y 32 gives 0, and 0 gives -128.
  for (int i = 0; i < h.count; ++i) env.AddPoint(h.x[i], pan ? 4 * h.y[i] - 128 : 4 * h.y[i]);
  // A sustain is a segment of zero length at the sustain point's x.
  if (sustain) env.AddSegment(EnvSegSustain, h.x[h.sustain], h.x[h.sustain]);
  // An XM envelope loop runs forward from its end back to its start.
  if (loop) env.AddSegment(EnvSegLoop, h.x[h.loopStart], h.x[h.loopEnd]);
}

struct PendingData {
  int sample;
  const XmSampleHeader* header;
};

void LoadSamples(CSong* song, const XmFile& xm) {
  // f is the first song sample of the current instrument: each instrument's samples occupy
  // consecutive song samples.
  int f = 0;
  std::vector<PendingData> pending;
  CEnvelope volume, pan;
  for (int j = 0; j < int(xm.instruments.size()); ++j) {
    const XmInstrument& ins = xm.instruments[j];
    const int s = ins.sampleCount;
    int c = 0;
    if (s > 0)
      for (uint8_t m : ins.map) c = std::max(c, m + 1);
    const int used = std::max(c, 1);
    CInstrument* instrument = song->GetInstrument(j, 0, 0);
    if (instrument) {
      // An instrument without samples stays silent.
      if (s > 0 && f < song->sampleCount) instrument->MapSample(f, -1, -1);
      if (s > 0 && c > 1) {
        // Keys 12..107 match map entries 0..95, as XM note 1 becomes key 12 in ConvertCell.
        for (int key = 12; key < 108; ++key) {
          const int m = ins.map[key - 12];
          if (m < s && f + m < song->sampleCount) {
            instrument->MapSample(f + m, key, key);
          } else {
            // A map entry naming a sample the instrument lacks plays nothing.
            instrument->keys[key] = KeyMapEntry{KeyKindEmpty, 0, 0};
          }
        }
      }
      CopyToField(instrument->name, ins.name);
      // Taken even without samples, so the next program gets its own slot.
      instrument->inUse = 1;
    }
    if (s > 0) {
      BuildEnvelope(ins.volume, false, volume);
      BuildEnvelope(ins.pan, true, pan);
    }
    for (int i = 0; i < s; ++i) {
      if (f + i >= XmSongSamples) break;
      CSample* smp = song->GetSample(f + i);
      // A sample past the highest one the map names gets no header and no data.
      if (!smp || i >= used) continue;
      const XmSampleHeader& h = ins.samples[i];
      CopyToField(smp->name, h.name);
      // Volume 0..64 is scaled by 4 and 63 or more gives 255; for example, 32 gives 128.
      smp->channelVolume = int16_t(h.volume >= 63 ? 255 : 4 * h.volume);
      smp->defaultPan = h.pan == 128 ? SampleNoPan : int16_t(h.pan - 128);
      // For example, a relative note of +12 gives a base note of 36.
      smp->baseNote = int16_t(48 - h.relativeNote);
      // finetune/128 of a semitone up, in the pitch rules' 1/8192-semitone units of
      // the base note.
      smp->fineTune = -64 * h.fineTune;
      // XM takes fadeout/32768 of the full level (0x10000) off a note each tick.
      smp->releaseRate = 2 * ins.fadeout;
      smp->VolumeEnvelope().CopyFrom(volume);
      smp->PanEnvelope().CopyFrom(pan);
      // The header pointer points into xm, which is not changed during the load, so it stays valid
      // for the second pass.
      pending.push_back({f + i, &h});
    }
    f += s;
  }

  std::vector<int16_t> words;
  std::vector<uint8_t> bytes;
  for (const PendingData& p : pending) {
    const XmSampleHeader& h = *p.header;
    CSample* smp = song->GetSample(p.sample);
    if (!smp || h.dataBytes == 0) continue;
    const ByteView d = xm.file.Sub(h.dataOffset, h.dataBytes);
    const bool wide = h.type & 0x10;
    const int kind = h.type & 3;
    // These are 64-bit, so adding two 32-bit fields cannot overflow.
    int64_t start = h.loopStart, end = int64_t(h.loopStart) + h.loopLength;
    const size_t frames = wide ? d.size / 2 : d.size;
    if (wide) {
      // 16-bit lengths and loop points are stored in bytes; halving turns them into frames.
      start /= 2;
      end /= 2;
    }
    // Loop fields before the data: the guard of a looped sample is its loop
    // start frame. One loop check for every reader.
    const int mode = kind == 1 ? LoopForward : kind == 2 ? LoopPingPong : LoopNone;
    if (mode != LoopNone && TrackerLoopValid(start, end, int64_t(frames))) {
      smp->loopStart = int32_t(start);
      smp->loopEnd = int32_t(end);
      smp->loopMode = int16_t(mode);
    } else {
      smp->loopStart = smp->loopEnd = 0;
      smp->loopMode = LoopNone;
    }
    smp->pitchMode = xm.linear ? PitchLinear : PitchFinePeriod;
    if (wide) {
      words.resize(frames);
      int16_t sum = 0;
      // Each stored value is the difference from the one before, summed with 16-bit wraparound.
      for (size_t i = 0; i < frames; ++i) {
        sum = int16_t(sum + int16_t(d.U16(2 * i)));
        words[i] = sum;
      }
      smp->SetData16(words.data(), int32_t(frames), smp->baseNote, 8363, 100, 1);
    } else {
      bytes.resize(frames);
      uint8_t sum = 0;
      // For example, stored bytes 10 and 250 decode to 10 and 4, since 250 wraps as -6.
      for (size_t i = 0; i < frames; ++i) {
        sum = uint8_t(sum + d.data[i]);
        bytes[i] = sum;
      }
      smp->SetData8(bytes.data(), int32_t(frames), smp->baseNote, 8363, 100, 1);
    }
  }
}

void PitchSlide(CTrackBuilder& b, int note, int value) {
  b.SelectNote(note);
  b.PutByte(EventCode::SlidePitchB);
  // Only the low byte is written, so a downward slide of -3 becomes 0xFD.
  b.PutByte(value & 0xFF);
  b.PutDelta(0);
}

void RowVolumeSlide(CTrackerTracks& t, int k, int amount) {
  // The slide is written once for each count that RowSlideCount gives for index k.
  for (int n = t.RowSlideCount(k); n > 0; --n) t.Builder(k).WriteSlideVolume(amount, 1);
}

// Whether an instrument's notes have a volume envelope (it has one only
// with samples).
bool HasVolumeEnvelope(const XmInstrument& ins) {
  return ins.sampleCount > 0 && (ins.volume.type & 1) && ins.volume.count > 0;
}

// The steps run in this order: the instrument, then the effects that shape the note (tone
// portamento, offset, set volume, key off, pattern break), then the note and any key off, then the
// volume column, and last the slide effects. jumpRow is read by BuildTracks after the row.
void ConvertCell(CTrackerTracks& t, int k, const XmCell& c, ChannelMemory& m,
                 const std::vector<XmInstrument>& instruments, int& jumpRow) {
  CTrackBuilder& b = t.Channel(k);
  const bool hasFx = c.effect != 0 || c.param != 0;
  const int fx = c.effect, p = c.param, x = p >> 4, y = p & 15;
  // An instrument byte past the instrument list is ignored.
  if (c.instrument > 0 && c.instrument <= int(instruments.size())) {
    b.WriteInstrument(c.instrument - 1, 0);
    m.instrument = c.instrument - 1;
  }

  bool slide = false, keyOff = false;
  int offset = 0, volume = -1;
  if (hasFx) {
    switch (fx) {
      case XmTonePortamento:
        slide = true;
        break;
      case XmSetPan:
        b.WritePan(p - 128, 0);
        break;
      case XmSampleOffset:
        // The offset counts 256 frames per step, so 0x10 gives 4096; it is capped to 0xFFFF when
        // written.
        offset = 256 * p;
        break;
      case XmSetVolume:
        volume = 4 * p;
        break;
      case XmPatternBreak:
        // The parameter is read as two decimal digits, so 0x12 means row 12.
        jumpRow = 10 * x + y;
        break;
      case XmExtended:
        // The tick is clamped below the speed; at speed 6, a y of 9 gives tick 5.
        if (x == XmNoteCut) t.NoteCut(k, y < t.speed ? y : t.speed - 1);
        if (x == XmNoteDelay) t.NoteDelay(k, y < t.speed ? y : t.speed - 1);
        break;
      case XmKeyOff:
        keyOff = true;
        break;
    }
  }
  const int vc = c.volume;
  // A volume column of 0xF_ also turns the note into a tone portamento.
  if (vc >> 4 == XmColumnTonePortamento) slide = true;

  if (c.note >= XmFirstNote && c.note <= XmLastNote) {
    // XM note 1 becomes key 12.
    const int note = c.note + 11;
    if (slide)
      b.WriteSlideNote(note, 0, m.lastNote, 0);
    else
      b.WriteNote(note, 0);
    m.lastNote = note;
    if (offset > 0) {
      b.SelectNote(note);
      b.PutByte(EventCode::SampleOffset);
      b.PutWord(std::min(offset, 0xFFFF));
      b.PutDelta(0);
    }
  } else if (c.note >= XmNoteKeyOff) {
    keyOff = true;
  }
  // lastNote starts at 0, so a key off before any note falls on note 0.
  if (keyOff && m.lastNote >= 0 && m.lastNote <= 127) {
    b.WriteKeyOff(m.lastNote, 0);
    // Without a volume envelope the format silences the note at its key
    // off: the channel's volume is 0 until a volume or an instrument sets it.
    if (m.instrument >= 0 && !HasVolumeEnvelope(instruments[size_t(m.instrument)])) b.WriteVolume(0, 0);
  }

  // 0x10..0x50 gives 0..256, and the next line caps 256 to 255.
  if (vc >= 0x10 && vc <= 0x50) volume = 4 * (vc - 0x10);
  if (volume >= 0) b.WriteVolume(std::min(volume, 255), 0);
  const int vy = vc & 15;
  switch (vc >> 4) {
    case XmColumnSlideDown:
      // A zero value keeps the shared slide amount from before.
      if (vy) m.slide = -4 * vy;
      RowVolumeSlide(t, k, m.slide);
      break;
    case XmColumnSlideUp:
      if (vy) m.slide = 4 * vy;
      RowVolumeSlide(t, k, m.slide);
      break;
    case XmColumnFineDown:
      if (vy) m.slide = -4 * vy;
      // Fine slides are written once, with 0 as the second argument, instead of once per count
      // from RowSlideCount.
      b.WriteSlideVolume(m.slide, 0);
      break;
    case XmColumnFineUp:
      if (vy) m.slide = 4 * vy;
      b.WriteSlideVolume(m.slide, 0);
      break;
    case XmColumnSetPan:
      // 0 gives -128 and 15 gives 127.
      b.WritePan(17 * vy - 128, 0);
      break;
    case XmColumnPanLeft:
      b.WriteSlidePan(-vy, 0);
      break;
    case XmColumnPanRight:
      b.WriteSlidePan(vy, 0);
      break;
  }

  if (!hasFx) return;
  switch (fx) {
    case XmPortamentoUp:
      if (p) m.pitchSlide = p;
      PitchSlide(b, m.lastNote, m.pitchSlide);
      break;
    case XmPortamentoDown:
      if (p) m.pitchSlide = -p;
      PitchSlide(b, m.lastNote, m.pitchSlide);
      break;
    case XmTonePortamentoVolumeSlide:
    case XmVibratoVolumeSlide:
    case XmVolumeSlide:
      // The upper nibble wins: 0x34 slides up by 12.
      if (x)
        m.slide = 4 * x;
      else if (y)
        m.slide = -4 * y;
      RowVolumeSlide(t, k, m.slide);
      break;
    case XmGlobalVolume:
      t.Conductor().WriteVolume(std::min(4 * p, 255), 0);
      break;
    case XmGlobalVolumeSlide:
      if (x)
        m.slide = 4 * x;
      else if (y)
        m.slide = -4 * y;
      // The index one past the last channel is passed, and the channel's shared slide memory is
      // used.
      RowVolumeSlide(t, t.Channels(), m.slide);
      break;
    case XmPanSlide:
      // Pan slide amounts are not scaled.
      if (x)
        m.slide = x;
      else if (y)
        m.slide = -y;
      for (int n = t.RowSlideCount(k); n > 0; --n) b.WriteSlidePan(m.slide, 1);
      break;
  }
}

int BuildTracks(CSong* song, const XmFile& xm) {
  // Every load has builders of its own, so two songs can be read at once.
  CTrackerTracks t(TrackerBuilderSet);
  const int n = xm.channels;
  // A tempo below 32 falls back to 125.
  const int tempo = xm.tempo < 32 ? 125 : xm.tempo;
  if (!t.Begin(n, xm.speed, tempo)) return 1;
  t.Conductor().WriteTempo(tempo);
  t.Conductor().WriteEnvelopeTempo(tempo);
  t.Conductor().WriteTempoBase(kXmTempoBase);
  t.Conductor().WriteEnvelopeBase(kXmTempoBase);

  std::vector<ChannelMemory> memory(n);
  std::vector<XmCell> cells;
  int jumpRow = -1;
  for (int j = 0; j < xm.songLength; ++j) {
    // The restart order marks the loop start on all tracks.
    if (j == xm.restart) t.WriteLoopStartAll();
    const XmPatternSlot& slot = xm.patterns[xm.orders[j]];
    // A slot with rows outside 1..256 fails the whole load.
    if (slot.rows < 1 || slot.rows > 256) return 1;
    DecodeXmPattern(xm, slot, cells);
    // A pattern break starts the next order at its row; a row past the end plays no rows of that
    // pattern.
    const int first = jumpRow < 0 ? 0 : jumpRow;
    jumpRow = -1;
    for (int row = first; row < slot.rows; ++row) {
      const XmCell* line = &cells[size_t(row) * n];
      t.BeginRow();
      for (int k = 0; k < n; ++k) {
        const XmCell& c = line[k];
        // Speed and tempo are taken from the whole row before any cell is converted, so the tempo
        // change comes first and the note cut and delay clamps use the new speed. Both the effect
        // and the parameter fields must be present.
        if ((c.fields & 0x18) != 0x18 || c.effect != XmSetSpeed || c.param == 0) continue;
        if (c.param <= 32)
          t.SetSpeed(c.param);
        else
          t.tempo = c.param;
      }
      t.WriteTempoChange(false);
      for (int k = 0; k < n; ++k) ConvertCell(t, k, line[k], memory[k], xm.instruments, jumpRow);
      t.EndRow();
      // A break in this row ends the pattern after it.
      if (jumpRow >= 0) break;
    }
  }

  CopyToField(song->title, xm.title);
  song->Conductor().Setup(0, 4);
  for (int k = 0; k < n; ++k)
    if (CChannel* ch = song->GetChannel(k)) ch->Setup(1, 4);
  t.Finish(song);
  return 0;
}

int LoadXm(CSong* song, const XmFile& xm, int flags) {
  const int n = xm.channels;
  if (flags & LoadFlagCreateSong)
    song->Create(XmSongSamples, std::max(xm.instrumentCount, 1), n, n, n + 1, 0);
  if (flags & LoadFlagTracks) {
    // A song made earlier must have at least those tracks and channels, or the load fails.
    if (song->trackCount < n + 1 || song->channelCount < n) return 1;
    if (BuildTracks(song, xm)) return 1;
  }
  if (flags & LoadFlagSamples) LoadSamples(song, xm);
  return 0;
}

}  // namespace

int32_t ReadXmMemory(CSong* song, const uint8_t* bytes, size_t size, int32_t flags) {
  // A null song or null bytes fail with 1.
  if (!song || !bytes) return 1;
  XmFile xm;
  if (ParseXm(ByteView{bytes, size}, xm)) return 1;
  return LoadXm(song, xm, flags);
}

int32_t ReadXmFile(CSong* song, const char* path, int32_t flags) {
  std::vector<uint8_t> bytes;
  if (!song || !ReadWholeFile(path, bytes)) return 1;
  return ReadXmMemory(song, bytes.data(), bytes.size(), flags);
}

constexpr LoaderProc XmLoaderProc = BuiltinReaderProc<XmBuiltinReader>;
constinit const BuiltinReader XmBuiltinReader = MakeBuiltinReader(
    "loadxm", FormatXm, ProbeXmHeader, ReadXmFile, "Halvoran XM Loader", "XM Loader", "xm", XmLoaderProc);
