#pragma once
// The engine's tracks (include/TrackRecord.h): each owns its finished
// stream and the builder the record device writes it with.
#include <cstdint>

#include "TrackRecord.h"

class CTrack final : public TrackRecord {
 public:
  CTrack();
  ~CTrack();
  CTrack(const CTrack&) = delete;
  CTrack& operator=(const CTrack&) = delete;

  // Takes ownership of a stream of `bytes` bytes allocated with new[]
  // (freeing the previous one) and marks the track finished.
  void Finish(uint8_t* stream, int32_t bytes, int32_t ticks);
  // True when p lies inside this track's stream.
  bool Contains(const uint8_t* p) const { return data && p >= data && p < data + dataBytes; }
  // Takes the builder's stream and its total ticks.
  void FinishFrom(CTrackBuilder& from);
  // Frees the stream: the track is unfinished again.
  void Clear();
};

static_assert(sizeof(CTrack) == sizeof(TrackRecord));
