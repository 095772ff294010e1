#pragma once
// The MDX driver's reply to a command, parsed from a copy of the block.
#include <cstddef>
#include <cstdint>

#include "DriverSharedBlock.h"

// What the status replies told: the status block and at most 16 channel
// records, each zero past the bytes the driver sent.
struct DriverStatusTable {
  MdxDriverStatus status;
  MdxDriverChannel channels[MdxDriverChannels];
  int32_t channelCount;  // records kept, 0..16
};

void ClearStatusTable(DriverStatusTable& table);

// Walks the reply tokens in reply (the bytes from the block's command word
// to its end). A reply fits when its walk ends at an end token within the
// bytes and each status reply in it holds a status block of at least its
// three size words, no negative count and records of at least one word,
// all inside the bytes. Only a fitting reply updates table (the last status
// reply wins; records past 16 are passed over); true then.
bool ParseDriverReply(const uint8_t* reply, size_t bytes, DriverStatusTable& table);
