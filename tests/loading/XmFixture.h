/*
 * Builds an XM image in one call to Build: a 336-byte header with the order list at offset 80,
 * each pattern as a 9-byte header and its packed cells, then each instrument. Each instrument
 * carries its sample headers followed by all of their data. Cells are looked up per row and
 * channel in the pattern's list. The instrument header grows from 29 to 263 bytes only when the
 * instrument has samples. `rows` needs an entry for every pattern.
 */
#pragma once
// Tiny XM modules written by the tests: header, orders, packed patterns
// from a list of cells, instruments with envelopes, key maps and
// delta-coded sample data.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "support/LittleEndian.h"

namespace xmtest {

struct Cell {
  int row, channel;
  // Fields left at 0 are not written, so a zero value cannot be told apart from an absent field.
  int note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

struct XmSampleSpec {
  std::vector<uint8_t> deltas;  // stored bytes (delta-coded)
  uint32_t loopStart = 0, loopLength = 0;
  int volume = 64, fineTune = 0, type = 0, pan = 128, relativeNote = 0;
};

struct XmInstrumentSpec {
  std::vector<XmSampleSpec> samples;
  uint8_t map[96] = {};
  std::vector<std::pair<int, int>> volumePoints, panPoints;
  int volumeCount = -1;  // -1: the number of points
  int volumeType = 0, panType = 0, volumeSustain = 0, volumeLoopStart = 0, volumeLoopEnd = 0;
  int fadeout = 0;
};

struct XmWriter {
  int channels = 2, speed = 6, tempo = 125, restart = 0, flags = 1;
  std::vector<uint8_t> orders = {0};
  std::vector<int> rows = {64};
  std::vector<std::vector<Cell>> patterns = {{}};
  std::vector<XmInstrumentSpec> instruments;
  // -1 writes patterns.size(); any other value writes a count that disagrees with the patterns
  // that follow.
  int patternCountOverride = -1;

  std::vector<uint8_t> Build() const {
    // 336 is the 60 bytes before the header size field plus the 276 that field announces.
    std::vector<uint8_t> f(336, 0);
    std::memcpy(f.data(), "Extended Module: tiny", 21);
    tolvtest::PutLe16(f, 58, 0x104);
    tolvtest::PutLe32(f, 60, 276);
    tolvtest::PutLe16(f, 64, uint32_t(orders.size()));
    tolvtest::PutLe16(f, 66, uint32_t(restart));
    tolvtest::PutLe16(f, 68, uint32_t(channels));
    tolvtest::PutLe16(f, 70, uint32_t(patternCountOverride >= 0 ? patternCountOverride : patterns.size()));
    tolvtest::PutLe16(f, 72, uint32_t(instruments.size()));
    tolvtest::PutLe16(f, 74, uint32_t(flags));
    tolvtest::PutLe16(f, 76, uint32_t(speed));
    tolvtest::PutLe16(f, 78, uint32_t(tempo));
    // Orders start at offset 80, and the song length field counts them.
    std::copy(orders.begin(), orders.end(), f.begin() + 80);
    for (size_t j = 0; j < patterns.size(); ++j) {
      std::vector<uint8_t> packed;
      for (int row = 0; row < rows[j]; ++row)
        for (int ch = 0; ch < channels; ++ch) {
          const Cell* c = nullptr;
          for (const Cell& x : patterns[j])
            if (x.row == row && x.channel == ch) c = &x;
          if (!c) {
            // A lone 0x80 is a flag byte with no fields: one byte per empty cell.
            packed.push_back(0x80);
            continue;
          }
          // Flag-byte cells, except a note-led five-byte cell when all are set.
          const int v[5] = {c->note, c->instrument, c->volume, c->effect, c->param};
          uint8_t flag = 0x80;
          // Bit i is set for each nonzero field, in the order note, instrument, volume, effect,
          // param: note 49 with instrument 1 alone packs as 0x83 49 1.
          for (int i = 0; i < 5; ++i)
            if (v[i]) flag |= uint8_t(1 << i);
          // With all five fields set, the five bytes go out without a flag, led by the note.
          if (flag == 0x9F) {
            for (int i = 0; i < 5; ++i) packed.push_back(uint8_t(v[i]));
          } else {
            packed.push_back(flag);
            for (int i = 0; i < 5; ++i)
              if (v[i]) packed.push_back(uint8_t(v[i]));
          }
        }
      const size_t at = f.size();
      f.resize(at + 9);
      // The pattern header holds its own length 9, packing byte 0 at +4, the row count at +5 and
      // the packed size at +7.
      tolvtest::PutLe32(f, at, 9);
      tolvtest::PutLe16(f, at + 5, uint32_t(rows[j]));
      tolvtest::PutLe16(f, at + 7, uint32_t(packed.size()));
      f.insert(f.end(), packed.begin(), packed.end());
    }
    for (const XmInstrumentSpec& ins : instruments) {
      const size_t at = f.size();
      const bool any = !ins.samples.empty();
      // Without samples the header stops after the sample count; with samples it adds the sample
      // header size, key map, envelopes, counts, types and fadeout.
      const size_t size = any ? 263 : 29;
      f.resize(at + size);
      tolvtest::PutLe32(f, at, uint32_t(size));
      std::memcpy(&f[at + 4], "instrument", 10);
      tolvtest::PutLe16(f, at + 27, uint32_t(ins.samples.size()));
      if (any) {
        tolvtest::PutLe32(f, at + 29, 40);
        std::memcpy(&f[at + 33], ins.map, 96);
        // Envelope points take 4 bytes each, x then y, with volume points from +129 and pan points
        // from +177.
        for (size_t i = 0; i < ins.volumePoints.size(); ++i) {
          tolvtest::PutLe16(f, at + 129 + 4 * i, uint32_t(ins.volumePoints[i].first));
          tolvtest::PutLe16(f, at + 131 + 4 * i, uint32_t(ins.volumePoints[i].second));
        }
        for (size_t i = 0; i < ins.panPoints.size(); ++i) {
          tolvtest::PutLe16(f, at + 177 + 4 * i, uint32_t(ins.panPoints[i].first));
          tolvtest::PutLe16(f, at + 179 + 4 * i, uint32_t(ins.panPoints[i].second));
        }
        // volumeCount lets a test write a point count that differs from the points actually
        // written.
        f[at + 225] = uint8_t(ins.volumeCount >= 0 ? ins.volumeCount : int(ins.volumePoints.size()));
        f[at + 226] = uint8_t(ins.panPoints.size());
        f[at + 227] = uint8_t(ins.volumeSustain);
        f[at + 228] = uint8_t(ins.volumeLoopStart);
        f[at + 229] = uint8_t(ins.volumeLoopEnd);
        f[at + 233] = uint8_t(ins.volumeType);
        f[at + 234] = uint8_t(ins.panType);
        tolvtest::PutLe16(f, at + 239, uint32_t(ins.fadeout));
      }
      // All sample headers come first, 40 bytes each, and each length is the stored byte count;
      // the data follows in the same order.
      for (const XmSampleSpec& s : ins.samples) {
        const size_t h = f.size();
        f.resize(h + 40);
        tolvtest::PutLe32(f, h, uint32_t(s.deltas.size()));
        tolvtest::PutLe32(f, h + 4, s.loopStart);
        tolvtest::PutLe32(f, h + 8, s.loopLength);
        f[h + 12] = uint8_t(s.volume);
        f[h + 13] = uint8_t(int8_t(s.fineTune));
        f[h + 14] = uint8_t(s.type);
        f[h + 15] = uint8_t(s.pan);
        f[h + 16] = uint8_t(int8_t(s.relativeNote));
        std::memcpy(&f[h + 18], "smp", 3);
      }
      for (const XmSampleSpec& s : ins.samples) f.insert(f.end(), s.deltas.begin(), s.deltas.end());
    }
    return f;
  }
};

}  // namespace xmtest
