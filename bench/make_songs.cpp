// tolv-make-songs DIR: writes the benchmark's long songs into DIR. They are
// the project's own: synthesized samples and generated patterns. Two are
// dense enough (24 and 32 channels, most of them sounding) that mixing, not
// start-up, is what a render of them costs; four are light, as most songs
// are (4 to 8 channels, a melody over a few others), so start-up, the
// conversion to 16 bits and writing weigh as they do for real songs.
//
//   dense8.xm   24 channels, 8-bit samples, about 177 s
//   dense16.it  32 channels, 16-bit samples, about 69 s
//   light4.mod   4 channels, 8-bit samples, about 184 s
//   light8.s3m   8 channels, 8-bit samples, about 154 s
//   light16.xm   6 channels, 16-bit samples, about 154 s
//   loops.it     6 channels, 8-bit looped samples, about 154 s
//   driver8.spc  eight DSP voices driven by a timer-paced sound program
//                (bench/SpcSong.cpp); it plays for ever
//
// The modules are plain enough (notes, volumes, key offs, note cuts, set-panning)
// that every tracker player renders them alike. Each file is written aside
// and renamed into place, so a failed run leaves no half-written song.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/ReplaceFile.h"
#include "bench/SpcSong.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- Samples ---------------------------------------------------------------

struct Envelope {
  std::vector<std::pair<int, int>> points;  // (tick, 0..64)
  int sustain = -1;                         // point index, -1 = none
  int fadeout = 0;
};

struct Sample {
  explicit Sample(std::string n) : name(std::move(n)) {}
  std::string name;
  std::vector<double> wave;  // -1..1
  int loop = 0;              // 0 none, 1 forward, 2 ping-pong
  int loopStart = 0, loopEnd = 0;
  int relativeNote = 0;  // semitones above C-4 at 8363 Hz
  int volume = 32;
  Envelope envelope;
};

// A deterministic generator, so every run writes the same bytes.
struct Random {
  uint32_t s;
  explicit Random(uint32_t seed) : s(seed ? seed : 1) {}
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  int Below(int n) { return int(Next() % uint32_t(n)); }
  double Unit() { return (Next() >> 8) / double(1 << 24) * 2.0 - 1.0; }
};

// `cycles` periods of `period` frames with the given harmonic amplitudes,
// each harmonic detuned a little so a long loop is not one repeated cycle.
std::vector<double> Tone(int period, int cycles, const std::vector<double>& harmonics, double detune) {
  std::vector<double> w(size_t(period) * cycles);
  double peak = 1e-9;
  for (size_t i = 0; i < w.size(); ++i) {
    double v = 0;
    for (size_t k = 0; k < harmonics.size(); ++k) {
      const double h = double(k + 1) * (1.0 + detune * double(k % 3));
      // Whole cycles over the loop: the detuned partials meet at its ends.
      const double turns = std::round(h * cycles) / cycles;
      v += harmonics[k] * std::sin(2 * kPi * turns * double(i) / period);
    }
    w[i] = v;
    peak = std::max(peak, std::fabs(v));
  }
  for (double& v : w) v *= 0.9 / peak;
  return w;
}

std::vector<Sample> Instruments(uint32_t seed) {
  Random rng(seed);
  std::vector<Sample> out;
  {
    Sample s{"kick"};
    for (int i = 0; i < 7000; ++i) {
      const double t = i / 16726.0;
      s.wave.push_back(std::sin(2 * kPi * (45 * t + 14 * (1 - std::exp(-t * 30)))) * std::exp(-t * 9));
    }
    s.relativeNote = 12;
    out.push_back(s);
  }
  {
    Sample s{"snare"};
    for (int i = 0; i < 6000; ++i) {
      const double t = i / 16726.0;
      s.wave.push_back((0.7 * rng.Unit() + 0.4 * std::sin(2 * kPi * 190 * t)) * std::exp(-t * 14));
    }
    s.relativeNote = 12;
    out.push_back(s);
  }
  {
    Sample s{"hat"};
    double last = 0;
    for (int i = 0; i < 1800; ++i) {
      const double n = rng.Unit();
      s.wave.push_back((n - last) * 0.6 * std::exp(-i / 300.0));
      last = n;
    }
    s.relativeNote = 24;
    out.push_back(s);
  }
  {
    Sample s{"bass"};
    s.wave = Tone(64, 32, {1, 0.5, 0.33, 0.25, 0.2, 0.16}, 0.0);
    s.loop = 1;
    s.loopStart = 64;
    s.loopEnd = int(s.wave.size());
    s.envelope = {{{0, 64}, {10, 50}, {40, 40}}, 2, 2048};
    out.push_back(s);
  }
  {
    Sample s{"pad"};
    s.wave = Tone(128, 48, {1, 0.6, 0.4, 0.3, 0.2}, 0.004);
    s.loop = 2;
    s.loopStart = 512;
    s.loopEnd = int(s.wave.size());
    s.relativeNote = 12;
    s.envelope = {{{0, 0}, {12, 64}, {40, 48}}, 2, 600};
    out.push_back(s);
  }
  {
    Sample s{"pluck"};
    std::vector<double> t = Tone(32, 400, {1, 0.8, 0.5, 0.5, 0.3, 0.3, 0.2}, 0.0);
    for (size_t i = 0; i < t.size(); ++i) s.wave.push_back(t[i] * std::exp(-double(i) / 3000.0));
    s.relativeNote = 0;
    s.envelope = {{{0, 64}, {6, 40}, {30, 12}, {80, 0}}, -1, 0};
    out.push_back(s);
  }
  {
    Sample s{"strings"};
    s.wave = Tone(96, 80, {1, 0.7, 0.55, 0.4, 0.3, 0.25, 0.2}, 0.003);
    s.loop = 1;
    s.loopStart = 960;
    s.loopEnd = int(s.wave.size());
    s.relativeNote = 7;
    s.envelope = {{{0, 8}, {20, 60}, {60, 50}}, 2, 900};
    out.push_back(s);
  }
  {
    Sample s{"bell"};
    s.wave = Tone(48, 120, {1, 0, 0.4, 0, 0.25, 0.1, 0, 0.1}, 0.011);
    s.loop = 1;
    s.loopStart = 48 * 20;
    s.loopEnd = int(s.wave.size());
    s.relativeNote = 19;
    s.envelope = {{{0, 64}, {20, 30}, {100, 10}, {200, 0}}, -1, 0};
    out.push_back(s);
  }
  return out;
}

enum Kind { Kick, Snare, Hat, Bass, Pad, Pluck, Strings, Bell };

// ---- Composition -------------------------------------------------------------

struct Cell {
  int note = -1;       // 0 = C-0 (the sample's own pitch at C-4 = 48), -1 none
  int instrument = 0;  // 1-based
  int volume = -1;     // 0..64
  bool keyOff = false, cut = false;
  int pan = -1;  // 0..255 set-panning
};

struct Song {
  int channels = 0, rows = 64, speed = 6, tempo = 125;
  std::vector<std::vector<Cell>> patterns;  // [pattern][row * channels + channel]
};

// Channel roles and their pans; every pattern follows a chord progression.
// Each volume is divided by headroom, room for the sum of the channels.
Song Compose(const std::vector<Kind>& roles, int patternCount, uint32_t seed, int headroom = 4) {
  Random rng(seed);
  Song song;
  song.channels = int(roles.size());
  const int progression[] = {0, 8, 3, 10, 5, 0, 7, 7};
  const int scale[] = {0, 2, 3, 5, 7, 8, 10};
  int melody = 4;
  for (int p = 0; p < patternCount; ++p) {
    std::vector<Cell> cells(size_t(song.rows) * song.channels);
    auto at = [&](int row, int ch) -> Cell& { return cells[size_t(row) * song.channels + ch]; };
    for (int ch = 0; ch < song.channels; ++ch) {
      const int pan = roles[ch] <= Snare ? 128 : (ch * 97 + 40) % 256;
      at(0, ch).pan = ch % 5 == 0 ? 128 : pan;  // some at the centre, some hard
      if (ch % 11 == 3) at(0, ch).pan = ch % 2 ? 0 : 255;
    }
    int layer[8] = {};
    for (int ch = 0; ch < song.channels; ++ch) {
      const Kind kind = roles[ch];
      const int nth = layer[kind]++;
      for (int row = 0; row < song.rows; ++row) {
        const int quarter = row / 16;
        const int root = 36 + progression[(p * 4 + quarter) % 8];
        const int chord[] = {root, root + (quarter % 2 ? 4 : 3), root + 7, root + 10, root + 12};
        Cell& c = at(row, ch);
        const int beat = row % 16;
        switch (kind) {
          case Kick:
            if (beat == 0 || beat == 8 || (beat == 10 && rng.Below(3) == 0)) c.note = 48;
            break;
          case Snare:
            if (beat == 4 || beat == 12 || (beat == 15 && rng.Below(4) == 0)) c.note = 48;
            break;
          case Hat:
            if ((row + nth) % 2 == 0) {
              c.note = 48;
              c.volume = 20 + rng.Below(30);
            }
            break;
          case Bass:
            if (row % 2 == nth % 2) {
              c.note = chord[rng.Below(3) == 0 ? 2 : 0] - 12 + 12 * nth;
              c.volume = 40 + rng.Below(24);
            } else if (beat == 15) {
              c.keyOff = true;
            }
            break;
          case Pad:
          case Strings:
            if (beat == 0) {
              c.note = chord[nth % 5] + (kind == Strings ? 12 : 0) + 12 * (nth / 5);
              c.volume = 36 + rng.Below(20);
            } else if (beat == 14 && (p + quarter + nth) % 3 == 0) {
              c.keyOff = true;
            }
            break;
          case Pluck:
            c.note = chord[(row + nth) % 4] + 12 + 12 * ((row / 4 + nth) % 2);
            c.volume = 48 - 10 * nth + rng.Below(8);
            break;
          case Bell:
            if ((row + 4 * nth) % 8 == 0) {
              c.note = chord[rng.Below(5)] + 24;
              c.volume = 30 + rng.Below(30);
            }
            break;
        }
        if (c.note >= 0) c.instrument = int(kind) + 1;
      }
    }
    for (int ch = 0; ch < song.channels; ++ch) {
      if (roles[ch] != Bell || ch % 2 == 0) continue;
      // Odd bell channels carry the melody instead: it walks the scale, and
      // now and then a note is cut short.
      for (int row = 0; row < song.rows; ++row) {
        Cell& c = at(row, ch);
        c = Cell{-1, 0, -1, false, false, c.pan};
        if (row % 2 == 0 && rng.Below(3) != 0) {
          melody = std::max(0, std::min(13, melody + rng.Below(5) - 2));
          c.note = 48 + scale[melody % 7] + 12 * (melody / 7) + progression[(p * 4 + row / 16) % 8] % 3;
          c.instrument = Strings + 1;
          c.volume = 44 + rng.Below(16);
        } else if (rng.Below(8) == 0) {
          c.cut = true;
        }
      }
    }
    for (Cell& c : cells)
      if (c.volume >= 0) c.volume = (c.volume + headroom / 2) / headroom;
    song.patterns.push_back(std::move(cells));
  }
  return song;
}

// ---- Writers -----------------------------------------------------------------

struct Bytes {
  std::vector<uint8_t> b;
  void U8(int v) { b.push_back(uint8_t(v)); }
  void U16(int v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(uint32_t v) {
    U16(int(v & 0xFFFF));
    U16(int(v >> 16));
  }
  void U16BE(int v) {
    U8((v >> 8) & 0xFF);
    U8(v & 0xFF);
  }
  void Text(const std::string& s, size_t n) {
    for (size_t i = 0; i < n; ++i) U8(i < s.size() ? s[i] : 0);
  }
  void Zeros(size_t n) { b.insert(b.end(), n, 0); }
  void Put32At(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  }
  void Put16At(size_t at, int v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
  }
  size_t Size() const { return b.size(); }
};

int To8(double v) { return std::max(-128, std::min(127, int(std::lround(v * 127)))); }
int To16(double v) { return std::max(-32768, std::min(32767, int(std::lround(v * 32767)))); }

// bits: 8 or 16, the samples' resolution.
std::vector<uint8_t> WriteXm(const Song& song, const std::vector<Sample>& samples, const std::string& title,
                             int bits) {
  const uint32_t bytes = bits / 8;
  Bytes f;
  f.Text("Extended Module: ", 17);
  f.Text(title, 20);
  f.U8(0x1A);
  f.Text("tolv-make-songs", 20);
  f.U16(0x104);
  f.U32(276);
  f.U16(int(song.patterns.size()));  // one order per pattern
  f.U16(0);
  f.U16(song.channels);
  f.U16(int(song.patterns.size()));
  f.U16(int(samples.size()));
  f.U16(1);  // linear frequencies
  f.U16(song.speed);
  f.U16(song.tempo);
  for (int i = 0; i < 256; ++i) f.U8(i < int(song.patterns.size()) ? i : 0);

  for (const auto& cells : song.patterns) {
    Bytes d;
    for (const Cell& c : cells) {
      int fields = 0;
      if (c.note >= 0 || c.keyOff) fields |= 1;
      if (c.instrument > 0) fields |= 2;
      if (c.volume >= 0 || c.cut) fields |= 4;
      if (c.pan >= 0) fields |= 8 | 16;
      d.U8(0x80 | fields);
      if (fields & 1) d.U8(c.keyOff ? 97 : c.note + 1);
      if (fields & 2) d.U8(c.instrument);
      if (fields & 4) d.U8(c.cut ? 0x10 : 0x10 + c.volume);
      if (fields & 8) {
        d.U8(8);
        d.U8(c.pan);
      }
    }
    f.U32(9);
    f.U8(0);
    f.U16(song.rows);
    f.U16(int(d.Size()));
    f.b.insert(f.b.end(), d.b.begin(), d.b.end());
  }

  for (const Sample& s : samples) {
    const size_t start = f.Size();
    f.U32(263);
    f.Text(s.name, 22);
    f.U8(0);
    f.U16(1);
    f.U32(40);
    f.Zeros(96);  // every note plays sample 0
    const Envelope& e = s.envelope;
    for (int i = 0; i < 12; ++i) {
      f.U16(i < int(e.points.size()) ? e.points[i].first : 0);
      f.U16(i < int(e.points.size()) ? e.points[i].second : 0);
    }
    f.Zeros(48);  // no pan envelope
    f.U8(int(e.points.size()));
    f.U8(0);
    f.U8(e.sustain < 0 ? 0 : e.sustain);
    f.U8(0);
    f.U8(0);
    f.Zeros(3);
    f.U8(e.points.empty() ? 0 : 1 | (e.sustain >= 0 ? 2 : 0));
    f.U8(0);
    f.Zeros(4);  // no vibrato
    f.U16(e.fadeout);
    f.Zeros(2);
    f.Zeros(263 - (f.Size() - start));
    // The sample header (lengths in bytes), then its data as deltas.
    f.U32(bytes * uint32_t(s.wave.size()));
    f.U32(bytes * uint32_t(s.loopStart));
    f.U32(bytes * uint32_t(s.loop ? s.loopEnd - s.loopStart : 0));
    f.U8(s.volume);
    f.U8(0);
    f.U8(s.loop | (bits == 16 ? 16 : 0));
    f.U8(128);
    f.U8(s.relativeNote & 0xFF);
    f.U8(0);
    f.Text(s.name, 22);
    int last = 0;
    for (double v : s.wave) {
      const int x = bits == 16 ? To16(v) : To8(v);
      if (bits == 16)
        f.U16((x - last) & 0xFFFF);
      else
        f.U8((x - last) & 0xFF);
      last = x;
    }
  }
  return f.b;
}

std::vector<uint8_t> WriteIt(const Song& song, const std::vector<Sample>& samples, const std::string& title,
                             int bits) {
  Bytes f;
  const int orders = int(song.patterns.size());
  f.Text("IMPM", 4);
  f.Text(title, 26);
  f.U16(0x1004);
  f.U16(orders + 1);
  f.U16(0);
  f.U16(int(samples.size()));
  f.U16(int(song.patterns.size()));
  f.U16(0x214);
  f.U16(0x214);
  f.U16(1 | 8);  // stereo, linear slides, sample mode
  f.U16(0);
  f.U8(128);
  f.U8(48);
  f.U8(song.speed);
  f.U8(song.tempo);
  f.U8(128);
  f.U8(0);
  f.U16(0);
  f.U32(0);
  f.U32(0);
  for (int c = 0; c < 64; ++c) f.U8(c < song.channels ? 32 : 128 + 32);
  for (int c = 0; c < 64; ++c) f.U8(64);
  for (int i = 0; i < orders; ++i) f.U8(i);
  f.U8(255);
  const size_t sampleTable = f.Size();
  f.Zeros(4 * samples.size());
  const size_t patternTable = f.Size();
  f.Zeros(4 * song.patterns.size());

  std::vector<size_t> headers;
  for (const Sample& s : samples) {
    headers.push_back(f.Size());
    f.Put32At(sampleTable + 4 * (headers.size() - 1), uint32_t(f.Size()));
    f.Text("IMPS", 4);
    f.Text(s.name, 12);
    f.U8(0);
    f.U8(64);
    f.U8(1 | (bits == 16 ? 2 : 0) | (s.loop ? 16 : 0) | (s.loop == 2 ? 64 : 0));
    f.U8(s.volume);
    f.Text(s.name, 26);
    f.U8(1);  // signed data
    f.U8(32);
    f.U32(uint32_t(s.wave.size()));
    f.U32(uint32_t(s.loopStart));
    f.U32(uint32_t(s.loop ? s.loopEnd : 0));
    f.U32(uint32_t(std::lround(8363.0 * std::pow(2.0, s.relativeNote / 12.0))));
    f.U32(0);
    f.U32(0);
    f.U32(0);  // data offset, filled below
    f.U32(0);
  }
  for (size_t i = 0; i < samples.size(); ++i) {
    f.Put32At(headers[i] + 0x48, uint32_t(f.Size()));
    for (double v : samples[i].wave) {
      if (bits == 16)
        f.U16(To16(v) & 0xFFFF);
      else
        f.U8(To8(v) & 0xFF);
    }
  }
  for (size_t p = 0; p < song.patterns.size(); ++p) {
    Bytes d;
    for (int row = 0; row < song.rows; ++row) {
      for (int ch = 0; ch < song.channels; ++ch) {
        const Cell& c = song.patterns[p][size_t(row) * song.channels + ch];
        int mask = 0;
        if (c.note >= 0 || c.keyOff || c.cut) mask |= 1;
        if (c.instrument > 0) mask |= 2;
        if (c.volume >= 0) mask |= 4;
        if (c.pan >= 0) mask |= 8;
        if (!mask) continue;
        d.U8((ch + 1) | 0x80);
        d.U8(mask);
        // IT's C-5 plays the sample at its own rate, XM's C-4.
        if (mask & 1) d.U8(c.cut ? 254 : c.keyOff ? 255 : c.note + 12);
        if (mask & 2) d.U8(c.instrument);
        if (mask & 4) d.U8(c.volume);
        if (mask & 8) {
          d.U8(24);  // Xxx: set panning
          d.U8(c.pan);
        }
      }
      d.U8(0);
    }
    f.Put32At(patternTable + 4 * p, uint32_t(f.Size()));
    f.U16(int(d.Size()));
    f.U16(song.rows);
    f.U32(0);
    f.b.insert(f.b.end(), d.b.begin(), d.b.end());
  }
  return f.b;
}

// ProTracker's periods of its three octaves; the sample sounds at its own
// rate at 428 (C-2), which stands for note 48 here.
constexpr int kModPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                 428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// A 4-channel "M.K." module. MOD has neither relative notes nor pans, so
// notes are transposed by the sample's relative note (folded by octaves into
// the three of ProTracker) and the Amiga's fixed pans hold; volumes become
// Cxx, key offs and note cuts C00. Ping-pong loops play forward.
std::vector<uint8_t> WriteMod(const Song& song, const std::vector<Sample>& samples,
                              const std::string& title) {
  Bytes f;
  f.Text(title, 20);
  for (int i = 0; i < 31; ++i) {
    const Sample* s = i < int(samples.size()) ? &samples[i] : nullptr;
    const int words = s ? int((s->wave.size() + 1) / 2) : 0;
    f.Text(s ? s->name : "", 22);
    f.U16BE(words);
    f.U8(0);  // finetune
    f.U8(s ? s->volume : 0);
    f.U16BE(s && s->loop ? s->loopStart / 2 : 0);
    f.U16BE(s && s->loop ? words - s->loopStart / 2 : 1);
  }
  f.U8(int(song.patterns.size()));
  f.U8(127);
  for (int i = 0; i < 128; ++i) f.U8(i < int(song.patterns.size()) ? i : 0);
  f.Text("M.K.", 4);
  for (const auto& cells : song.patterns) {
    for (const Cell& c : cells) {
      int period = 0, effect = 0, param = 0;
      if (c.note >= 0 && c.instrument > 0) {
        int m = c.note + samples[size_t(c.instrument - 1)].relativeNote;
        while (m < 36) m += 12;
        while (m > 71) m -= 12;
        period = kModPeriods[m - 36];
      }
      if (c.volume >= 0) effect = 0xC, param = c.volume;
      if (c.keyOff || c.cut) effect = 0xC, param = 0;
      f.U8((c.instrument & 0xF0) | (period >> 8));
      f.U8(period & 0xFF);
      f.U8((c.instrument & 0x0F) << 4 | effect);
      f.U8(param);
    }
  }
  for (const Sample& s : samples) {
    for (double v : s.wave) f.U8(To8(v) & 0xFF);
    if (s.wave.size() % 2) f.U8(0);
  }
  return f.b;
}

// A Scream Tracker 3 module with unsigned 8-bit samples. Channels take
// their pans from the pan table (the pans of the first pattern); key offs
// and note cuts are note cuts (^^).
std::vector<uint8_t> WriteS3m(const Song& song, const std::vector<Sample>& samples,
                              const std::string& title) {
  Bytes f;
  const int orders = int(song.patterns.size()) + 1;  // an even count, with the end mark
  const int paddedOrders = orders + (orders % 2);
  f.Text(title, 28);
  f.U8(0x1A);
  f.U8(16);
  f.U16(0);
  f.U16(paddedOrders);
  f.U16(int(samples.size()));
  f.U16(int(song.patterns.size()));
  f.U16(0);
  f.U16(0x1320);
  f.U16(2);  // unsigned samples
  f.Text("SCRM", 4);
  f.U8(64);
  f.U8(song.speed);
  f.U8(song.tempo);
  f.U8(0x80 | 48);  // stereo
  f.U8(0);
  f.U8(252);  // the pan table follows
  f.Zeros(8);
  f.U16(0);
  for (int c = 0; c < 32; ++c) f.U8(c < song.channels ? (c % 2 ? 8 + c / 2 : c / 2) : 255);
  for (int i = 0; i < paddedOrders; ++i) f.U8(i < orders - 1 ? i : 255);
  const size_t instrumentPointers = f.Size();
  f.Zeros(2 * samples.size());
  const size_t patternPointers = f.Size();
  f.Zeros(2 * song.patterns.size());
  for (int c = 0; c < 32; ++c) {
    const int pan = c < song.channels ? song.patterns[0][size_t(c)].pan : -1;
    f.U8(pan < 0 ? 0 : 0x20 | (pan >> 4));
  }
  auto align = [&f] { f.Zeros((16 - f.Size() % 16) % 16); };

  std::vector<size_t> headers;
  for (size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    align();
    headers.push_back(f.Size());
    f.Put16At(instrumentPointers + 2 * i, int(f.Size() / 16));
    f.U8(1);
    f.Text(s.name, 12);
    f.Zeros(3);  // data pointer, filled below
    f.U32(uint32_t(s.wave.size()));
    f.U32(uint32_t(s.loop ? s.loopStart : 0));
    f.U32(uint32_t(s.loop ? s.loopEnd : 0));
    f.U8(s.volume);
    f.U8(0);
    f.U8(0);
    f.U8(s.loop ? 1 : 0);
    f.U32(uint32_t(std::lround(8363.0 * std::pow(2.0, s.relativeNote / 12.0))));
    f.Zeros(12);
    f.Text(s.name, 28);
    f.Text("SCRS", 4);
  }
  for (size_t p = 0; p < song.patterns.size(); ++p) {
    align();
    f.Put16At(patternPointers + 2 * p, int(f.Size() / 16));
    Bytes d;
    for (int row = 0; row < song.rows; ++row) {
      for (int ch = 0; ch < song.channels; ++ch) {
        const Cell& c = song.patterns[p][size_t(row) * song.channels + ch];
        const bool note = c.note >= 0 || c.keyOff || c.cut;
        const int what = (note ? 0x20 : 0) | (c.volume >= 0 ? 0x40 : 0);
        if (!what) continue;
        d.U8(ch | what);
        if (note) {
          d.U8(c.note >= 0 ? (c.note / 12) << 4 | c.note % 12 : 254);
          d.U8(c.note >= 0 ? c.instrument : 0);
        }
        if (c.volume >= 0) d.U8(c.volume);
      }
      d.U8(0);
    }
    f.U16(int(d.Size()) + 2);
    f.b.insert(f.b.end(), d.b.begin(), d.b.end());
  }
  for (size_t i = 0; i < samples.size(); ++i) {
    align();
    const size_t at = f.Size() / 16;
    f.b[headers[i] + 13] = uint8_t(at >> 16);
    f.Put16At(headers[i] + 14, int(at & 0xFFFF));
    for (double v : samples[i].wave) f.U8((To8(v) + 128) & 0xFF);
  }
  return f.b;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  CReplaceFile file;
  return file.Open(path) && file.Write(bytes.data(), bytes.size()) && file.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tolv-make-songs DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::vector<Sample> samples = Instruments(7);

  // 24 channels: drums, two basses, pads and strings, four plucks, bells and melody.
  std::vector<Kind> xmRoles = {Kick,  Snare, Hat,   Hat,   Bass,    Bass,    Pad,     Pad,
                               Pad,   Pad,   Pad,   Pad,   Strings, Strings, Strings, Strings,
                               Pluck, Pluck, Pluck, Pluck, Bell,    Bell,    Bell,    Bell};
  Song xm = Compose(xmRoles, 23, 11);  // 23 x 64 rows at 125 BPM, speed 6
  std::vector<Kind> itRoles = xmRoles;
  for (Kind k : {Pad, Pad, Pad, Pad, Strings, Strings, Pluck, Pluck}) itRoles.push_back(k);
  Song it = Compose(itRoles, 9, 29);
  // The light songs: an odd-numbered bell channel carries the melody.
  const Song mod = Compose({Kick, Bass, Pad, Bell}, 24, 41, 2);
  const Song s3m = Compose({Kick, Snare, Hat, Bass, Pad, Strings, Bell, Bell}, 20, 53, 3);
  const Song xm16 = Compose({Kick, Hat, Bass, Pad, Pluck, Bell}, 20, 67, 2);
  const Song loops = Compose({Bass, Pad, Strings, Strings, Bell, Bell}, 20, 79, 2);

  struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } files[] = {{"dense8.xm", WriteXm(xm, samples, "tolv dense 8-bit", 8)},
               {"dense16.it", WriteIt(it, samples, "tolv dense 16-bit", 16)},
               {"light4.mod", WriteMod(mod, samples, "tolv light 4 ch")},
               {"light8.s3m", WriteS3m(s3m, samples, "tolv light 8 channels")},
               {"light16.xm", WriteXm(xm16, samples, "tolv light 16-bit", 16)},
               {"loops.it", WriteIt(loops, samples, "tolv light loops", 8)},
               {"driver8.spc", WriteSpcSong()}};
  for (const auto& file : files) {
    const std::string path = dir + "/" + file.name;
    if (!WriteFile(path, file.bytes)) {
      std::fprintf(stderr, "tolv-make-songs: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
