#pragma once
// One recorded track of a song: its finished stream, the builder the record
// device writes it with, and its length in ticks. Track 0 is the conductor's,
// track k+1 is channel k's.
#include <cstdint>

class CTrackBuilder;

struct TrackRecord {
  TrackRecord();
  ~TrackRecord();
  TrackRecord(const TrackRecord&) = delete;
  TrackRecord& operator=(const TrackRecord&) = delete;

  // Takes ownership of a stream of `bytes` bytes allocated with new[]
  // (freeing the previous one) and marks the track finished.
  void Finish(uint8_t* stream, int32_t bytes, int32_t ticks);
  // True when p lies inside this track's stream.
  bool Contains(const uint8_t* p) const { return data && p >= data && p < data + dataBytes; }
  // Takes the builder's stream and its total ticks.
  void FinishFrom(CTrackBuilder& from);
  // Frees the stream: the track is unfinished again.
  void Clear();

  int32_t reserved0 = 0;
  char reserved1[20] = {};
  int32_t finished = 0;
  int32_t dataBytes = 0;  // size of data in bytes
  int32_t reserved3 = 0;
  uint8_t* data = nullptr;           // owned, null until finished
  CTrackBuilder* builder = nullptr;  // owned, used by the record device
  int32_t length = 0;                // ticks
};
