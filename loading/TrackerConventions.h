#pragma once
// The frame every tracker reader (MOD, S3M, XM, IT) shares: one builder per
// channel plus the conductor's, the row converter that keeps every track
// aligned row by row, order labels and the song-loop splice, track
// finishing and the song length. The MIDI reader uses the finishing steps.
#include <cstdint>
#include <memory>
#include <vector>

class CSong;
class CSample;
class CTrackBuilder;

// The one loop check of every reader: a loop is kept only when
// start < end <= length; anything else plays the sample once.
bool TrackerLoopValid(int64_t start, int64_t end, int64_t length);

// Sets the sample's loop fields (frames) when TrackerLoopValid holds for
// the sample's length, else leaves it without a loop. Returns the check.
bool TrackerSetLoop(CSample* sample, int64_t start, int64_t end, int mode);

// Builder sets: one builder per channel plus the conductor's.
constexpr int TrackerBuilderSet = 65;  // MOD, S3M, XM: at most 64 channels
constexpr int ItBuilderSet = 256;

class CTrackerTracks {
 public:
  // maxBuilders: 65 for MOD, S3M and XM, 256 for IT, 128 for MIDI.
  explicit CTrackerTracks(int maxBuilders);
  ~CTrackerTracks();
  CTrackerTracks(const CTrackerTracks&) = delete;
  CTrackerTracks& operator=(const CTrackerTracks&) = delete;

  // Starts a conversion of `channels` channel tracks: resets builders
  // 0..channels (labels included), the row state and the tempo state.
  // False when channels is outside 1..maxBuilders-1.
  bool Begin(int channels, int speed, int tempo);

  int Channels() const { return channels_; }
  CTrackBuilder& Channel(int k) { return Builder(k); }
  CTrackBuilder& Conductor() { return Builder(channels_); }
  CTrackBuilder& Builder(int k) { return builders_[k] ? *builders_[k] : Make(k); }

  // Conversion tempo state. SetSpeed keeps speed >= 1.
  int speed = 6;
  int tempo = 125;
  int lastTempo = 125;
  void SetSpeed(int s) { speed = s < 1 ? 1 : s; }

  // Row conversion.
  void BeginRow();
  // When tempo differs from the last written: flush the channels' pending
  // waits (and the conductor's when asked), then tempo and envelope tempo
  // into the conductor.
  void WriteTempoChange(bool flushConductor);
  // A note delay: the wait before the note, counted as used in this row.
  void NoteDelay(int k, int ticks);
  // A slide lasting the row: the number of delta-1 events to write now
  // (the ticks of the row not yet used); the row counts as fully used.
  int RowSlideCount(int k);
  void NoteCut(int k, int tick);
  int Used(int k) const { return used_[k]; }
  // End of row for builders 0..n: the pending cut, then the rest of the row.
  void EndRow();

  // Song loop.
  void WriteLoopStartAll();
  // Flush and label the start of an order (orders 0..255 only).
  void MarkOrder(int order);
  // Splices a loop start (count 0) into every track at the label of order;
  // an order without a label loops at the nearest earlier marked order.
  void SpliceLoopStart(int order);

  // Loop end (where a loop start was written), two TrackEnd bytes, and the
  // hand-over of every non-empty builder to the song's tracks; songLength.
  void Finish(CSong* song);

  // Ticks converted so far; every track holds exactly this many.
  int64_t Ticks() const { return ticks_; }

 private:
  // A builder is made when first used: an IT set has 256 slots and a song
  // uses its channels' and the conductor's (each builder is over 1 KB).
  CTrackBuilder& Make(int k);

  int max_;
  int channels_ = 0;
  int64_t ticks_ = 0;
  std::vector<std::unique_ptr<CTrackBuilder>> builders_;
  std::vector<int> used_;
  std::vector<int> cut_;
  std::vector<uint8_t> hasLoopStart_;
};
