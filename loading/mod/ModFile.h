#pragma once
// A MOD module read into memory: header, magic, patterns and sample data,
// before anything touches a song.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int ModHeaderBytes = 1084;
constexpr int ModSamples = 31;
constexpr int ModOrders = 128;
constexpr int ModRows = 64;
constexpr int ModMaxChannels = 64;

struct ModSampleHeader {
  char name[23];        // 22 bytes, NUL-terminated
  uint32_t length;      // bytes (the file counts 16-bit words)
  int fineTune;         // -8..7
  int volume;           // 0..64 (larger values are taken as 64)
  uint32_t loopStart;   // bytes
  uint32_t loopLength;  // bytes, cut to what the sample holds
};

struct ModCell {
  int period;
  int sample;  // 0 = none
  int effect;
  int param;
};

struct ModFile {
  char title[21];
  int channels = 0;
  int songLength = 0;  // orders played, at most 128
  int restartByte = 0;
  uint8_t orders[ModOrders] = {};
  int patternCount = 0;
  std::vector<uint8_t> patterns;  // patternCount x 64 rows x channels x 4 bytes
  ModSampleHeader samples[ModSamples] = {};
  std::vector<uint8_t> data[ModSamples];  // signed 8-bit, `length` bytes each

  ModCell Cell(int pattern, int row, int channel) const;
};

// Channel count for the magic at bytes 1080..1083, or 0 when it is no MOD
// (unknown magic, or a count outside 1..64).
int ModChannelsFromMagic(const uint8_t magic[4]);

// Byte source: a file or a memory block. Read returns the bytes read.
class IModSource {
 public:
  virtual ~IModSource() = default;
  virtual size_t Read(void* out, size_t bytes) = 0;
};

// Reads a module: 0 read, 1 no MOD (short header, magic, channel count,
// patterns cut short). A file that ends inside the sample data still reads;
// the missing bytes are silence.
int ReadModFile(IModSource& source, ModFile& mod);
