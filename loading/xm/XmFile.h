#pragma once
// An XM module parsed from memory, every offset, count and length checked
// against the file, before anything touches a song.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/FileBytes.h"

struct LoaderFileInfo;

constexpr int XmHeaderBytes = 336;
constexpr int XmMaxOrders = 256;
constexpr int XmMaxChannels = 64;
constexpr int XmMaxInstruments = 255;  // a cell's instrument byte reaches 255
constexpr int XmMaxEnvelopePoints = 12;
constexpr int XmSongSamples = 257;

struct XmPatternSlot {
  int rows = 64;
  uint32_t dataOffset = 0;  // packed data in the file
  uint32_t dataBytes = 0;   // cut to what the file holds; 0 = no events
};

// One cell; `fields` has bit 0 note, 1 instrument, 2 volume, 3 effect,
// 4 parameter for the bytes the cell carries.
struct XmCell {
  uint8_t fields, note, instrument, volume, effect, param;
};

struct XmEnvelopeHeader {
  int count = 0;  // at most 12; 0 when off
  int x[XmMaxEnvelopePoints] = {};
  int y[XmMaxEnvelopePoints] = {};
  int sustain = 0, loopStart = 0, loopEnd = 0;
  int type = 0;  // bit 0 on, bit 1 sustain, bit 2 loop (indexes checked)
};

struct XmSampleHeader {
  char name[23] = {};
  uint32_t length = 0;      // bytes
  uint32_t loopStart = 0;   // bytes
  uint32_t loopLength = 0;  // bytes
  int volume = 0;
  int fineTune = 0;  // signed
  int type = 0;      // bits 0-1 loop kind, bit 4 16-bit
  int pan = 128;
  int relativeNote = 0;     // signed
  uint32_t dataOffset = 0;  // in the file
  uint32_t dataBytes = 0;   // of `length`, what the file holds
};

struct XmInstrument {
  char name[23] = {};
  int sampleCount = 0;  // s, cut to the headers the file holds
  uint8_t map[96] = {};
  XmEnvelopeHeader volume, pan;
  int fadeout = 0;
  std::vector<XmSampleHeader> samples;
};

struct XmFile {
  char title[21] = {};
  int songLength = 0;  // at most 256
  int restart = 0;
  int channels = 0;  // 1..64
  int patternCount = 0;
  int instrumentCount = 0;  // as stored (at most 255)
  bool linear = false;
  int speed = 6, tempo = 125;
  uint8_t orders[XmMaxOrders] = {};
  std::vector<XmPatternSlot> patterns;    // every slot the orders reach
  std::vector<XmInstrument> instruments;  // max(instrumentCount, 1)
  ByteView file;
};

// 0 read, 1 not an XM or unusable (short header, magic, version, a channel
// count outside 1..64).
int ParseXm(ByteView file, XmFile& out);

// Decodes a pattern slot into rows x channels cells.
void DecodeXmPattern(const XmFile& xm, const XmPatternSlot& slot, std::vector<XmCell>& cells);

// The registry's probe of the first 128 header bytes (plus a zero): 1 with
// the format id, the title and the channel count when the magic is there.
int32_t ProbeXmHeader(const uint8_t* header, LoaderFileInfo* info);
