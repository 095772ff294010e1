#pragma once
// An IT module parsed from memory: header, order list, the offset tables
// (sized from the header and checked against the file), instrument records
// of both forms and sample headers, before anything touches a song.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/FileBytes.h"

struct LoaderFileInfo;

constexpr int ItHeaderBytes = 192;
constexpr int ItSongSamples = 272;
constexpr int ItSongInstruments = 255;
constexpr int ItEnvelopeBytes = 82;
constexpr int ItEnvelopeNodes = 25;

// The newer instrument record, which the older form is turned into.
struct ItInstrument {
  bool present = false;
  char name[27] = {};
  int newNoteAction = 0, duplicateCheckType = 0, duplicateCheckAction = 0;
  int fadeout = 0;
  int globalVolume = 128;   // 0..128
  int defaultPan = 128;     // bit 7 set = none
  uint8_t table[240] = {};  // 120 x {note, sample}
  // Envelope blocks: flags, count (at most 25), loop begin/end, sustain
  // begin/end, 25 x {value, u16 tick}, reserved.
  uint8_t volume[ItEnvelopeBytes] = {};
  uint8_t pan[ItEnvelopeBytes] = {};
};

struct ItSampleHeader {
  bool present = false;  // the 80-byte header lies in the file
  char name[27] = {};
  int globalVolume = 64;
  int flags = 0;  // 0 data, 1 16-bit, 2 stereo, 3 compressed, 4 loop, 6 ping-pong
  int defaultVolume = 64;
  int conversion = 0;   // 0 signed, 2 2.15 deltas, 3 byte-delta coded
  uint32_t length = 0;  // frames
  uint32_t loopBegin = 0, loopEnd = 0;
  uint32_t c5Speed = 8363;
  uint32_t dataOffset = 0;
};

struct ItFile {
  char title[27] = {};
  int compatibleVersion = 0;
  int flags = 0;
  int speed = 6, tempo = 125;
  int channels = 0;                       // 1 + the highest enabled channel, 0 when none
  std::vector<uint8_t> orders;            // the header's order count
  std::vector<ItInstrument> instruments;  // at most 255
  std::vector<ItSampleHeader> samples;    // at most 272
  std::vector<uint32_t> patternOffsets;
  ByteView file;

  bool InstrumentMode() const { return flags & 4; }
};

// 0 read, 1 not an IT or unusable (short header, magic, tables outside the
// file, an instrument record or sample header cut short).
int ParseIt(ByteView file, ItFile& out);

// One decoded pattern, row by row.
struct ItCell {
  uint8_t channel;  // 0..63
  uint8_t mask;     // bit 0 note, 1 instrument, 2 volume, 3 effect
  uint8_t note, instrument, volume, effect, param;
};
struct ItPattern {
  int rows = 64;
  std::vector<ItCell> cells;
  std::vector<uint32_t> rowStart;  // rows + 1 entries
};

// Reads pattern j; false when its header lies outside the file or its row
// count is not 1..256. An offset of 0 (or an index beyond the table) is an
// empty pattern of 64 rows.
bool ParseItPattern(const ItFile& it, int j, ItPattern& out);

// The registry's probe of the first 128 header bytes (plus a zero): 1 with
// the format id and the title (no channel count) when the magic is there.
int32_t ProbeItHeader(const uint8_t* header, LoaderFileInfo* info);
