/*
 * Owns one track's finished event stream and a builder; Finish takes over a new stream, freeing
 * the old one unless it is the same buffer, and Clear empties the record.
 */
#include "TrackRecord.h"

#include "engine/song/CTrackBuilder.h"

TrackRecord::TrackRecord() : builder(new CTrackBuilder) {}

TrackRecord::~TrackRecord() {
  delete[] data;
  delete builder;
}

void TrackRecord::Finish(uint8_t* stream, int32_t bytes, int32_t ticks) {
  if (stream != data) delete[] data;
  data = stream;
  dataBytes = stream ? bytes : 0;
  length = ticks;
  finished = 1;
}

void TrackRecord::FinishFrom(CTrackBuilder& from) {
  // Ticks and bytes are read before TakeBuffer, which leaves the builder without its buffer.
  int32_t ticks = from.totalTicks;
  int32_t bytes = from.length;
  Finish(from.TakeBuffer(), bytes, ticks);
}

void TrackRecord::Clear() {
  delete[] data;
  data = nullptr;
  dataBytes = 0;
  finished = 0;
  length = 0;
}
