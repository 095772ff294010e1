#pragma once
// Checks the event streams a reader wrote: only known codes with their
// argument bytes inside the stream, notes and velocities below 0x80, tempo
// kinds 0..3, balanced loop markers, a TrackEnd at the end (a second one may
// follow), and, for a whole song, every track equally long.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

class CSong;

namespace tolvtest {

struct StreamCheck {
  bool ok = false;
  std::string error;  // first fault found, with its byte offset
  int64_t ticks = 0;  // sum of the deltas, every loop body counted once
  int loopStarts = 0;
  int loopEnds = 0;
  int notes = 0;     // note-on events
  size_t bytes = 0;  // bytes up to and including the final TrackEnd(s)
};

// size bounds the walk: nothing past it is read.
StreamCheck ValidateStream(const uint8_t* data, size_t size);

// Every finished track of the song validates, all have the same length in
// ticks, and songLength equals it. Tracks must record their byte counts for
// the walk to be bounded; otherwise limit (bytes) bounds each walk.
::testing::AssertionResult ValidateSongTracks(CSong& song, size_t limit = 1u << 26);

}  // namespace tolvtest
