#pragma once
// An S3M module parsed from memory, every offset and count checked against
// the file, before anything touches a song.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/FileBytes.h"

struct LoaderFileInfo;

constexpr int S3mHeaderBytes = 96;
constexpr int S3mMaxOrders = 256;
constexpr int S3mMaxSamples = 99;
constexpr int S3mRows = 64;

struct S3mSampleHeader {
  char name[29] = {};
  bool present = false;     // an instrument header of type 1 inside the file
  uint32_t dataOffset = 0;  // bytes
  uint32_t length = 0;      // frames, cut to what the file holds
  uint32_t loopBegin = 0;   // frames
  uint32_t loopEnd = 0;
  int volume = 0;
  int flags = 0;  // bit 0 loop, bit 2 16-bit
  uint32_t c2Speed = 0;
};

// One entry of a packed row: the channel byte and the fields it announced.
struct S3mEntry {
  uint8_t what;  // channel (low 5 bits) and the field bits 0x20, 0x40, 0x80
  uint8_t note, instrument, volume, command, param;
};

struct S3mPattern {
  bool present = false;  // parapointer not 0
  std::vector<S3mEntry> entries;
  uint32_t rowStart[S3mRows + 1] = {};  // entries of row r: [rowStart[r], rowStart[r + 1])
};

struct S3mFile {
  char title[29] = {};
  std::vector<uint8_t> orders;  // trailing 255 entries dropped, at most 256
  int instrumentCount = 0;
  int patternCount = 0;
  int speed = 6;
  int tempo = 125;
  int channels = 0;                      // n = 1 + the highest used channel
  int pan[32] = {};                      // 0 (left) .. 128 (right)
  std::vector<S3mSampleHeader> samples;  // min(instrumentCount, 99)
  std::vector<uint32_t> patternOffsets;  // bytes; 0 = no pattern
  ByteView file;
};

// Parses the header, order list, parapointers and instrument headers.
// 0 read, 1 not an S3M or unusable (short header, magic, no order, no used
// channel, tables or a pattern outside the file).
int ParseS3m(ByteView file, S3mFile& out);

// Reads pattern j (one at a time: a pattern is converted, then dropped).
// A missing pattern (parapointer 0, index out of range) is not present.
void ParseS3mPattern(const S3mFile& s, int j, S3mPattern& out);

// The registry's probe of the first 128 header bytes (plus a zero): 1 with
// the format id, the title and the channel count when the magic is there.
int32_t ProbeS3mHeader(const uint8_t* header, LoaderFileInfo* info);
