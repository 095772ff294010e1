#pragma once
// Lists the events of a track as short texts with their tick, so reader
// tests can compare a converted row against a table:
//   "Note 60", "Note 60 Vel 32", "Sel 60 SlideVolume -4", "First SlideNote 62",
//   "Pan -64", "SetVolume 255", "SlidePitchW -20", "NoteCut", "KeyOff",
//   "Instrument 3", "Tempo 125", "TempoBase 2600", "LoopStart", "LoopEnd",
//   "Polyphony 16", "SampleOffset 512", "Release", "End".
// NoOperation events only carry their wait and are not listed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CSong;

namespace tolvtest {

struct TrackEvent {
  int64_t tick;
  std::string text;
};

std::vector<TrackEvent> ListEvents(const uint8_t* data, size_t size);
// Track t of the song (0 the conductor, k + 1 channel k); empty when absent.
std::vector<TrackEvent> ListTrack(CSong& song, int t);
// The texts of the events at one tick, in order.
std::vector<std::string> EventsAt(const std::vector<TrackEvent>& events, int64_t tick);
// Every text of the list, "tick:text", for failure messages.
std::string Describe(const std::vector<TrackEvent>& events);

}  // namespace tolvtest
