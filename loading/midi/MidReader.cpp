#include "loading/midi/MidReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "EventStream.h"
#include "LoaderInfo.h"
#include "base/FileBytes.h"
#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "engine/song/SongLoadReport.h"
#include "engine/song/Track.h"
#include "engine/song/TrackBuilder.h"
#include "loading/BuiltinReader.h"
#include "loading/midi/TimidityConfig.h"

namespace {

constexpr int ChannelTracks = 16;
constexpr int Conductor = 16;  // builder of track 0
constexpr int BuilderCount = 17;
constexpr int DrumProgram = 128;
// Songs end at this tick: the builders count ticks in 32 bits.
constexpr int64_t MaxTicks = int64_t(1) << 30;
// The song's tick is a whole number of output frames, so a short tick
// drifts: MIDI ticks are grouped into song ticks of at least this many
// frames at the file's fastest tempo (the drift stays below half a percent;
// events move by a few milliseconds at most).
constexpr double MinFramesPerSongTick = 200.0;

struct Track {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  int running = 0;   // running status, 0 before the first status byte
  int64_t next = 0;  // absolute tick of the next event
  bool active = true;
  int number = 0;  // the chunk's place in the file, from 1

  size_t Left() const { return pos < size ? size - pos : 0; }
  // A variable-length number (four bytes at most, the fourth taken whole);
  // false when the track's data ends inside it.
  bool VarLen(uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos >= size) return false;
      const uint8_t b = data[pos++];
      if (i == 3) return v = (v << 7) + b, true;
      v = v << 7 | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return true;
  }
  // Skips n bytes; false when fewer are left.
  bool Skip(uint32_t n) {
    if (n > Left()) return false;
    pos += n;
    return true;
  }
};

class MidConverter {
 public:
  // keysUsed: Programs x 128 flags that the writing pass fills with the
  // keys each program plays (null: not kept).
  MidConverter(int32_t* programsUsed, uint8_t* keysUsed, bool smpte, bool scan)
      : programsUsed_(programsUsed), keysUsed_(keysUsed), smpte_(smpte), scan_(scan) {
    for (auto& b : builders_) b = std::make_unique<CTrackBuilder>();
    program_.fill(0);
    program_[MidDrumChannel] = DrumProgram;
  }

  CTrackBuilder& Builder(int k) { return *builders_[size_t(k)]; }

  // What the writing pass found: the tracks it could not read, in file
  // order, and the notes it wrote.
  std::vector<int> unreadTracks;
  int64_t notes = 0;

  // MIDI ticks per song tick, and the fastest tempo a scan found.
  int group = 1;
  int32_t fastestTempo = MidDefaultTempo;

  // Tempo base of the song for a MIDI tempo (microseconds per quarter):
  // the milliseconds of `group` quarter notes, at least 1.
  int32_t TempoBase(int64_t microseconds) const {
    return int32_t(std::clamp<int64_t>(microseconds * group / 1000, 1, INT32_MAX));
  }

  void Begin(int tempo, int64_t tempoMicroseconds) {
    for (int k = 0; k < BuilderCount; ++k) {
      Builder(k).Reset();
      Builder(k).SetProgramsUsed(programsUsed_);
      Builder(k).WriteInstrumentUsed(0, 0);
    }
    CTrackBuilder& c = Builder(Conductor);
    c.WriteTempo(tempo);
    c.WriteEnvelopeBase(1000);
    c.WriteEnvelopeTempo(16);
    // Until the first Set Tempo the song runs at MIDI's default tempo.
    c.WriteMidiTempo(TempoBase(tempoMicroseconds));
    Builder(MidDrumChannel).WriteInstrumentUsed(DrumProgram, 0);
  }

  // Writes every event of the track that is due at tick now.
  void Step(Track& t, int64_t now) {
    while (t.active && t.next <= now) {
      if (!Event(t)) {
        t.active = false;
        return;
      }
      uint32_t delta = 0;
      if (!t.VarLen(delta)) {
        t.active = false;
        return;
      }
      t.next += delta;
      if (t.next >= MaxTicks) t.active = false;
    }
  }

  // Hands every builder that holds bytes to its track.
  void Finish(CSong* song) {
    for (int k = 0; k < BuilderCount; ++k) {
      CTrackBuilder& b = Builder(k);
      if (b.length == 0 && b.pendingWait <= 0) continue;
      b.PutCommand(EventCode::TrackEnd);
      b.Flush();
      b.PutByte(EventCode::TrackEnd);
      CTrack* track = song->GetTrack(k == Conductor ? 0 : k + 1);
      CChannel* channel = k == Conductor ? &song->Conductor() : song->GetChannel(k);
      if (!track) continue;
      const int32_t bytes = b.length;
      track->Finish(b.TakeBuffer(), bytes, b.totalTicks);
      if (channel) channel->stream = track->data;
    }
  }

 private:
  // One event at the track's position; false when the track ends.
  bool Event(Track& t) {
    if (t.pos >= t.size) return false;
    int status = t.data[t.pos];
    if (status & 0x80) {
      ++t.pos;
      t.running = status;
    } else {
      status = t.running;
      // A data byte before any status byte: the track is not readable.
      if (status == 0) {
        if (!scan_) unreadTracks.push_back(t.number);
        return false;
      }
    }
    if (status < 0xF0) return scan_ ? t.Skip((status & 0xE0) == 0xC0 ? 1 : 2) : ChannelEvent(t, status);
    switch (status) {
      case 0xF0:
      case 0xF7: {
        uint32_t n = 0;
        return t.VarLen(n) && t.Skip(n);
      }
      case 0xF1:
      case 0xF3:
        return t.Skip(1);
      case 0xF2:
        return t.Skip(2);
      case 0xFF:
        return Meta(t);
      default:
        return true;
    }
  }

  bool ChannelEvent(Track& t, int status) {
    const int kind = status & 0xF0, channel = status & 0x0F;
    const uint32_t count = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    if (t.Left() < count) return false;
    const int d1 = t.data[t.pos], d2 = count == 2 ? t.data[t.pos + 1] : 0;
    t.pos += count;
    // Bytes of 0x80 and above are no data: the event is dropped.
    if ((d1 | d2) & 0x80) return true;
    CTrackBuilder& b = Builder(channel);
    const bool drums = channel == MidDrumChannel;
    switch (kind) {
      case 0x80:
        NoteOff(b, channel, d1);
        break;
      case 0x90:  // velocity 0 is a note off
        if (d2 != 0)
          NoteOn(b, channel, d1, d2);
        else
          NoteOff(b, channel, d1);
        break;
      case 0xB0:
        if (d1 == 7)
          b.WriteVolumeByte(2 * d2, 0);
        else if (d1 == 11)
          b.WriteExpression(2 * d2, 0);
        else if (d1 == 65)
          b.SetPortamento(d2);
        else if (d1 == 84)
          b.SetPortamentoNote(d2);
        break;
      case 0xC0:
        b.WriteInstrumentUsed(drums ? DrumProgram : d1, 0);
        ProgramChosen(channel, drums ? DrumProgram : d1);
        break;
      default:
        break;  // key pressure, channel pressure, pitch bend
    }
    return true;
  }

  // A note under portamento control slides the voice of the key that the
  // control names when that key sounds (from its note on to its note off);
  // otherwise the note starts as any other, as the control's next note
  // must sound.
  void NoteOn(CTrackBuilder& b, int channel, int key, int velocity) {
    std::array<uint8_t, 128>& sounding = sounding_[size_t(channel)];
    const int from = b.portamentoNote;
    if (from >= 0 && sounding[size_t(from)])
      sounding[size_t(from)] = 0;  // its voice plays key from now on
    else if (from >= 0)
      b.SetPortamentoNote(-1);
    b.WriteKeyOn(key, velocity, 0);
    ++notes;
    sounding[size_t(key)] = 1;
    KeyPlayed(channel, key);
  }
  // A drum note plays once: its note off is not written.
  void NoteOff(CTrackBuilder& b, int channel, int key) {
    if (channel != MidDrumChannel) b.WriteNoteKeyOff(key, 0);
    sounding_[size_t(channel)][size_t(key)] = 0;
  }

  // A voice takes its sample from the key map of the channel's program
  // when its note starts; a voice that a later program change takes over
  // looks its note up in the new program, so that program gets every key
  // the channel has played as well.
  void KeyPlayed(int channel, int key) {
    if (!keysUsed_) return;
    keysUsed_[size_t(program_[size_t(channel)]) * 128 + size_t(key)] = 1;
    channelKeys_[size_t(channel)][size_t(key)] = 1;
  }
  void ProgramChosen(int channel, int program) {
    program_[size_t(channel)] = program;
    if (!keysUsed_) return;
    uint8_t* keys = keysUsed_ + size_t(program) * 128;
    for (int key = 0; key < 128; ++key) keys[key] |= channelKeys_[size_t(channel)][size_t(key)];
  }

  bool Meta(Track& t) {
    if (t.Left() < 1) return false;
    const int type = t.data[t.pos++];
    uint32_t n = 0;
    if (!t.VarLen(n) || n > t.Left()) return false;
    const uint8_t* p = t.data + t.pos;
    t.pos += n;
    if (type == 0x2F) return false;  // End of Track
    if (type == 0x51 && n == 3 && !smpte_) {
      const int32_t microseconds = std::max(int32_t(ReadBe24(p)), 1);
      if (scan_)
        fastestTempo = std::min(fastestTempo, microseconds);
      else
        Builder(Conductor).WriteMidiTempo(TempoBase(microseconds));
    }
    return true;
  }

  std::array<std::unique_ptr<CTrackBuilder>, BuilderCount> builders_;
  int32_t* programsUsed_;
  uint8_t* keysUsed_;
  std::array<int, ChannelTracks> program_{};
  std::array<std::array<uint8_t, 128>, ChannelTracks> channelKeys_{};
  std::array<std::array<uint8_t, 128>, ChannelTracks> sounding_{};  // keys on and not yet off
  bool smpte_;
  bool scan_;
};

// Runs the merge over every track: each step writes the events due at one
// tick and advances every builder to the next pending one at once.
void Merge(MidConverter& conv, std::vector<Track> tracks) {
  int64_t now = 0;
  for (;;) {
    for (Track& t : tracks) conv.Step(t, now);
    int64_t next = INT64_MAX;
    for (const Track& t : tracks)
      if (t.active) next = std::min(next, t.next);
    const int64_t wait = next == INT64_MAX ? 1 : next / conv.group - now / conv.group;
    for (int k = 0; k < BuilderCount; ++k) conv.Builder(k).AddWait(int(wait));
    if (next == INT64_MAX) break;
    now = next;
  }
}

int32_t MidReaderEntry(CSong* song, const char* path, int32_t flags) {
  return LoadMid(song, path, flags) == 0 ? 0 : 1;
}

}  // namespace

int LoadMid(CSong* song, const char* path, int flags) {
  if (!song || !path) return 1;
  std::vector<uint8_t> file;
  if (!ReadWholeFile(path, file, FileLimit::Midi)) return 1;
  return LoadMidMemory(song, file.data(), file.size(), flags);
}

int LoadMidMemory(CSong* song, const uint8_t* data, size_t size, int flags, const char* cfgDirectory) {
  if (!song || !data) return 1;
  int32_t programsUsed[256] = {};
  programsUsed[0] = 1;
  // Only the waves of the keys that the song plays are read.
  std::vector<uint8_t> keysUsed(size_t(TimidityConfigState::Programs) * 128, 0);

  if (size < 16 || std::memcmp(data, "MThd", 4) != 0) return 1;
  const int format = ReadBe16(data + 8);
  if (format >= 2) return 1;
  const uint64_t first = 8 + uint64_t(ReadBe32(data + 4));
  const int trackCount = ReadBe16(data + 10);
  const int division = ReadBe16(data + 12);
  if (trackCount > MidMaxTracks || division == 0) return 1;
  // Time code division: frames per second (negative high byte) times ticks
  // per frame, played as "quarter notes" of one second.
  const bool smpte = division & 0x8000;
  int tempo = division;
  int64_t microseconds = MidDefaultTempo;
  if (smpte) {
    const int fps = -int8_t(division >> 8);
    const int perFrame = division & 0xFF;
    if (fps <= 0 || perFrame == 0) return 1;
    tempo = fps * perFrame;
    microseconds = 1000000;
  }

  std::vector<Track> tracks;
  uint64_t pos = first;
  for (int i = 0; i < trackCount; ++i) {
    if (pos > size || size - pos < 8) return 1;
    const uint8_t* head = data + pos;
    if (std::memcmp(head, "MTrk", 4) != 0) return 1;
    const uint64_t length = ReadBe32(head + 4);
    pos += 8;
    if (length > size - pos) return 1;
    Track t;
    t.data = data + pos;
    t.size = size_t(length);
    t.number = i + 1;
    uint32_t delta = 0;
    t.active = t.VarLen(delta);
    t.next = delta;
    tracks.push_back(t);
    pos += length;
  }

  MidConverter scan(programsUsed, nullptr, smpte, true);
  scan.fastestTempo = int32_t(microseconds);
  Merge(scan, tracks);
  MidConverter conv(programsUsed, keysUsed.data(), smpte, false);
  const double framesPerTick = double(scan.fastestTempo) * 1e-6 * CSong::OutputRate / tempo;
  conv.group = std::clamp(int(std::ceil(MinFramesPerSongTick / framesPerTick)), 1, std::max(tempo, 1));
  conv.Begin(tempo, microseconds);
  Merge(conv, tracks);
  // The song loads without what could not be read; the user hears why.
  if (SongLoadReport* report = song->LoadReport()) {
    for (int number : conv.unreadTracks)
      report->flaws.push_back("track " + std::to_string(number) +
                              " begins with a data byte where a status byte must come: it is not read");
    if (conv.notes == 0) report->silent = "the song has no notes";
  }

  if (flags & LoadFlagCreateSong) {
    song->Create(256, 256, 64, ChannelTracks, BuilderCount, 0);
  }
  if (flags & LoadFlagTracks) {
    for (int k = 0; k < ChannelTracks; ++k) {
      CChannel* channel = song->GetChannel(k);
      if (!channel) continue;
      channel->Setup(32, 4);
      channel->number = k;
    }
    conv.Finish(song);
  }
  if (cfgDirectory && !*cfgDirectory) return 0;
  const char* base = cfgDirectory ? cfgDirectory : song->workingDirectory;
  return LoadTimidityConfig(song, "timidity.cfg", programsUsed, base, keysUsed.data());
}

bool MidSongHasSound(const CSong& song) {
  if (song.midiMode) return true;
  for (int i = 0; i < song.sampleCount; ++i) {
    const CSample& sample = song.Samples()[i];
    if (sample.bytesPerSample != SampleFreeSlot && sample.length > 0) return true;
  }
  return false;
}

namespace {
int32_t ProbeMid(const uint8_t* h, LoaderFileInfo* info) {
  if (std::memcmp(h, "MThd", 4) != 0) return 0;
  info->formatId = FormatMid;
  info->title[0] = 0;
  for (int i = 16; i + 1 < LoaderFileHeaderBytes; ++i) {
    if (h[i] != 0xFF || h[i + 1] != 0x03) continue;
    // The text runs from after the length byte to a zero byte or the end
    // of the header.
    size_t n = 0;
    for (int j = i + 3; j < LoaderFileHeaderBytes && h[j]; ++j) info->title[n++] = char(h[j]);
    info->title[n] = 0;
    break;
  }
  info->channels = 16;
  return 1;
}
}  // namespace

constexpr LoaderProc MidLoaderProc = BuiltinReaderProc<MidBuiltinReader>;
constinit const BuiltinReader MidBuiltinReader =
    MakeBuiltinReader("loadmid", FormatMid, ProbeMid, MidReaderEntry, "Halvoran MID Loader", "MID Loader",
                      "mid", MidLoaderProc);
