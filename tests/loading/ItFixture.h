/*
 * Builds Impulse Tracker module bytes in memory from plain spec structs that tests fill in. Build
 * writes a 192-byte header, then the order list, then three zeroed tables of 32-bit offsets for
 * instruments, samples and patterns. Each record is appended at the end of the buffer and its
 * offset is patched into its table entry. A cmwt below 0x200 selects the old instrument record
 * form. Each sample header is followed directly by its data, and patterns are packed cell by cell
 * with a mask byte.
 */
#pragma once
// Tiny IT modules written by the tests: header, orders, instruments of both
// record forms with envelopes, sample headers with their data, and packed
// patterns from a list of cells.
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "support/LittleEndian.h"

namespace ittest {

// row and channel are zero-based. note and volume use -1 for absent, while instrument and effect
// use 0.
struct Cell {
  int row, channel;
  int note = -1, instrument = 0, volume = -1, effect = 0, param = 0;
};

// With frames left at 0, flags bit value 2 selects two-byte frames; for example, 200 data bytes
// with flags 3 give 100 frames.
struct ItSampleSpec {
  std::vector<uint8_t> data;  // as stored
  uint32_t frames = 0;        // 0: from the data (bytes / width)
  int flags = 1, conversion = 1, globalVolume = 64, defaultVolume = 64;
  uint32_t loopBegin = 0, loopEnd = 0, c5 = 8363;
};

// Each node's value is written as a signed byte and its tick as a 16-bit little-endian word.
struct ItEnvelopeSpec {
  int flags = 0;
  std::vector<std::pair<int, int>> nodes;  // {value, tick}
  int loopBegin = 0, loopEnd = 0, sustainBegin = 0, sustainEnd = 0;
};

// table holds 120 keys of two bytes, note then sample.
struct ItInstrumentSpec {
  int nna = 0, dct = 0, dca = 0, fadeout = 0, globalVolume = 128, defaultPan = 0x80;
  uint8_t table[240] = {};  // {note, sample} per key
  ItEnvelopeSpec volume, pan;
  // Maps every key to its own note, all played with the one given sample number.
  void MapAll(int sample) {
    for (int k = 0; k < 120; ++k) {
      table[2 * k] = uint8_t(k);
      table[2 * k + 1] = uint8_t(sample);
    }
  }
};

// The defaults give one empty 64-row pattern, played by order 0 and followed by 255. rows[j] gives
// the row count of patterns[j], so rows must have at least as many entries as patterns.
struct ItWriter {
  int speed = 6, tempo = 125, cmwt = 0x214, channels = 4;
  bool instrumentMode = false;
  std::vector<uint8_t> orders = {0, 255};
  std::vector<int> rows = {64};
  std::vector<std::vector<Cell>> patterns = {{}};
  std::vector<ItInstrumentSpec> instruments;
  std::vector<ItSampleSpec> samples;

  // Six header bytes precede the nodes, with node i at at + 6 + 3i.
  static void PutEnvelope(std::vector<uint8_t>& f, size_t at, const ItEnvelopeSpec& e) {
    f[at] = uint8_t(e.flags);
    f[at + 1] = uint8_t(e.nodes.size());
    f[at + 2] = uint8_t(e.loopBegin);
    f[at + 3] = uint8_t(e.loopEnd);
    f[at + 4] = uint8_t(e.sustainBegin);
    f[at + 5] = uint8_t(e.sustainEnd);
    for (size_t i = 0; i < e.nodes.size(); ++i) {
      f[at + 6 + 3 * i] = uint8_t(int8_t(e.nodes[i].first));
      tolvtest::PutLe16(f, at + 7 + 3 * i, uint32_t(e.nodes[i].second));
    }
  }

  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> f(192, 0);
    std::memcpy(f.data(), "IMPMtiny", 8);
    tolvtest::PutLe16(f, 0x20, uint32_t(orders.size()));
    tolvtest::PutLe16(f, 0x22, uint32_t(instruments.size()));
    tolvtest::PutLe16(f, 0x24, uint32_t(samples.size()));
    tolvtest::PutLe16(f, 0x26, uint32_t(patterns.size()));
    // Offset 0x28 is always 0x214, while 0x2A carries cmwt.
    tolvtest::PutLe16(f, 0x28, 0x214);
    tolvtest::PutLe16(f, 0x2A, uint32_t(cmwt));
    // Instrument mode adds bit value 4 to the header flags word.
    tolvtest::PutLe16(f, 0x2C, instrumentMode ? 5 : 1);
    f[0x32] = uint8_t(speed);
    f[0x33] = uint8_t(tempo);
    // Channels from index `channels` up to 63 get 0xA0 instead of 32.
    for (int c = 0; c < 64; ++c) f[0x40 + c] = c < channels ? 32 : 0xA0;
    f.insert(f.end(), orders.begin(), orders.end());
    // The tables follow the orders directly at four bytes per entry. For example, with 2 orders
    // and one instrument, sample and pattern, they sit at 194, 198 and 202, and records start at
    // 206.
    const size_t insTable = f.size();
    const size_t smpTable = insTable + 4 * instruments.size();
    const size_t patTable = smpTable + 4 * samples.size();
    // The resize zero-fills the table space; the entries are patched as each record is appended.
    f.resize(patTable + 4 * patterns.size());
    // The default cmwt of 0x214 selects the new form.
    const bool old = cmwt < 0x200;
    for (size_t i = 0; i < instruments.size(); ++i) {
      const ItInstrumentSpec& ins = instruments[i];
      const size_t at = f.size();
      tolvtest::PutLe32(f, insTable + 4 * i, uint32_t(at));
      // Both forms reserve 554 bytes per instrument.
      f.resize(at + 554);
      std::memcpy(&f[at], "IMPI", 4);
      std::memcpy(&f[at + 0x20], "instrument", 10);
      std::memcpy(&f[at + 0x40], ins.table, 240);
      if (old) {
        f[at + 0x11] = uint8_t(ins.volume.flags);
        f[at + 0x12] = uint8_t(ins.volume.loopBegin);
        f[at + 0x13] = uint8_t(ins.volume.loopEnd);
        f[at + 0x14] = uint8_t(ins.volume.sustainBegin);
        f[at + 0x15] = uint8_t(ins.volume.sustainEnd);
        tolvtest::PutLe16(f, at + 0x18, uint32_t(ins.fadeout));
        f[at + 0x1A] = uint8_t(ins.nna);
        // The old form stores up to 25 volume nodes as tick then value, filling unused slots with
        // 0xFF; nodes past the 25th are not written.
        for (int n = 0; n < 25; ++n) {
          const bool has = n < int(ins.volume.nodes.size());
          f[at + 0x1F8 + 2 * n] = has ? uint8_t(ins.volume.nodes[n].second) : 0xFF;
          f[at + 0x1F9 + 2 * n] = has ? uint8_t(ins.volume.nodes[n].first) : 0xFF;
        }
      } else {
        f[at + 0x11] = uint8_t(ins.nna);
        f[at + 0x12] = uint8_t(ins.dct);
        f[at + 0x13] = uint8_t(ins.dca);
        tolvtest::PutLe16(f, at + 0x14, uint32_t(ins.fadeout));
        f[at + 0x18] = uint8_t(ins.globalVolume);
        f[at + 0x19] = uint8_t(ins.defaultPan);
        PutEnvelope(f, at + 0x130, ins.volume);
        PutEnvelope(f, at + 0x182, ins.pan);
      }
    }
    for (size_t j = 0; j < samples.size(); ++j) {
      const ItSampleSpec& s = samples[j];
      const size_t at = f.size();
      tolvtest::PutLe32(f, smpTable + 4 * j, uint32_t(at));
      f.resize(at + 80);
      std::memcpy(&f[at], "IMPS", 4);
      f[at + 0x11] = uint8_t(s.globalVolume);
      f[at + 0x12] = uint8_t(s.flags);
      f[at + 0x13] = uint8_t(s.defaultVolume);
      std::memcpy(&f[at + 0x14], "sample", 6);
      f[at + 0x2E] = uint8_t(s.conversion);
      // Derives the frame count from the data when none is given: data bytes divided by 2 if flags
      // has bit value 2, otherwise by 1.
      const uint32_t frames = s.frames ? s.frames : uint32_t(s.data.size() / (s.flags & 2 ? 2 : 1));
      tolvtest::PutLe32(f, at + 0x30, frames);
      tolvtest::PutLe32(f, at + 0x34, s.loopBegin);
      tolvtest::PutLe32(f, at + 0x38, s.loopEnd);
      tolvtest::PutLe32(f, at + 0x3C, s.c5);
      // The data offset points just past this 80-byte header, where the data is inserted next.
      tolvtest::PutLe32(f, at + 0x48, uint32_t(f.size()));
      f.insert(f.end(), s.data.begin(), s.data.end());
    }
    for (size_t j = 0; j < patterns.size(); ++j) {
      std::vector<uint8_t> packed;
      // Within a row, cells are emitted in list order. Cells whose row is rows[j] or more are
      // never written.
      for (int row = 0; row < rows[j]; ++row) {
        for (const Cell& c : patterns[j]) {
          if (c.row != row) continue;
          uint8_t mask = 0;
          if (c.note >= 0) mask |= 1;
          if (c.instrument) mask |= 2;
          if (c.volume >= 0) mask |= 4;
          if (c.effect) mask |= 8;
          // The channel byte is channel + 1 with 0x80 set, so a mask always follows and no earlier
          // mask is reused.
          packed.push_back(uint8_t((c.channel + 1) | 0x80));
          packed.push_back(mask);
          if (mask & 1) packed.push_back(uint8_t(c.note));
          if (mask & 2) packed.push_back(uint8_t(c.instrument));
          if (mask & 4) packed.push_back(uint8_t(c.volume));
          if (mask & 8) {
            packed.push_back(uint8_t(c.effect));
            packed.push_back(uint8_t(c.param));
          }
        }
        // A zero ends every row, including rows without cells.
        packed.push_back(0);
      }
      const size_t at = f.size();
      tolvtest::PutLe32(f, patTable + 4 * j, uint32_t(at));
      // The pattern header takes 8 bytes: the packed length, the row count, then four zero bytes.
      f.resize(at + 8);
      tolvtest::PutLe16(f, at, uint32_t(packed.size()));
      tolvtest::PutLe16(f, at + 2, uint32_t(rows[j]));
      f.insert(f.end(), packed.begin(), packed.end());
    }
    return f;
  }
};

// Fx('A') is 1 and Fx('T') is 20.
inline int Fx(char letter) { return letter - 'A' + 1; }

}  // namespace ittest
