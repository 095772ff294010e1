/*
 * Parses a reply as a stream of 32-bit tokens through a bounded cursor. Some tokens take operand
 * words. A status token with result 0 is followed by a status block and records, which ReadStatus
 * reads into a scratch copy of the table. The caller's table is replaced only when an end token is
 * reached, so a reply that runs short or fails its checks leaves the table as it was.
 */
#include "plugins/loaders/opmbridge/DriverReply.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes a status block must hold: its size, record size and count words.
constexpr int32_t StatusHeaderBytes = 12;
// With records of at least 4 bytes, count is bounded by the bytes left; a record size of 0 would
// pass the size-product check for any count.
constexpr int32_t MinRecordBytes = 4;

// at_ never passes size_, so Left never wraps.
class Walk {
 public:
  Walk(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Left() const { return size_ - at_; }
  // memcpy reads unaligned words; on failure the cursor stays where it was.
  bool Word(int32_t& value) {
    if (Left() < 4) return false;
    std::memcpy(&value, data_ + at_, 4);
    at_ += 4;
    return true;
  }
  // A 64-bit n compares without truncation.
  bool Skip(uint64_t n) {
    if (n > Left()) return false;
    at_ += size_t(n);
    return true;
  }
  const uint8_t* Here() const { return data_ + at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The status block and records after a status token's result 0.
bool ReadStatus(Walk& walk, DriverStatusTable& next) {
  // The header is only peeked: the block's size counts these three words, so a size of 12 is a
  // header-only block.
  int32_t head[3];
  if (walk.Left() < sizeof head) return false;
  std::memcpy(head, walk.Here(), sizeof head);
  const int32_t size = head[0], recordSize = head[1], count = head[2];
  if (size < StatusHeaderBytes || uint64_t(size) > walk.Left()) return false;
  if (count < 0 || recordSize < 0 || (count > 0 && recordSize < MinRecordBytes)) return false;
  std::memset(&next.status, 0, sizeof next.status);
  // Longer blocks are cut to the struct and the rest skipped; shorter ones leave the remainder
  // zero.
  std::memcpy(&next.status, walk.Here(), std::min<size_t>(size_t(size), sizeof next.status));
  walk.Skip(uint64_t(size));
  // Both factors are below 2^31, so the product cannot overflow 64 bits.
  if (uint64_t(count) * uint64_t(recordSize) > walk.Left()) return false;
  const int32_t kept = std::min(count, MdxDriverChannels);
  // Records past the kept ones are still stepped over.
  for (int32_t i = 0; i < count; ++i) {
    if (i < kept) {
      MdxDriverChannel& record = next.channels[i];
      std::memset(&record, 0, sizeof record);
      std::memcpy(&record, walk.Here(), std::min<size_t>(size_t(recordSize), sizeof record));
    }
    walk.Skip(uint64_t(recordSize));
  }
  // Clears kept slots left from an earlier reply.
  for (int32_t i = kept; i < MdxDriverChannels; ++i)
    std::memset(&next.channels[i], 0, sizeof next.channels[i]);
  next.channelCount = kept;
  return true;
}

}  // namespace

void ClearStatusTable(DriverStatusTable& table) { std::memset(&table, 0, sizeof table); }

bool ParseDriverReply(const uint8_t* reply, size_t bytes, DriverStatusTable& table) {
  if (reply == nullptr) return false;
  Walk walk(reply, bytes);
  // A reply without a status token keeps the previous status.
  DriverStatusTable next = table;
  for (;;) {
    int32_t token;
    // Running out of bytes before an end token rejects the reply.
    if (!walk.Word(token)) return false;
    int32_t word;
    switch (token) {
      case DriverTokenEnd:
        table = next;
        return true;
      case DriverTokenPair:
        if (!walk.Word(word)) return false;
        break;
      case DriverTokenStatus: {
        int32_t result;
        if (!walk.Word(word) || !walk.Word(result)) return false;
        if (result == 0 && !ReadStatus(walk, next)) return false;
        break;
      }
      case DriverTokenOptional:
        if (!walk.Word(word)) return false;
        // An operand of 0 carries one more word: [Optional, 0, x] uses three words, and [Optional,
        // 5] uses two.
        if (word == 0 && !walk.Word(word)) return false;
        break;
      default:  // 1..5, above 8 and negative tokens stand alone
        break;
    }
  }
}
