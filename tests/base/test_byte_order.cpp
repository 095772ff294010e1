// Numbers from their bytes in both orders, with every bit of the top byte
// set too (no sign creeps in), and the little-endian writes back.
#include <gtest/gtest.h>

#include <cstdint>

#include "ByteOrder.h"

namespace {

TEST(ByteOrder, ReadsInBothOrders) {
  const uint8_t rising[4] = {0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(ReadLe16(rising), 0x3412u);
  EXPECT_EQ(ReadLe32(rising), 0x78563412u);
  EXPECT_EQ(ReadBe16(rising), 0x1234u);
  EXPECT_EQ(ReadBe24(rising), 0x123456u);
  EXPECT_EQ(ReadBe32(rising), 0x12345678u);

  const uint8_t high[4] = {0xFE, 0xFF, 0xFF, 0x80};
  EXPECT_EQ(ReadLe16(high), 0xFFFEu);
  EXPECT_EQ(ReadLeSigned16(high), -2);
  EXPECT_EQ(ReadLe32(high), 0x80FFFFFEu);
  EXPECT_EQ(ReadBe16(high), 0xFEFFu);
  EXPECT_EQ(ReadBe24(high), 0xFEFFFFu);
  EXPECT_EQ(ReadBe32(high), 0xFEFFFF80u);
}

TEST(ByteOrder, LittleEndianWritesReadBack) {
  uint8_t bytes[6] = {0, 0, 0, 0, 0xAA, 0xAA};
  WriteLe32(bytes, 0x89ABCDEFu);
  EXPECT_EQ(bytes[0], 0xEF);
  EXPECT_EQ(bytes[3], 0x89);
  EXPECT_EQ(ReadLe32(bytes), 0x89ABCDEFu);
  WriteLe16(bytes + 1, 0x8001);
  EXPECT_EQ(ReadLe16(bytes + 1), 0x8001u);
  EXPECT_EQ(bytes[0], 0xEF);
  EXPECT_EQ(bytes[3], 0x89);
  EXPECT_EQ(bytes[4], 0xAA) << "written past the number";
}

}  // namespace
