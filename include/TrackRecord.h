#pragma once
// One recorded track of a song as plug-ins read it: its finished stream,
// the builder the record device writes it with, and its length in ticks.
// Track 0 is the conductor's, track k+1 is channel k's (48 bytes on the
// 32-bit design).
#include <cstddef>
#include <cstdint>

class CTrackBuilder;  // the program's event writer, opaque here

struct TrackRecord {
  int32_t reserved0 = 0;
  char reserved1[20] = {};
  int32_t finished = 0;
  int32_t dataBytes = 0;  // size of data in bytes
  int32_t reserved3 = 0;
  uint8_t* data = nullptr;           // the event stream, null until finished
  CTrackBuilder* builder = nullptr;  // used by the record device
  int32_t length = 0;                // ticks
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(TrackRecord) == 48);
#else
static_assert(sizeof(TrackRecord) == 64 && offsetof(TrackRecord, data) == 40);
#endif
