// The channel page: one 16-pixel row per channel with its piano strip, wait,
// program, instrument name, envelope state, volumes, pan, level meter,
// stream position, pitch, note and loop depth.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ChannelRecord.h"
#include "InstrumentRecord.h"
#include "SampleRecord.h"
#include "SongRecord.h"
#include "VoiceRecord.h"
#include "base/TextCopy.h"
#include "plugins/demos/common/TextFit.h"
#include "plugins/demos/trackview/SongReading.h"
#include "plugins/demos/trackview/TrackView.h"

namespace trackview {
namespace {

// The notes one row shows; a longer voice list shows its first ones.
constexpr int32_t MaxRowNotes = 256;
constexpr int32_t StripOctaves = 8, OctaveWidth = 28, StripWidth = StripOctaves * OctaveWidth;
constexpr int32_t KeyPosition[12] = {0, 2, 4, 6, 8, 12, 14, 16, 18, 20, 22, 24};
constexpr int32_t KeyWidth[12] = {2, 2, 2, 2, 4, 2, 2, 2, 2, 2, 2, 4};
constexpr double VolumeToBar = 0.07032348804500703;  // 18 pixels for 256
constexpr double StepToHz = 0.67291259765625;        // 44100 / 65536

struct NoteEntry {
  int32_t note, volume;  // volume + 256 for a note started since the last frame
  int64_t pitch;
};

void PutHex(const FrameView& view, int32_t x, int32_t y, uint32_t value, int32_t digits) {
  static const char Digits[] = "0123456789ABCDEF";
  char text[9];
  for (int32_t i = 0; i < digits; ++i) text[i] = Digits[(value >> (4 * (digits - 1 - i))) & 15];
  text[digits] = 0;
  PutTextFitted(Host, view, x, y, text, 0);
}

// n pixels at (at, row) in three rows: fill of fillColour, the rest of
// restColour, the marker pixel (when inside the bar) of fillColour.
void DrawBar(const FrameView& view, int32_t row, int32_t n, int32_t at, int32_t fill, int32_t marker,
             uint8_t fillColour, uint8_t restColour) {
  fill = fill < 0 ? 0 : fill > n ? n : fill;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t c = i < fill || i == marker ? fillColour : restColour;
    for (int32_t r = 0; r < 3; ++r) view.Put(at + i, row + r, c);
  }
}

// Floor division by 12: e = 12 * octaves + semitone, semitone 0 ... 11.
void SplitSemitones(int64_t e, int64_t& octaves, int32_t& semitone) {
  octaves = e >= 0 ? e / 12 : -((-e + 11) / 12);
  semitone = int32_t(e - 12 * octaves);
}

void DrawKeyboard(const FrameView& view, int32_t x0, int32_t y, const NoteEntry* notes, int32_t count,
                  bool muted) {
  if (Host->DrawSprite)
    for (int32_t k = 0; k < StripOctaves; ++k)
      Host->DrawSprite(Sprites, muted ? 17 : 16, x0 + OctaveWidth * k, y);
  for (int32_t i = 0; i < count; ++i) {
    int32_t volume = notes[i].volume;
    int32_t flash = 0;
    if (volume & 0x100) {
      flash = 2;
      volume &= ~0x100;
    }
    const int32_t note = notes[i].note;
    const int32_t octave = note / 12 - 1;
    if (octave < 0 || octave >= StripOctaves) continue;
    const int32_t semitone = note % 12;
    int32_t level = (volume + 15) >> 4;
    level = level < 0 ? 0 : level > 15 ? 15 : level;
    if (Host->DrawSprite)
      Host->DrawSprite(Sprites, 47 + 16 * semitone - level, x0 + OctaveWidth * octave, y + flash);
    const int64_t pitch = notes[i].pitch;
    if (pitch == 0) continue;
    // The line stands on the key the bent pitch reaches, placed within the
    // key by the rest of the bend.
    const int64_t l = pitch % 8192;
    int64_t eo;
    int32_t s2;
    SplitSemitones(semitone + l / 682, eo, s2);
    const int64_t column =
        (eo + octave + pitch / 8192) * OctaveWidth + KeyPosition[s2] + (l % 682) / (682 / KeyWidth[s2]) + 1;
    if (column < 0 || column >= StripWidth) continue;
    for (int32_t r = 0; r < 13; ++r) view.Put(x0 + int32_t(column), y + r, uint8_t(64 + level));
  }
}

// The template voice's instrument name when it looks like text, else its
// sample's name, else empty; at most 16 bytes.
void ProgramName(VoiceRecord& tv, char out[17]) {
  out[0] = 0;
  if (!tv.operations) return;
  if (const InstrumentRecord* instrument = tv.GetInstrument()) {
    int32_t sum = 0;
    for (int32_t i = 0; i < 8; ++i) sum += static_cast<signed char>(instrument->name[i]);
    if (instrument->name[0] != 0 && sum > 256) {
      CopyWholeChars(out, 17, instrument->name, sizeof instrument->name, HalfChar::Drop);
      return;
    }
  }
  if (const SampleRecord* sample = tv.GetSample())
    if (sample->name[0] != 0) CopyWholeChars(out, 17, sample->name, sizeof sample->name, HalfChar::Drop);
}

// |peak / (gain x 32768) x 128|, held to 0 ... 64 before it becomes an
// integer; 0 without a gain.
int32_t MeterLevel(int32_t peak) {
  const int32_t gain = Host->mixGain ? *Host->mixGain : 0;
  if (gain == 0) return 0;
  const double level = std::fabs(std::trunc(double(peak) / (double(gain) * 32768.0) * 128.0));
  return level < 64.0 ? int32_t(level) : 64;
}

void DrawChannelRow(TrackViewState& s, const FrameView& view, SongRecord* song, ChannelRecord& c,
                    int32_t flags, int32_t index, int32_t y) {
  const int32_t x = s.x;
  char text[32];
  std::snprintf(text, sizeof text, "%02d", index);
  PutTextFitted(Host, view, x + 16, y + 6, text, 3);
  if (Host->DrawSprite) {
    Host->DrawSprite(Sprites, index == s.selected ? 257 : 256, x, y);
    Host->DrawSprite(Sprites, (flags & ChannelRecord::FlagMidi) ? 288 : 272, x, y + 8);
  }

  VoiceRecord* listed[MaxRowNotes];
  const int32_t count = ListedVoices(song, c, listed, MaxRowNotes);
  NoteEntry notes[MaxRowNotes];
  VoiceFields v{};
  const int64_t channelPitch = c.pitch;
  for (int32_t i = 0; i < count; ++i) {
    v = ReadVoice(*listed[i]);
    notes[i] = {v.note, v.outVolume + (v.state == 1 ? 0x100 : 0), int64_t(v.pitch) + channelPitch};
    if (v.state == 1) ReplaceShared(listed[i]->state, VoiceStateStarted, 2);
  }
  const bool voice = count > 0;  // v holds the last listed voice

  VoiceRecord& tv = c.templateVoice;
  const int32_t program = tv.program;
  if (program < 0)
    std::snprintf(text, sizeof text, "--");
  else
    std::snprintf(text, sizeof text, "%02X", uint32_t(program) & 0xFF);
  char name[17];
  ProgramName(tv, name);

  PutHex(view, x + 254, y, uint32_t(c.wait), 8);
  PutTextFitted(Host, view, x + 306, y, text, 0);
  if (voice) {
    char flag[3] = {};
    int32_t n = 0;
    if (v.released) flag[n++] = '$';
    if (v.cursorState > 0) {
      if (v.segmentKind == 1)
        flag[n++] = 'L';
      else if (v.segmentKind == 2)
        flag[n++] = 'P';
      else if (v.segmentKind == 8)
        flag[n++] = 'S';
      else if (!v.released)
        flag[n++] = '#';
    }
    PutTextFitted(Host, view, x + 410, y, flag, 0);
    PutHex(view, x + 416, y, uint32_t(v.outVolume), 2);
  } else {
    PutTextFitted(Host, view, x + 410, y, " --", 0);
  }
  const int32_t volume = c.volume, expression = c.expression;
  const int32_t pan = voice ? v.outPan : c.pan;
  PutHex(view, x + 440, y, uint32_t(volume), 2);
  PutHex(view, x + 464, y, uint32_t(expression), 2);
  PutHex(view, x + 500, y, uint32_t(pan + 128), 2);
  PutKanjiTextFitted(Host, view, x + 320, y, name, 26, 3);
  if (voice) {
    std::snprintf(text, sizeof text, "%6dHZ", int32_t(std::fabs(std::trunc(double(v.step) * StepToHz))));
    PutTextFitted(Host, view, x + 254, y + 6, text, 0);
  }
  DrawKeyboard(view, x + 32, y, notes, count, (flags & ChannelRecord::FlagMuted) != 0);

  // Wait bar: one pixel per 32768 frames, ending at x + 301.
  int32_t w = c.wait >> 15;
  if (w > 42) w = 42;
  for (int32_t i = 0; i < w; ++i) view.Put(x + 302 - w + i, y + 5, 26);

  // Level meter, falling by 2 a frame; channels past the meter table show
  // their level as it is.
  const int32_t level = MeterLevel(c.peak);
  int32_t m = level;
  if (index >= 0 && index < MeterChannels) {
    int32_t& held = s.meters[index];
    if (held > 64) held = 64;
    if (held > level)
      held -= 2;
    else
      held = level;
    m = held < 0 ? 0 : held;
  }
  for (int32_t r = 8; r < 12; ++r)
    for (int32_t i = 0; i < 64; ++i) view.Put(x + 308 + i, y + r, i < m ? s.meterColours[i] : 34);

  DrawBar(view, y + 8, 48, x + 380, voice ? v.outVolume * 3 / 16 : 0,
          int32_t((int64_t(expression) * volume + 63) * 3 / 4096), 41, 42);
  DrawBar(view, y + 8, 18, x + 432, int32_t(volume * VolumeToBar), -1, 41, 42);
  DrawBar(view, y + 8, 18, x + 456, int32_t(expression * VolumeToBar), -1, 41, 42);

  // Pan strip with its two-pixel marker, four rows.
  for (int32_t i = 0; i < 30; ++i) view.Put(x + 480 + i, y + 8, 112);
  const int32_t p = ((pan + 128) >> 3) & 31;
  view.Put(x + 479 + p, y + 8, 119);
  view.Put(x + 480 + p, y + 8, 119);
  for (int32_t i = 0; i < 33; ++i) {
    const uint8_t colour = view.Get(x + 479 + i, y + 8);
    for (int32_t r = 1; r < 4; ++r) view.Put(x + 479 + i, y + 8 + r, colour);
  }

  std::snprintf(text, sizeof text, "%8X", StreamOffset(song, c.stream));
  PutKanjiTextToFitted(Host, view, x + 516, y + 8, text, 26, 3);
  const int32_t tvPitch = tv.pitch;
  const uint32_t magnitude = tvPitch < 0 ? 0u - uint32_t(tvPitch) : uint32_t(tvPitch);
  std::snprintf(text, sizeof text, tvPitch < 0 ? "-%5X" : " %5X", magnitude);
  PutKanjiTextToFitted(Host, view, x + 516, y + 1, text, 26, 3);
  char note[4] = "---";
  if (voice) NoteName(v.note, note);
  PutKanjiTextToFitted(Host, view, x + 551, y + 1, note, 26, 3);
  std::snprintf(text, sizeof text, "%d", c.loopDepth);
  PutKanjiTextToFitted(Host, view, x + 589, y + 1, text, 26, 3);
}

}  // namespace

void DrawChannelPage(TrackViewState& s, const FrameView& view, SongRecord* song) {
  char text[32];
  std::snprintf(text, sizeof text, "EFCNT:%d", s.effectBase);
  PutTextFitted(Host, view, s.x + 192, s.y - 8, text, 0);
  if (Host->DrawSprite) Host->DrawSprite(Sprites, 304, s.x + 260, s.y - 8);
  s.song = song;
  if (!song) return;
  if (Host->RefreshLoader) Host->RefreshLoader();
  if (!song->channels || !song->voices) return;
  for (int32_t index = s.firstChannel < 0 ? 0 : s.firstChannel, t = 0;
       index < ChannelCount(song) && t < s.visibleRows; ++index, ++t) {
    ChannelRecord& c = song->channels[index];
    if (const int32_t flags = LoadShared(c.flags); flags > 0)
      DrawChannelRow(s, view, song, c, flags, index, s.y + 16 * t);
  }
}

}  // namespace trackview
