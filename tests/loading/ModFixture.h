/*
 * Builds MOD files byte by byte from a TinyMod description, and turns an event stream back into
 * words a test can compare. TinyMod holds the header fields, a sparse map of pattern cells and 31
 * sample headers. Bytes lays these out as the 1084-byte header, then the pattern block sized by
 * Patterns, then the sample data, and Write saves that image. Describe walks a stream of note and
 * opcode events, each followed by a variable-length wait except the end and loop markers.
 * LoopingMod fills three patterns with a regular note grid.
 */
#pragma once
// Tiny MOD files written by the tests, and a decoder that lists a track's
// events in a form the tests can compare.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "loading/mod/ModPeriods.h"

namespace modtest {

struct Cell {
  int period = 0, sample = 0, effect = 0, param = 0;
};

struct SampleSpec {
  int words = 0, fine = 0, volume = 64, loopStartWords = 0, loopWords = 0;
  std::string name;
};

struct TinyMod {
  std::string title = "tiny";
  std::string magic = "M.K.";
  int channels = 4;
  int songLength = 1;
  int restart = 127;
  std::vector<int> orders{0};
  std::map<std::tuple<int, int, int>, Cell> cells;  // (pattern, row, channel)
  SampleSpec samples[31];
  std::map<int, std::vector<int8_t>> sampleBytes;  // a sample's own data; others get a made-up pattern
  // When false, the image ends at PatternEnd and the file has headers and patterns but no sample
  // data.
  bool withSampleData = true;

  // Cells are sparse: unset ones stay zero in the pattern block, and a later Set on the same
  // pattern, row and channel replaces the earlier cell.
  void Set(int pattern, int row, int channel, Cell c) { cells[{pattern, row, channel}] = c; }

  // Counts patterns as the highest entry among all 128 order slots plus one, with slots past the
  // vector counting as 0; entries past songLength still count, so orders {0, 1, 2} give 3 and an
  // empty vector gives 1.
  int Patterns() const {
    int highest = 0;
    for (int i = 0; i < 128; ++i) {
      int o = i < int(orders.size()) ? orders[i] : 0;
      if (o > highest) highest = o;
    }
    return highest + 1;
  }

  // Each pattern is 64 rows of `channels` cells, 4 bytes each: 3 patterns of 4 channels end at
  // 1084 + 3072 = 4156.
  size_t PatternEnd() const { return 1084 + size_t(Patterns()) * 256 * channels; }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b(1084, 0);
    // The title is cut at 20 bytes and the rest of its field stays zero.
    for (size_t i = 0; i < title.size() && i < 20; ++i) b[i] = uint8_t(title[i]);
    for (int s = 0; s < 31; ++s) {
      // Sample headers are 30 bytes each from offset 20, so the 31st ends at 950, where the song
      // length and restart bytes follow.
      uint8_t* h = &b[20 + 30 * s];
      const SampleSpec& sp = samples[s];
      for (size_t i = 0; i < sp.name.size() && i < 22; ++i) h[i] = uint8_t(sp.name[i]);
      // Length, loop start and loop length are big-endian word counts; only the low nibble of fine
      // is kept, so -1 is written as 15.
      h[22] = uint8_t(sp.words >> 8), h[23] = uint8_t(sp.words);
      h[24] = uint8_t(sp.fine & 0x0F);
      h[25] = uint8_t(sp.volume);
      h[26] = uint8_t(sp.loopStartWords >> 8), h[27] = uint8_t(sp.loopStartWords);
      h[28] = uint8_t(sp.loopWords >> 8), h[29] = uint8_t(sp.loopWords);
    }
    b[950] = uint8_t(songLength);
    b[951] = uint8_t(restart);
    for (size_t i = 0; i < orders.size() && i < 128; ++i) b[952 + i] = uint8_t(orders[i]);
    // The magic fills 1080 to 1083 and closes the header; a shorter magic leaves the rest zero.
    for (int i = 0; i < 4 && i < int(magic.size()); ++i) b[1080 + i] = uint8_t(magic[i]);
    int patterns = Patterns();
    b.resize(PatternEnd(), 0);
    for (const auto& [key, c] : cells) {
      auto [p, r, ch] = key;
      // Cells in patterns past Patterns() or on channels past the count are dropped.
      if (p >= patterns || ch >= channels) continue;
      // Row r of pattern p starts at 1084 + (p * 64 + r) * channels * 4.
      uint8_t* q = &b[1084 + ((size_t(p) * 64 + r) * channels + ch) * 4];
      // The sample number is split across bytes 0 and 2, and the 12-bit period across bytes 0 and
      // 1: sample 17, period 428, effect 12 and param 64 give 0x11 0xAC 0x1C 0x40.
      q[0] = uint8_t((c.sample & 0xF0) | ((c.period >> 8) & 0x0F));
      q[1] = uint8_t(c.period);
      q[2] = uint8_t(((c.sample & 0x0F) << 4) | (c.effect & 0x0F));
      q[3] = uint8_t(c.param);
    }
    // Sample data follows in slot order, words * 2 bytes per slot.
    if (withSampleData)
      for (int s = 0; s < 31; ++s)
        for (int i = 0; i < samples[s].words * 2; ++i) {
          // A sampleBytes entry for the slot supplies its bytes, padded with zeros when short and
          // cut when long; every other slot gets (i * 7) & 0xFF.
          const auto own = sampleBytes.find(s);
          if (own == sampleBytes.end())
            b.push_back(uint8_t((i * 7) & 0xFF));
          else
            b.push_back(i < int(own->second.size()) ? uint8_t(own->second[size_t(i)]) : 0);
        }
    return b;
  }

  // Returns the path whether or not the file opened; open and write errors are not reported.
  std::string Write(const std::string& path) const {
    std::vector<uint8_t> bytes = Bytes();
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
      fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
    return path;
  }
};

// A stream as text, one event per word: "n24" note (default volume),
// "n24v50" note with a velocity, "sel24:<op>" SelectNote, "first:<op>",
// opcodes by name with their argument ("vol255", "svol-8", "pan-128",
// "ins0", "spb5", "setpb0", "off512", "slide36", "cut", "tempo33",
// "etempo33", "base2500", "ls0" loop start, "le" loop end, "end"), and
// waits as "w6" whenever a delta is not 0.
inline std::string Describe(const uint8_t* p, size_t n) {
  std::string out;
  size_t i = 0;
  // Puts one space between words and none before the first.
  auto sep = [&] {
    if (!out.empty()) out += ' ';
  };
  // Reads a big-endian variable-length number of seven bits per byte while the top bit is set; a
  // fourth byte adds all eight of its bits. 0x81 0x00 gives 128, 0x06 gives 6, and reading stops
  // at n.
  auto var = [&]() {
    int64_t v = 0;
    for (int k = 0; k < 4 && i < n; ++k) {
      uint8_t b = p[i++];
      if (k == 3) {
        v = (v << 7) + b;
        break;
      }
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) break;
    }
    return v;
  };
  // Past the end of the stream these readers return 0 and advance no further.
  auto s8 = [&]() { return i < n ? int(int8_t(p[i++])) : 0; };
  auto u8 = [&]() { return i < n ? int(p[i++]) : 0; };
  // Little-endian: 0x00 0x02 gives 512.
  auto u16 = [&]() {
    int v = u8();
    return v | (u8() << 8);
  };
  auto s32 = [&]() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= uint32_t(u8()) << (8 * k);
    return int32_t(v);
  };
  // The op after a note or SelectNote.
  auto voiceOp = [&]() -> std::string {
    // A byte below 0x80 is the note's velocity, shown as "v"; 0x90 adds nothing, so the note keeps
    // its default volume.
    int b = u8();
    if (b < 0x80) return "v" + std::to_string(b);
    switch (b) {
      case 0x90:
        return "";
      case 0x91:
        return ":keyoff";
      case 0x93:
        return ":slide" + std::to_string(u8());
      case 0x97:
        return ":spb" + std::to_string(s8());
      case 0x9C:
        return ":off" + std::to_string(u16());
      case 0x9E:
        return ":cut";
      default:
        return ":op" + std::to_string(b);
    }
  };
  while (i < n) {
    int code = p[i++];
    // Every event except end and the loop markers is followed by a wait.
    bool delta = true;
    sep();
    if (code < 0x80) {
      out += "n" + std::to_string(code) + voiceOp();
    } else {
      switch (code) {
        case 0x80:
          out += "end";
          delta = false;
          break;
        case 0x81: {
          int kind = u8();
          int32_t v = s32();
          static const char* names[] = {"tempo", "base", "etempo", "ebase"};
          // The kind byte picks the name; kinds from 4 up print as "tempo?".
          out += (kind < 4 ? names[kind] : "tempo?") + std::to_string(v);
          break;
        }
        case 0x84: {
          int kind = u8();
          // Kind 0 is the loop start, with a variable-length argument; any other kind is the loop
          // end.
          if (kind == 0)
            out += "ls" + std::to_string(var());
          else
            out += "le";
          delta = false;
          break;
        }
        case 0x90:
          out += "nop";
          break;
        case 0x92: {
          int note = u8();
          out += "sel" + std::to_string(note) + voiceOp();
          break;
        }
        case 0x95:
          out += "setpb" + std::to_string(s8());
          break;
        case 0x97:
          out += "spb" + std::to_string(s8());
          break;
        case 0x9E:
          out += "cut";
          break;
        case 0xA0:
          out += "vol" + std::to_string(u8());
          break;
        case 0xA1:
          out += "svol" + std::to_string(s8());
          break;
        case 0xA8:
          out += "ins" + std::to_string(u8());
          break;
        case 0xAC:
          out += "pan" + std::to_string(s8());
          break;
        default:
          out += "op" + std::to_string(code);
          break;
      }
    }
    // Zero waits are still read, so the position stays in step, but they are not shown.
    if (delta) {
      int64_t d = var();
      if (d) out += " w" + std::to_string(d);
    }
  }
  // "nop w6" reads better as "w6".
  std::string clean;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t at = out.find("nop w", pos);
    if (at == std::string::npos) {
      clean += out.substr(pos);
      break;
    }
    clean += out.substr(pos, at - pos);
    // Skipping past "nop " keeps the "w" that follows, so "n24 nop w6" becomes "n24 w6"; a nop
    // with no wait stays "nop".
    pos = at + 4;
  }
  return clean;
}

// Three orders of notes on every channel, looping (restart 0): a note
// every fourth row, the period at table index base + (row + channel +
// shift) % span.
inline TinyMod LoopingMod(int base = 24, int span = 12, int shift = 0) {
  TinyMod m;
  m.songLength = 3;
  m.orders = {0, 1, 2};
  // Slot 0 holds 2000 words at fine 0 and volume 64, looping over its whole length; with no
  // sampleBytes entry it gets the made-up data.
  m.samples[0] = {2000, 0, 64, 0, 2000, "saw"};
  for (int p = 0; p < 3; ++p)
    for (int row = 0; row < 64; row += 4)
      for (int k = 0; k < 4; ++k)
        m.Set(p, row, k, Cell{ModPeriodTable[base + (row + k + shift) % span], 1, 0, 0});
  return m;
}

}  // namespace modtest
