/*
 * Owns a track's finished event stream and its builder, and frees both on destruction.
 */
#include "engine/song/Track.h"

#include "engine/song/TrackBuilder.h"

CTrack::CTrack() { builder = new CTrackBuilder; }

CTrack::~CTrack() {
  delete[] data;
  delete builder;
}

void CTrack::Finish(uint8_t* stream, int32_t bytes, int32_t ticks) {
  // Finishing with the stream already held does not free that stream.
  if (stream != data) delete[] data;
  data = stream;
  dataBytes = stream ? bytes : 0;
  length = ticks;
  finished = 1;
}

void CTrack::FinishFrom(CTrackBuilder& from) {
  int32_t ticks = from.totalTicks;
  // These are read before TakeBuffer, which zeroes the builder's length.
  int32_t bytes = from.length;
  Finish(from.TakeBuffer(), bytes, ticks);
}

void CTrack::Clear() {
  delete[] data;
  data = nullptr;
  dataBytes = 0;
  finished = 0;
  length = 0;
}
