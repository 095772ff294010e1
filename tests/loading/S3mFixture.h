/*
 * Builds an S3M image in Build: a 96-byte header, the order list, the instrument and pattern
 * parapointer tables, an optional 32-byte pan table, then each instrument header with its sample
 * data, then each packed pattern. Parapointers hold offsets divided by 16. Align therefore pads
 * before every block they point to, and each table entry is filled in once its block is placed.
 * Cmd turns an effect letter into its command number.
 */
#pragma once
// Tiny S3M modules written by the tests: header, orders, parapointers, pans,
// instruments, sample data and packed patterns.
#include <cstdint>
#include <cstring>
#include <vector>

#include "support/LittleEndian.h"

namespace s3mtest {

struct Entry {
  int row, channel;
  int note = -1, instrument = 0;  // note -1: no note field
  // -1 means the entry has no volume field.
  int volume = -1;
  int command = 0, param = 0;  // command 0: no command field
};

struct S3mSample {
  std::vector<uint8_t> data;
  uint32_t length = 0, loopBegin = 0, loopEnd = 0;
  int volume = 64, flags = 0;
  uint32_t c2 = 8363;
  // When true, the written length is the frame count of data; when false, length is written as
  // given, even where it disagrees with the data.
  bool lengthFromData = true;
};

// Writes an S3M module: header, orders, parapointers, pans, instruments,
// sample data and packed patterns, each aligned to 16 bytes.
struct S3mWriter {
  int speed = 6, tempo = 125;
  uint8_t settings[32];
  bool panTable = false;
  uint8_t pans[32] = {};
  std::vector<uint8_t> orders = {0};
  std::vector<S3mSample> samples;
  std::vector<std::vector<Entry>> patterns = {{}};

  // Channels 0 to 3 get settings 0, 9, 2 and 11, and every other channel gets 255.
  S3mWriter() {
    std::memset(settings, 255, sizeof settings);
    for (int i = 0; i < 4; ++i) settings[i] = uint8_t(i % 2 ? 8 + i : i);
  }

  // Rounds the size up to a multiple of 16: 97 becomes 112.
  static void Align(std::vector<uint8_t>& f) { f.resize((f.size() + 15) & ~size_t(15)); }

  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> f(96, 0);
    std::memcpy(f.data(), "tiny", 4);
    tolvtest::PutLe16(f, 32, uint32_t(orders.size()));
    tolvtest::PutLe16(f, 34, uint32_t(samples.size()));
    tolvtest::PutLe16(f, 36, uint32_t(patterns.size()));
    std::memcpy(&f[44], "SCRM", 4);
    f[49] = uint8_t(speed);
    f[50] = uint8_t(tempo);
    // 0xFC at offset 53 is what tells a reader that the pan table follows the parapointers.
    f[53] = panTable ? 0xFC : 0;
    std::memcpy(&f[64], settings, 32);
    f.insert(f.end(), orders.begin(), orders.end());
    const size_t insTable = f.size();
    // Reserves both parapointer tables, instruments first; entries are written as the blocks are
    // placed.
    f.resize(f.size() + 2 * samples.size() + 2 * patterns.size());
    const size_t patTable = insTable + 2 * samples.size();
    if (panTable) f.insert(f.end(), pans, pans + 32);
    for (size_t j = 0; j < samples.size(); ++j) {
      Align(f);
      const size_t at = f.size();
      tolvtest::PutLe16(f, insTable + 2 * j, uint32_t(at / 16));
      f.resize(at + 80);
      const S3mSample& s = samples[j];
      f[at] = 1;
      // Lengths count frames: two bytes each for 16-bit samples.
      const uint32_t frames = uint32_t(s.data.size() / (s.flags & 4 ? 2 : 1));
      tolvtest::PutLe32(f, at + 16, s.lengthFromData ? frames : s.length);
      tolvtest::PutLe32(f, at + 20, s.loopBegin);
      tolvtest::PutLe32(f, at + 24, s.loopEnd);
      f[at + 28] = uint8_t(s.volume);
      f[at + 31] = uint8_t(s.flags);
      tolvtest::PutLe32(f, at + 32, s.c2);
      std::memcpy(&f[at + 48], "sample", 6);
      std::memcpy(&f[at + 76], "SCRS", 4);
      Align(f);
      // The data parapointer at +14 points just past the aligned header, where the data starts;
      // only its low 16 bits are written.
      tolvtest::PutLe16(f, at + 14, uint32_t(f.size() / 16));
      f.insert(f.end(), s.data.begin(), s.data.end());
    }
    for (size_t j = 0; j < patterns.size(); ++j) {
      Align(f);
      const size_t at = f.size();
      tolvtest::PutLe16(f, patTable + 2 * j, uint32_t(at / 16));
      std::vector<uint8_t> body;
      // Rows are written 0 to 63 in order, so entries with other row numbers are never written,
      // and entries within one row keep their list order.
      for (int row = 0; row < 64; ++row) {
        for (const Entry& e : patterns[j]) {
          if (e.row != row) continue;
          // The channel takes the low five bits; 0x20 adds note and instrument, 0x40 adds volume,
          // and 0x80 adds command and parameter. Channel 2 with note 64, instrument 1 and volume
          // 32 packs as 0x62 0x40 0x01 0x20.
          uint8_t w = uint8_t(e.channel & 31);
          if (e.note >= 0) w |= 0x20;
          if (e.volume >= 0) w |= 0x40;
          if (e.command) w |= 0x80;
          body.push_back(w);
          if (e.note >= 0) {
            body.push_back(uint8_t(e.note));
            body.push_back(uint8_t(e.instrument));
          }
          if (e.volume >= 0) body.push_back(uint8_t(e.volume));
          if (e.command) {
            body.push_back(uint8_t(e.command));
            body.push_back(uint8_t(e.param));
          }
        }
        // A zero byte ends each row, including rows with no entries.
        body.push_back(0);
      }
      f.resize(at + 2);
      // The stored length counts the body only, without its own two bytes.
      tolvtest::PutLe16(f, at, uint32_t(body.size()));
      f.insert(f.end(), body.begin(), body.end());
    }
    return f;
  }
};

// Command letters count from 1: 'A' gives 1 and 'T' gives 20.
inline int Cmd(char letter) { return letter - 'A' + 1; }

}  // namespace s3mtest
