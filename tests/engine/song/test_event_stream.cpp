// Variable-length numbers and argument reads of the event stream.
#include <gtest/gtest.h>

#include <vector>

#include "EventStream.h"

namespace {

// readsBack differs from value only where the writer clamps.
struct VarLenCase {
  int64_t value;
  std::vector<uint8_t> bytes;
  int32_t readsBack;
};

class VarLen : public ::testing::TestWithParam<VarLenCase> {};

// WriteVarLen returns the bytes it wrote, and ReadVarLen must stop exactly after them.
TEST_P(VarLen, WritesAndReadsBack) {
  const VarLenCase& c = GetParam();
  uint8_t buf[8] = {};
  int n = WriteVarLen(buf, c.value);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + n), c.bytes);
  StreamPos p = buf;
  EXPECT_EQ(ReadVarLen(p), c.readsBack);
  EXPECT_EQ(p, buf + n);
}

// Seven bits go in each byte, most significant first, and a set top bit means more follow. For
// example, 0x80 = 1·128 + 0 gives 0x81 0x00, and 0x4000 = 1·128² gives 0x81 0x80 0x00. Negative
// values are written as 0.
INSTANTIATE_TEST_SUITE_P(Table, VarLen,
                         ::testing::Values(VarLenCase{0, {0x00}, 0}, VarLenCase{0x7F, {0x7F}, 0x7F},
                                           VarLenCase{0x80, {0x81, 0x00}, 0x80},
                                           VarLenCase{0x90, {0x81, 0x10}, 0x90},
                                           VarLenCase{0x3FFF, {0xFF, 0x7F}, 0x3FFF},
                                           VarLenCase{0x4000, {0x81, 0x80, 0x00}, 0x4000},
                                           VarLenCase{0x1FFFFF, {0xFF, 0xFF, 0x7F}, 0x1FFFFF},
                                           VarLenCase{0x200000, {0x81, 0x80, 0x80, 0x00}, 0x200000},
                                           VarLenCase{0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF},
                                           // Beyond the format's range the writer clamps.
                                           VarLenCase{0x10000000, {0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF},
                                           VarLenCase{-5, {0x00}, 0}));

TEST(VarLenRead, FourthByteIsTakenWhole) {
  // A continuation bit on the fourth byte is not followed: at most four bytes.
  const uint8_t bytes[] = {0x80, 0x80, 0x80, 0x81, 0x55};
  StreamPos p = bytes;
  // The three continued zero bytes add nothing, so the value is the fourth byte, 0x81, and 0x55
  // stays unread.
  EXPECT_EQ(ReadVarLen(p), 0x81);
  EXPECT_EQ(p, bytes + 4);
}

TEST(StreamArguments, LittleEndianSignedAndUnsigned) {
  const uint8_t bytes[] = {0xFF, 0xFF, 0x34, 0x12, 0x78, 0x56, 0x34, 0x92};
  StreamPos p = bytes;
  EXPECT_EQ(ReadInt16(p), -1);
  EXPECT_EQ(ReadUInt16(p), 0x1234);
  // The top byte 0x92 makes this value negative as an int32.
  EXPECT_EQ(ReadInt32(p), int32_t(0x92345678u));
  EXPECT_EQ(p, bytes + 8);
}

// ParkedStream gives a marker that IsStreamPosition rejects, as it does null.
TEST(StreamPositions, NullAndParkedAreNotPositions) {
  const uint8_t b = 0;
  EXPECT_FALSE(IsStreamPosition(nullptr));
  EXPECT_FALSE(IsStreamPosition(ParkedStream()));
  EXPECT_TRUE(IsStreamPosition(&b));
}

}  // namespace
