/*
 * Turns BMS chart text into a recorded song. Reader first parses every line, collecting header
 * settings and one event per nonzero data pair or measure-length line. It then rescales positions
 * by each measure's length and stable-sorts the events by measure, position and channel rank.
 * Finally it walks them once, issuing waits, instrument changes, key-ons and tempo changes through
 * the record device on tracks 0 to 3. The file and byte entries both end in CompileBms, while
 * ProbeBms only looks for a #title line in the header.
 */
#include "plugins/loaders/beatsheet/BmsReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CSoundDevice.h"
#include "LoaderInfo.h"
#include "SongRecord.h"
#include "base/TextCopy.h"
#include "base/TextHelpers.h"
#include "base/TextLines.h"
#include "plugins/loaders/common/NumberText.h"
#include "plugins/loaders/common/SongFiles.h"

namespace beatsheet {
namespace {

struct BmsEvent {
  int32_t measure;
  int32_t position;  // ticks into the measure
  int32_t channel;
  int32_t value;
};

constexpr size_t kLineBytes = 1024;  // 1023 characters and the terminator
constexpr size_t kNameBytes = 256;
// Every pair a 1023-character data line can carry after "#mmmcc:".
constexpr int kLineValues = int(kLineBytes - 1 - 7) / 2;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// 0 when line begins with word, letters compared without case.
int MatchPrefixNoCase(const char* line, const char* word) {
  // A line that ends early fails at its terminator, since no letter of word is 0.
  for (; *word != 0; ++line, ++word)
    if (LowerAscii(*line) != LowerAscii(*word)) return 1;
  return 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int HexByte(const char* p) {
  const int hi = HexDigit(p[0]);
  // The second digit is read only when the first is hex, so a terminator in p[0] stops there: "0A"
  // gives 10, while "0" alone or "G1" gives -1.
  const int lo = hi >= 0 ? HexDigit(p[1]) : -1;
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

int ParseHexPairs(const char* p, int32_t* values, int cap) {
  int n = 0;
  // Stops at cap or at the first pair that is not two hex digits: "0001zz" stores 0 and 1 and
  // returns 2.
  for (int v; n < cap && (v = HexByte(p)) >= 0; p += 2) values[n++] = v;
  return n;
}

// The line from character index i on: a position past the line's end reads
// as an empty text.
const char* From(const char* line, size_t i) {
  const size_t n = std::strlen(line);
  return i <= n ? line + i : line + n;
}

// A quoted token runs to the next quote, a plain one to a blank; a lead
// byte takes the byte after it along. Cut to the buffer.
void ReadToken(const char* p, char* out, size_t size) {
  while (*p == ' ' || *p == '\t') ++p;
  const bool quoted = *p == '"';
  if (quoted) ++p;
  size_t used = 0;
  while (*p != 0 && *p != '\n') {
    if (quoted ? *p == '"' : (*p == ' ' || *p == '\t')) break;
    // A two-byte character is copied whole or not at all, and one that does not fit is still
    // stepped over, so reading stays on character boundaries.
    const size_t n = IsLeadByte(static_cast<unsigned char>(*p)) && p[1] != 0 ? 2 : 1;
    if (used + n < size) {
      std::memcpy(out + used, p, n);
      used += n;
    }
    p += n;
  }
  out[used] = 0;
}

bool IsDataLine(const char* line) {
  if (line[0] != '#') return false;
  // Accepts "#", five digits, then ":", as in "#00111:" (measure 001, channel 11); a short line
  // fails at its terminator before line[6] is read.
  for (int i = 1; i <= 5; ++i)
    if (line[i] < '0' || line[i] > '9') return false;
  return line[6] == ':';
}

int32_t Clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

class Reader {
 public:
  Reader(IRecordDevice* device, const char* songPath) : rec(device), path(songPath) {
    // Every measure starts at the standard 192 ticks until a channel-02 line changes it.
    std::fill(std::begin(lengths), std::end(lengths), MeasureTicks);
  }

  void Run(const char* text) {
    rec->CreateSong(256, 256, 32, 3, 4, 0);
    char line[kLineBytes];
    for (const char* p = text; (p = NextLine(p, line)) != nullptr;) Line(line);
    // Done after all lines are read, so a length line placed after its measure's notes still
    // applies: in a measure of 96 ticks, an event at 96 of 192 moves to 96 * 96 / 192 = 48. Length
    // events sit at 0 and stay there.
    for (BmsEvent& e : events) e.position = int32_t(int64_t(lengths[e.measure]) * e.position / MeasureTicks);
    // Every value 0..255 gets the split Walk uses for key-ons, value / 96 as program and value %
    // 96 + 12 as key: 200 gives program 2, key 20.
    for (int v = 0; v < 256; ++v) rec->MapSample(v, v / 96, 0, 0, v % 96 + 12, 60);
    // Ties beyond the rule keep file order.
    std::stable_sort(events.begin(), events.end(), Before);
    rec->SetTempoBase(1250);
    // Without #bpm the default 120 is set; a #bpm of 0 or below skips the call.
    if (tempo > 0) rec->SetTempo(tempo);
    for (int t = 1; t <= 3; ++t) {
      rec->SetVolume(t, 255);
      rec->SetPan(t, 0);
    }
    Walk();
    for (int t = 0; t <= 3; ++t) {
      rec->TrackEnd(t);
      rec->FinishTrack(t);
      rec->SetTrack(t - 1, t);
    }
    rec->SetAmplify(1.0);
  }

 private:
  // At one tick, note channels come first, then tempo (03), then the measure length (02), which
  // Walk only applies from the next measure on.
  static int Rank(int32_t channel) { return channel == 2 ? 2 : channel == 3 ? 1 : 0; }
  static bool Before(const BmsEvent& a, const BmsEvent& b) {
    if (a.measure != b.measure) return a.measure < b.measure;
    if (a.position != b.position) return a.position < b.position;
    return Rank(a.channel) < Rank(b.channel);
  }

  void Line(const char* line) {
    if (MatchPrefixNoCase(line, "#title") == 0) rec->SetTitle(From(line, 7));
    // The blank after #bpm is required here.
    if (MatchPrefixNoCase(line, "#bpm ") == 0) tempo = SaturatingAtoi(line + 5);
    if (MatchPrefixNoCase(line, "#wav") == 0) {
      const char* number = From(line, 4);
      // Two hex digits after #wav pick the slot; a missing or non-hex number gives index -1, which
      // goes on to LoadSample.
      const int index = number[0] != 0 ? HexByte(number) : -1;
      char name[kNameBytes];
      ReadToken(From(line, 7), name, sizeof name);
      // A name that finds no file is handed on all the same: the device
      // refuses it and the host names it.
      const std::string file = SampleFileToLoad(path, name);
      if (!file.empty()) rec->LoadSample(index, file.c_str());
    }
    if (IsDataLine(line)) Data(line);
  }

  void Data(const char* line) {
    // IsDataLine checked the digits, so measure falls in 0..999, the range of lengths.
    const int32_t measure = (line[1] - '0') * 100 + (line[2] - '0') * 10 + (line[3] - '0');
    const int32_t channel = (line[4] - '0') * 10 + (line[5] - '0');
    const char* data = line + 7;
    if (channel == 2) {
      // The length is a fraction of a standard measure: "0.75" gives 144 ticks, and anything above
      // 256 measures stops at 49152.
      const double ticks = std::strtod(data, nullptr) * MeasureTicks;
      // A measure shorter than a tick, or of no length at all, is ignored.
      if (!std::isfinite(ticks) || ticks < 1.0) return;
      const int32_t length = ticks > MaxMeasureTicks ? MaxMeasureTicks : int32_t(ticks);
      events.push_back({measure, 0, 2, length});
      // A second length line for one measure overwrites this value and adds a later event, which
      // Walk reads last.
      lengths[measure] = length;
      return;
    }
    int32_t values[kLineValues];
    const int n = ParseHexPairs(data, values, kLineValues);
    for (int k = 0; k < n; ++k)
      if (values[k] != 0) events.push_back({measure, k * MeasureTicks / n, channel, values[k]});
  }

  void Walk() {
    // pm and pp hold the last event's measure and position; pending is the length correction of
    // the measure being walked; current is the correction applied once, at the first event of a
    // new measure.
    int64_t pm = 0, pp = 0, pending = 0, current = 0;
    int32_t lastInstrument3 = -1;
    for (const BmsEvent& e : events) {
      if (e.measure != pm) {
        current = pending;
        pending = 0;
      }
      // Whole measures count 192 ticks and current adds the change of the measure just left: with
      // measure 0 at 96 ticks, a note at measure 1, position 0 waits 192 - 0 + 0 - 96 = 96.
      const int64_t delta = (e.measure - pm) * MeasureTicks - pp + e.position + current;
      // Every track waits the same ticks so the four stay in step; events of other channels only
      // add these waits.
      for (int t = 0; t <= 3; ++t) rec->Wait(t, Clamp32(delta));
      current = 0;
      const int32_t program = e.value / 96, key = e.value % 96 + 12;
      if (e.channel == 1) {
        rec->SetInstrument(1, program);
        rec->KeyOn(1, key, -1);
      } else if (e.channel == 2) {
        pending = int64_t(e.value) - MeasureTicks;
      } else if (e.channel == 3) {
        rec->SetTempo(e.value);
      } else if (e.channel >= 11 && e.channel <= 16) {
        rec->SetInstrument(2, program);
        rec->KeyOn(2, key, -1);
      } else if (e.channel >= 21 && e.channel <= 26) {
        // Track 3 changes instrument only when the program differs from its last one; tracks 1 and
        // 2 set it before every note.
        if (program != lastInstrument3) rec->SetInstrument(3, program);
        lastInstrument3 = program;
        rec->KeyOn(3, key, -1);
      }
      pm = e.measure;
      pp = e.position;
    }
  }

  IRecordDevice* rec;
  const char* path;
  int32_t tempo = 120;
  int32_t lengths[Measures];
  std::vector<BmsEvent> events;
};

}  // namespace

int32_t CompileBms(IRecordDevice* device, const char* songPath, const char* text, size_t size) {
  // -1 only for a null device or text; a chart that yields no events still runs and returns 0.
  if (device == nullptr || text == nullptr) return -1;
  // The copy gives the text a terminator at size, as the reading by lines works on a C string.
  const std::string copy(text, size);
  Reader reader(device, songPath);
  reader.Run(copy.c_str());
  return 0;
}

int32_t CompileBmsFile(SongRecord* song, const char* path) {
  if (song == nullptr || song->recordDevice == nullptr) return -1;
  std::string text;
  // path goes on to CompileBms so key sounds are found beside the chart.
  if (!ReadSongText(path, MaxChartBytes, text)) return -1;
  return CompileBms(song->recordDevice, path, text.data(), text.size());
}

int32_t CompileBmsBytes(SongRecord* song, const uint8_t* data, size_t size, int32_t) {
  if (song == nullptr || song->recordDevice == nullptr || size > MaxChartBytes) return -1;
  std::string text(reinterpret_cast<const char*>(data), size);
  FoldLineEnds(text);
  // No path here, so key sounds are looked up from the working directory.
  return CompileBms(song->recordDevice, nullptr, text.data(), text.size());
}

int32_t ProbeBms(const uint8_t* header, LoaderFileInfo* info) {
  if (header == nullptr || info == nullptr) return 0;
  // One byte longer than the header and zeroed, so the copied header always ends in a terminator.
  char text[LoaderFileHeaderBytes + 1] = {};
  std::memcpy(text, header, LoaderFileHeaderBytes);
  char line[LoaderFileHeaderBytes + 1];
  const char* p = text;
  // Only the first 128 lines are searched, and the first #title line decides.
  for (int lines = 0; lines < 128 && (p = NextLine(p, line)) != nullptr; ++lines) {
    if (MatchPrefixNoCase(line, "#title") != 0) continue;
    info->formatId = FormatBms;
    info->channels = 4;
    CopyWholeChars(info->title, sizeof info->title, From(line, 7), HalfChar::Drop);
    return 1;
  }
  return 0;
}

}  // namespace beatsheet
