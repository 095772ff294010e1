#include "plugins/loaders/macrotune/MmlCompiler.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "CSoundDevice.h"
#include "LoaderInfo.h"
#include "SongRecord.h"
#include "base/TextCopy.h"
#include "base/TextHelpers.h"
#include "base/TextLines.h"
#include "plugins/loaders/common/NumberText.h"
#include "plugins/loaders/common/SongFiles.h"

namespace macrotune {
namespace {

struct MmlChannelState {
  int32_t octave = 48;  // semitones
  int32_t gate = 256;   // 1/256 of the note length
  int32_t restKeyOff = 0;
  int32_t divisor = 4;
  int32_t transpose = 0;
};

struct TempoEvent {
  int32_t time;
  int32_t kind;
  int32_t value;
};

constexpr int32_t kNoteTable[7] = {9, 11, 0, 2, 4, 5, 7};  // a..g
constexpr int32_t kPanTable[4] = {-128, 0, -128, -1};
constexpr size_t kArgumentBytes = 1024;  // 1023 characters and the terminator
constexpr int kListValues = 1024;

const char* const kDirectives[] = {".title",      ".composer", ".genre",      ".comment",   ".maxchannel",
                                   ".maxvoice",   ".maxinst",  ".initialize", ".load_wave", ".load_effect",
                                   ".load_synth", ".set_inst", ".make_inst"};
enum Directive {
  DirTitle,
  DirComposer,
  DirGenre,
  DirComment,
  DirMaxChannel,
  DirMaxVoice,
  DirMaxInst,
  DirInitialize,
  DirLoadWave,
  DirLoadEffect,
  DirLoadSynth,
  DirSetInst,
  DirMakeInst,
  DirectiveCount
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n'; }
int32_t Clamp(int64_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : int32_t(v); }
int32_t Saturate(int64_t v) { return Clamp(v, INT32_MIN, INT32_MAX); }

class Compiler {
 public:
  Compiler(IRecordDevice* device, const char* songPath, const char* source, size_t size)
      : rec(device), path(songPath) {
    // One line feed in front, so that a first-line capital selects a track.
    text.reserve(size + 2);
    text.push_back('\n');
    text.append(source, size);
    FoldLineEnds(text);
    p = text.c_str();
  }

  int32_t Run() {
    while (*p != 0) Step();
    if (!started) return -1;
    Finish();
    return 0;
  }

 private:
  void Step() {
    const char c = *p;
    if (IsWhite(c)) {
      ++p;
      return;
    }
    if (c == ';' || c == '/') {
      p = SkipLine(p);
      return;
    }
    for (int d = 0; d < DirectiveCount; ++d) {
      const size_t n = std::strlen(kDirectives[d]);
      if (std::strncmp(p, kDirectives[d], n) == 0) {
        RunDirective(Directive(d), p + n);
        return;
      }
    }
    if (!started) {
      ++p;
      return;
    }
    MusicStep();
  }

  // --- directives ---
  // At the end of the text the directive still acts, with an empty
  // argument, and the scan ends.
  void RunDirective(Directive d, const char* after) {
    char arg[kArgumentBytes] = {};
    const char* next = *after != 0 ? NextLine(after + 1, arg) : nullptr;  // one character passed over
    p = next != nullptr ? next : after + std::strlen(after);
    switch (d) {
      case DirTitle:
        CopyWholeChars(title, sizeof title, arg, HalfChar::Drop);
        rec->SetTitle(arg);
        break;
      case DirMaxChannel:
        ReadCount(arg, channels, 1, 63);
        break;
      case DirMaxVoice:
        ReadCount(arg, voices, 1, 1024);
        break;
      case DirMaxInst:
        ReadCount(arg, instruments, 0, 1024);
        break;
      case DirInitialize:
        rec->CreateSong(instruments, instruments, voices, channels, channels + 1, 0);
        rec->SetTitle(title);
        rec->SetTempoBase(1250);
        started = true;
        break;
      case DirLoadWave:
      case DirLoadEffect:
      case DirLoadSynth:
        LoadFile(d, arg);
        break;
      case DirMakeInst:
        MakeInstrument(arg);
        break;
      default:  // composer, genre, comment, set_inst: the line is consumed
        break;
    }
  }

  // A count directive without a number changes nothing; a number out of
  // range is held to what the song can be created with.
  static void ReadCount(const char* arg, int32_t& count, int32_t lo, int32_t hi) {
    int32_t v;
    if (ReadScanfInteger(arg, v)) count = Clamp(v, lo, hi);
  }

  // "%i %s": a number (-1 when missing), then a word without blanks.
  void LoadFile(Directive d, const char* arg) {
    int32_t number = -1;
    char word[kArgumentBytes] = {};
    const char* q = arg;
    if (ReadScanfInteger(q, number)) {
      while (*q == ' ' || *q == '\t' || *q == '\n' || *q == '\r' || *q == '\v' || *q == '\f') ++q;
      size_t n = 0;
      while (q[n] != 0 && q[n] != ' ' && q[n] != '\t' && q[n] != '\r' && q[n] != '\v' && q[n] != '\f' &&
             n + 1 < sizeof word)
        ++n;
      std::memcpy(word, q, n);
      word[n] = 0;
    }
    if (d == DirLoadWave) {
      // A name that finds no file is handed on all the same: the device
      // refuses it and the host names it.
      const std::string file = SampleFileToLoad(path, word);
      if (!file.empty()) rec->LoadPatch(number, file.c_str());
    } else if (d == DirLoadEffect) {
      rec->LoadEffect(number, word);  // the engine takes bare effect names only
    } else if (IsBareLibraryName(word, ".hsp")) {
      // A song may name a synth library, never a path to one: the library
      // loader would run any file.
      rec->LoadAttachment(number, word);
    }
  }

  void MakeInstrument(const char* arg) {
    int32_t values[kListValues] = {};
    const char* q = arg;
    bool first = false;
    const int count = std::min(ReadList(q, values, kListValues, first), kListValues);
    if (count < 2) return;
    rec->SetSampleData(values[0], values[1], 4 * (count - 2), values + 2);
    rec->MapSample(values[0], values[0], 0, 0, -1, -1);
  }

  // A comma-separated list at q; empty elements keep their values. Returns
  // the number of elements (values past cap are counted, not stored);
  // firstIsNumber tells whether element 0 held a number.
  static int ReadList(const char*& q, int32_t* values, int cap, bool& firstIsNumber) {
    int count = 0;
    firstIsNumber = false;
    for (;;) {
      while (IsWhite(*q)) ++q;
      if (IsDigit(*q)) {
        const int32_t v = ReadDigits(q);
        if (count < cap) values[count] = v;
        if (count == 0) firstIsNumber = true;
        ++count;
        while (IsWhite(*q)) ++q;
        if (*q != ',') break;
        ++q;
      } else if (*q == ',') {
        ++count;
        ++q;
      } else if (*q == ';' || *q == '/') {
        q = SkipLine(q);
        ++count;
      } else {
        break;
      }
    }
    return count;
  }

  // --- music ---
  void MusicStep() {
    if (p[-1] == '\n' && *p >= 'A' && *p <= 'Z') {
      track = *p - 64;
      ++p;
    }
    if (p[0] == '(' && p[1] == 't') {
      track = SaturatingAtoi(p + 2);
      p += 2;
      while (IsDigit(*p)) ++p;
      if (*p == ')') ++p;
    }
    if (*p == 0) return;
    if (track < 0 || track >= TrackStates) {
      // Nothing compiles on a track without a channel state, up to the
      // next selection in range.
      ++p;
      return;
    }
    Command(track);
  }

  // The digits right after the command (or anything else): the scan moves
  // to the next digit and past its run.
  void SkipNumber() {
    while (*p != 0 && !IsDigit(*p)) ++p;
    while (IsDigit(*p)) ++p;
  }

  // The number right after the command, when a digit stands there.
  bool Number(int32_t& v) const {
    if (!IsDigit(*p)) return false;
    const char* q = p;
    v = ReadDigits(q);
    return true;
  }

  bool SignedNumber(int32_t& v) const {
    if (!IsDigit(*p) && *p != '+' && *p != '-') return false;
    v = SaturatingAtoi(p);
    return true;
  }

  void Command(int t) {
    MmlChannelState& s = states[t];
    if (*p >= 'A' && *p <= 'Z') text[size_t(p - text.data())] = char(*p + 32);
    const char c = *p++;
    int32_t n = 0;
    switch (c) {
      case 'a':
      case 'b':
      case 'c':
      case 'd':
      case 'e':
      case 'f':
      case 'g':
      case 'r':
        Note(t, c);
        return;
      case 'o':
        s.octave = Saturate(int64_t(Number(n) ? n : 3) * 12);
        break;
      case '<':
        s.octave = Saturate(int64_t(s.octave) + 12);
        return;
      case '>':
        s.octave = Saturate(int64_t(s.octave) - 12);
        return;
      case 'l':
        // A length of 0 counts as no number.
        s.divisor = Number(n) && n > 0 ? n : 4;
        break;
      case 'k':
        if (SignedNumber(n)) s.transpose = n;
        break;
      case 'q':
        // At most the whole length: a longer gate would need a negative wait.
        if (Number(n)) s.gate = Clamp(n, 0, 8) * 32;
        break;
      case 'v':
        if (Number(n)) rec->SetVolume(t, Saturate(int64_t(n) * 17));
        break;
      case 'p':
        if (Number(n)) rec->SetPan(t, n <= 3 ? kPanTable[n] : n - 128);
        break;
      case 't':
        // A tempo of 0 would stop the clock: not written.
        if (Number(n) && n > 0) tempos.push_back({std::max(rec->GetTrackLength(t), 0), 1, n});
        break;
      case '_':
      case '~':
        break;
      case '@':
        At(t);
        return;
      case '|':
        if (*p == ':') {
          ++p;
          while (IsWhite(*p)) ++p;
          const bool has = IsDigit(*p);
          n = ReadDigits(p);
          LoopStart(t, has ? n : 2);
        }
        return;
      case ':':
        if (*p == '|') {
          ++p;
          LoopEnd(t);
        }
        return;
      case '[': {
        const char* q = p;
        while (IsWhite(*q)) ++q;
        if (::strncasecmp(q, "do", 2) == 0)
          LoopStart(t, 0);
        else if (::strncasecmp(q, "loop", 4) == 0)
          LoopEnd(t);
        while (*p != 0 && *p != ']') ++p;
        return;
      }
      default:
        return;
    }
    SkipNumber();
  }

  // Loops stay balanced, as every stream must be: an end without a start
  // is dropped, and loops still open at the end of the text are closed
  // there.
  void LoopStart(int t, int32_t count) {
    rec->LoopStart(t, count);
    ++openLoops[t];
  }
  void LoopEnd(int t) {
    if (openLoops[t] == 0) return;
    rec->LoopEnd(t);
    --openLoops[t];
  }

  void At(int t) {
    int32_t n = 0;
    if (IsDigit(*p)) {
      Number(n);
      rec->SetInstrument(t, n);
    } else if (*p == 'b') {
      ++p;
      if (SignedNumber(n)) rec->SetPitch(t, n);
    } else if (*p == 'd') {
      ++p;
      if (SignedNumber(n)) states[t].restKeyOff = n;
    } else if (*p == 'e') {
      ++p;
      list[0] = list[1] = list[2] = 0;
      bool first;
      ReadList(p, list, 3, first);
      rec->SetEffectParam(t, list[0], list[1], list[2]);
      return;
    } else if (p[0] == 's' && (p[1] == 'e' || p[1] == 'v')) {
      const bool effect = p[1] == 'e';
      p += 2;
      bool first;
      if (effect) {
        list[0] = list[1] = 0;
        ReadList(p, list, 2, first);
        rec->SetEffect(t, list[0], list[1]);
      } else {
        ReadList(p, list, 1, first);
        if (first) rec->SetPolyphony(t, list[0]);
      }
      return;
    }
    SkipNumber();
  }

  void Note(int t, char letter) {
    const MmlChannelState& s = states[t];
    int64_t note = (letter == 'r' ? 0 : kNoteTable[letter - 'a']) + int64_t(s.octave) + s.transpose;
    if (*p == '+' || *p == '#') {
      ++note;
      ++p;
    } else if (*p == '-') {
      --note;
      ++p;
    }
    int64_t total = 0;
    for (;;) {
      while (IsWhite(*p)) ++p;
      int64_t part = TicksPerWhole / s.divisor;
      if (IsDigit(*p)) {
        const int32_t n = ReadDigits(p);
        if (n > 0) part = TicksPerWhole / n;  // a length of 0 counts as no number
      }
      total += part;
      for (int64_t add = part; *p == '.'; ++p) {
        add /= 2;
        total += add;
      }
      while (IsWhite(*p)) ++p;
      if (*p != '^') break;
      ++p;
    }
    if (note < 0 || note > 127) note = 0;
    const bool rest = letter == 'r';
    if (!rest) rec->KeyOn(t, int32_t(note), -1);
    const int64_t on = total * s.gate / 256;
    rec->Wait(t, Saturate(on));
    if (!rest || s.restKeyOff != 0) rec->KeyOff(t, int32_t(note));
    rec->Wait(t, Saturate(total - on));
  }

  // --- the end of the text ---
  void Finish() {
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoEvent& a, const TempoEvent& b) { return a.time < b.time; });
    int64_t previous = 0;
    for (const TempoEvent& e : tempos) {
      rec->Wait(0, Saturate(e.time - previous));
      rec->SetTempo(e.value);
      previous = e.time;
    }
    // The conductor lasts as long as the longest track: its end is the
    // song's end.
    int32_t longest = 0;
    for (int l = 1; l <= channels; ++l) longest = std::max(longest, rec->GetTrackLength(l));
    const int32_t conductor = rec->GetTrackLength(0);
    if (conductor >= 0 && longest > conductor) rec->Wait(0, longest - conductor);
    for (int l = 0; l <= channels; ++l) {
      for (; l < TrackStates && openLoops[l] > 0; --openLoops[l]) rec->LoopEnd(l);
      rec->TrackEnd(l);
      rec->FinishTrack(l);
      rec->SetTrack(l - 1, l);
    }
  }

  IRecordDevice* rec;
  const char* path;
  std::string text;
  const char* p;
  int32_t track = 0;
  bool started = false;
  int32_t channels = 8, voices = 32, instruments = 64;
  char title[256] = {};
  MmlChannelState states[TrackStates];
  std::vector<TempoEvent> tempos;
  int32_t list[3] = {};
  int32_t openLoops[TrackStates] = {};
};

}  // namespace

int32_t CompileMml(IRecordDevice* device, const char* songPath, const char* text, size_t size) {
  if (device == nullptr || text == nullptr) return -1;
  Compiler compiler(device, songPath, text, size);
  return compiler.Run();
}

int32_t CompileMmlFile(SongRecord* song, const char* path) {
  if (song == nullptr || song->recordDevice == nullptr) return -1;
  std::string text;
  if (!ReadSongText(path, MaxSourceBytes, text)) return -1;
  return CompileMml(song->recordDevice, path, text.data(), text.size());
}

int32_t CompileMmlBytes(SongRecord* song, const uint8_t* data, size_t size, int32_t) {
  if (song == nullptr || song->recordDevice == nullptr || size > MaxSourceBytes) return -1;
  return CompileMml(song->recordDevice, nullptr, reinterpret_cast<const char*>(data), size);
}

int32_t ProbeMml(const uint8_t* header, LoaderFileInfo* info) {
  if (info == nullptr) return 0;
  const size_t n = strnlen(info->path, sizeof info->path);
  if (n < 4 || ::strncasecmp(info->path + n - 4, ".hvm", 4) != 0) return 0;
  info->formatId = FormatMml;
  if (header == nullptr) return 1;
  char text[LoaderFileHeaderBytes + 1] = {};
  std::memcpy(text, header, LoaderFileHeaderBytes);
  char line[LoaderFileHeaderBytes + 1];
  const char* q = text;
  for (int lines = 0; lines < 128 && (q = SplitLine(q, line, true)) != nullptr; ++lines) {
    if (std::strncmp(line, ".title", 6) != 0) continue;
    CopyWholeChars(info->title, sizeof info->title, line[6] != 0 ? line + 7 : line + 6, HalfChar::Drop);
    break;
  }
  return 1;
}

}  // namespace macrotune
