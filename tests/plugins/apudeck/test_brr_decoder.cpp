// BRR decoding and the sample directory: block chains, the length limit, loop
// addresses, shifts and filters with clamping, and the hand-over to the device.
#include <gtest/gtest.h>

#include <vector>

#include "FakeDevice.h"
#include "SampleDesc.h"
#include "plugins/apudeck/BrrDecoder.h"

namespace apudeck::test {
namespace {

struct Ram {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(0x10000, 0);
  // Source s of directory page 1 at `start` with loop `loop`.
  void Entry(int s, uint16_t start, uint16_t loop) {
    const int e = 0x100 + s * 4;
    bytes[e] = uint8_t(start);
    bytes[e + 1] = uint8_t(start >> 8);
    bytes[e + 2] = uint8_t(loop);
    bytes[e + 3] = uint8_t(loop >> 8);
  }
  void Block(uint32_t at, uint8_t header, uint8_t fill) {
    bytes[at] = header;
    for (int i = 1; i < 9; ++i) bytes[at + i] = fill;
  }
};

TEST(BrrDecoder, ChainsAndLoops) {
  struct Case {
    const char* what;
    int blocks;         // blocks before and including END
    uint8_t endHeader;  // 1 END, 3 END+LOOP
    int loopOffset;     // loop address - start, bytes
    int result, length, loopMode, loopStart, loopEnd;
  } cases[] = {
      {"one END block", 1, 0x01, 0, 0, 16, 0, 0, 0},
      {"three blocks, no loop", 3, 0x01, 0, 0, 48, 0, 0, 0},
      {"loop at start", 2, 0x03, 0, 0, 32, 1, 0, 32},
      {"loop at second block", 3, 0x03, 9, 0, 48, 1, 16, 48},
      {"loop address off a block boundary truncates", 3, 0x03, 13, 0, 48, 1, 16, 48},
      {"loop at the length: no loop", 2, 0x03, 18, 0, 32, 0, 0, 0},
      {"loop beyond the length", 2, 0x03, 27, 1, 0, 0, 0, 0},
      {"loop 9 bytes before start", 2, 0x03, -9, 1, 0, 0, 0, 0},
      {"3071 blocks accepted", 3071, 0x01, 0, 0, 49136, 0, 0, 0},
      {"3072 blocks refused", 3072, 0x01, 0, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Ram ram;
    const uint16_t start = 0x1000;
    for (int b = 0; b < c.blocks; ++b)
      ram.Block(start + 9u * b, b == c.blocks - 1 ? c.endHeader : 0x00, 0x11);
    ram.Entry(5, start, uint16_t(start + c.loopOffset));
    SampleDesc desc{};
    std::vector<int16_t> pcm;
    ASSERT_EQ(DecodeBrrSample(ram.bytes.data(), 1, 5, desc, pcm), c.result) << c.what;
    if (c.result != 0) continue;
    EXPECT_EQ(desc.length, c.length) << c.what;
    EXPECT_EQ(desc.loopMode, c.loopMode) << c.what;
    EXPECT_EQ(desc.loopStart, c.loopStart) << c.what;
    EXPECT_EQ(desc.loopEnd, c.loopEnd) << c.what;
    EXPECT_EQ(desc.bits, 16);
    EXPECT_EQ(desc.channels, 1);
    EXPECT_EQ(desc.baseNote, 48);
    EXPECT_EQ(desc.rate, 16726);
    EXPECT_EQ(desc.reserved1, 0);
    EXPECT_EQ(desc.reserved2, 255);
    EXPECT_EQ(desc.data, pcm.data());
  }
}

TEST(BrrDecoder, ChainsStayInsideTheRam) {
  // No END block before the end of RAM, and a start so near the end that
  // no whole block fits: both unusable, nothing read past $FFFF.
  for (uint16_t start : {uint16_t(0xF000), uint16_t(0xFFFA)}) {
    Ram ram;
    ram.Entry(0, start, start);
    SampleDesc desc{};
    std::vector<int16_t> pcm;
    EXPECT_EQ(DecodeBrrSample(ram.bytes.data(), 1, 0, desc, pcm), 1) << start;
  }
  // The last whole block of RAM may be the END block.
  Ram ram;
  const uint16_t start = 0x10000 - 9;
  ram.Block(start, 0x01, 0);
  ram.Entry(0, start, start);
  SampleDesc desc{};
  std::vector<int16_t> pcm;
  EXPECT_EQ(DecodeBrrSample(ram.bytes.data(), 1, 0, desc, pcm), 0);
  // Directory entries wrap at the end of RAM: page $FF, source 64 is at $0000.
  ram.bytes[0xFFFC] = 0x34;
  ram.bytes[0xFFFD] = 0x12;
  ram.bytes[0x0000] = 0x78;
  ram.bytes[0x0001] = 0x56;
  EXPECT_EQ(GetSampleStart(ram.bytes.data(), 0xFF, 63), 0x1234);
  EXPECT_EQ(GetSampleStart(ram.bytes.data(), 0xFF, 64), 0x5678);
}

TEST(BrrDecoder, ShiftsFiltersAndClamping) {
  // Block 1 (filter 0) ends in the two samples p2, p1 given by its last
  // byte; block 2's first sample is checked.
  struct Case {
    const char* what;
    uint8_t firstHeader, lastByte;  // shift of block 1; its samples 14 (high) and 15 (low)
    uint8_t header, byte;           // block 2's header and first data byte
    int expected;
  } cases[] = {
      {"shift 12, nibble 7", 0x00, 0x00, 0xC0, 0x70, 28672},
      {"shift 13 clamps 57344", 0x00, 0x00, 0xD0, 0x70, 32767},
      {"shift 15 clamps", 0x00, 0x00, 0xF0, 0x80, -32768},
      {"shift 12, nibble -8", 0x00, 0x00, 0xC0, 0x80, -32768},
      {"shift 0, nibble -1", 0x00, 0x00, 0x00, 0xF0, -1},
      {"filter 1 after 7 truncates 6.5625", 0x00, 0x07, 0x04, 0x00, 6},
      {"filter 1 after -7 truncates toward zero", 0x00, 0x09, 0x04, 0x00, -6},
      {"filter 1 after 112", 0x40, 0x07, 0x04, 0x00, 105},
      {"filter 2 after 112, -128", 0x40, 0x87, 0x08, 0x00, 333},  // 213.5 + 120
      {"filter 3 after 112, -128", 0x40, 0x87, 0x0C, 0x00, 305},  // 201.25 + 104
      {"filter 2 adds the nibble", 0x40, 0x87, 0x18, 0x10, 335},
      {"filter 1 clamps", 0xC0, 0x07, 0xC4, 0x70, 32767},  // 28672 + 26880
      {"filter 1 clamps low", 0xC0, 0x08, 0xC4, 0x80, -32768},
  };
  for (const Case& c : cases) {
    Ram ram;
    const uint16_t start = 0x2000;
    ram.Block(start, c.firstHeader, 0x00);
    ram.bytes[start + 8] = c.lastByte;
    ram.Block(start + 9, c.header | 0x01, 0x00);
    ram.bytes[start + 10] = c.byte;
    ram.Entry(0, start, start);
    SampleDesc desc{};
    std::vector<int16_t> pcm;
    ASSERT_EQ(DecodeBrrSample(ram.bytes.data(), 1, 0, desc, pcm), 0) << c.what;
    ASSERT_EQ(desc.length, 32);
    EXPECT_EQ(pcm[16], c.expected) << c.what;
  }
}

TEST(BrrDecoder, RegisterSamplesHandsEveryUsableSource) {
  Ram ram;
  ram.Block(0x3000, 0x03, 0x12);  // source 0: looping
  ram.Block(0x3009, 0x01, 0x34);  // source 2: one block, no loop
  ram.Entry(0, 0x3000, 0x3000);
  ram.Entry(2, 0x3009, 0x3009);
  ram.Entry(3, 0x3000, 0x3000 - 9);  // loop before start: skipped
  // Every other entry points at $F000: zero blocks to the end of RAM, no
  // END block, skipped.
  for (int s = 0; s < 256; ++s)
    if (s != 0 && s != 2 && s != 3) ram.Entry(s, 0xF000, 0xF000);
  FakeDevice device;
  EXPECT_EQ(RegisterSamples(ram.bytes.data(), 1, &device), 2);
  ASSERT_EQ(device.samplePrograms, (std::vector<int>{0, 2}));
  EXPECT_EQ(device.samples[0].loopMode, 1);
  EXPECT_EQ(device.samples[1].loopMode, 0);
  EXPECT_EQ(device.sampleData[0][0], 1);  // nibble 1, shift 0
  EXPECT_EQ(device.sampleData[1][1], 4);
}

}  // namespace
}  // namespace apudeck::test
