#include "loading/TrackerConventions.h"

#include <cstring>

#include "EventStream.h"
#include "engine/sequencer/Channel.h"
#include "engine/sequencer/Sample.h"
#include "engine/song/Song.h"
#include "engine/song/Track.h"
#include "engine/song/TrackBuilder.h"

bool TrackerLoopValid(int64_t start, int64_t end, int64_t length) {
  return start >= 0 && start < end && end <= length;
}

bool TrackerSetLoop(CSample* sample, int64_t start, int64_t end, int mode) {
  if (!sample) return false;
  if (mode != LoopNone && TrackerLoopValid(start, end, sample->length)) {
    sample->loopStart = int32_t(start);
    sample->loopEnd = int32_t(end);
    sample->loopMode = int16_t(mode);
    return true;
  }
  sample->loopStart = 0;
  sample->loopEnd = 0;
  sample->loopMode = LoopNone;
  return false;
}

CTrackerTracks::CTrackerTracks(int maxBuilders) : max_(maxBuilders) {
  builders_.resize(size_t(max_));
  used_.assign(max_, 0);
  cut_.assign(max_, -1);
  hasLoopStart_.assign(max_, 0);
}

CTrackerTracks::~CTrackerTracks() = default;

CTrackBuilder& CTrackerTracks::Make(int k) {
  builders_[size_t(k)] = std::make_unique<CTrackBuilder>();
  return *builders_[size_t(k)];
}

bool CTrackerTracks::Begin(int channels, int startSpeed, int startTempo) {
  if (channels < 1 || channels > max_ - 1) return false;
  channels_ = channels;
  ticks_ = 0;
  for (int k = 0; k <= channels_; ++k) {
    CTrackBuilder& b = Builder(k);
    b.Reset();
    b.Clear();
    // Labels of an earlier song must not be taken for this one's orders.
    for (int32_t& label : b.labels) label = -1;
    used_[k] = 0;
    cut_[k] = -1;
    hasLoopStart_[k] = 0;
  }
  SetSpeed(startSpeed);
  tempo = startTempo < 1 ? 1 : startTempo;
  lastTempo = tempo;
  return true;
}

void CTrackerTracks::BeginRow() {
  for (int k = 0; k <= channels_; ++k) {
    used_[k] = 0;
    cut_[k] = -1;
  }
}

void CTrackerTracks::WriteTempoChange(bool flushConductor) {
  if (tempo == lastTempo) return;
  for (int k = 0; k < channels_; ++k) Builder(k).FlushWait();
  if (flushConductor) Conductor().FlushWait();
  lastTempo = tempo;
  Conductor().WriteTempo(tempo);
  Conductor().WriteEnvelopeTempo(tempo);
}

void CTrackerTracks::NoteDelay(int k, int ticks) {
  // A delay never reaches past the row, so the tracks stay aligned.
  int room = speed - used_[k];
  if (ticks > room) ticks = room;
  if (ticks <= 0) return;
  Builder(k).AddWait(ticks);
  used_[k] += ticks;
}

int CTrackerTracks::RowSlideCount(int k) {
  int n = speed - used_[k];
  used_[k] = speed;
  return n > 0 ? n : 0;
}

void CTrackerTracks::NoteCut(int k, int tick) { cut_[k] = tick; }

void CTrackerTracks::EndRow() {
  for (int k = 0; k <= channels_; ++k) {
    CTrackBuilder& b = Builder(k);
    int rest = speed - used_[k];
    if (rest < 0) rest = 0;
    int t = cut_[k] >= 0 ? cut_[k] - used_[k] : -1;
    if (t >= 0 && t < rest) {
      b.AddWait(t);
      b.PutCommand(EventCode::tofEfNoteCut);
      b.PutDelta(0);
      // The rest of the row after the cut: speed - cut ticks, whatever a
      // delay already used, so every track advances exactly speed ticks.
      b.AddWait(rest - t);
    } else {
      b.AddWait(rest);
    }
  }
  ticks_ += speed;
}

void CTrackerTracks::WriteLoopStartAll() {
  for (int k = 0; k <= channels_; ++k) {
    Builder(k).WriteLoopStart(0);
    hasLoopStart_[k] = 1;
  }
}

void CTrackerTracks::MarkOrder(int order) {
  if (order < 0 || order > 255) return;
  for (int k = 0; k <= channels_; ++k) {
    Builder(k).Flush();
    Builder(k).MarkLabel(order);
  }
}

void CTrackerTracks::SpliceLoopStart(int order) {
  if (order > 255) order = 255;
  // The nearest order at or before the target that was marked.
  int o = order;
  while (o >= 0 && Builder(0).GetLabel(o) < 0) --o;
  CTrackBuilder loopStart;
  loopStart.WriteLoopStart(0);
  for (int k = 0; k <= channels_; ++k) {
    CTrackBuilder& b = Builder(k);
    if (hasLoopStart_[k]) continue;
    int pos = o >= 0 ? b.GetLabel(o) : 0;
    if (pos < 0) pos = 0;
    if (pos < b.length) {
      b.InsertStream(pos, loopStart);
    } else {
      // The label is at the end: nothing was written since (at most a wait
      // still pending, which then follows the loop start).
      for (int i = 0; i < loopStart.length; ++i) b.PutByte(loopStart.buffer[i]);
    }
    hasLoopStart_[k] = 1;
  }
}

void CTrackerTracks::Finish(CSong* song) {
  int32_t ticks = ticks_ > kMaxVarLen ? kMaxVarLen : int32_t(ticks_);
  for (int k = 0; k <= channels_; ++k) {
    CTrackBuilder& b = Builder(k);
    if (b.length == 0 && b.pendingWait <= 0) continue;
    // A track without a loop start gets no loop end: its markers stay
    // balanced, and the song plays once either way.
    if (hasLoopStart_[k]) b.WriteLoopEnd();
    b.PutCommand(EventCode::TrackEnd);
    b.Flush();
    b.PutByte(EventCode::TrackEnd);
    int trackIndex = k == channels_ ? 0 : k + 1;
    CTrack* track = song ? song->GetTrack(trackIndex) : nullptr;
    if (!track) continue;
    int32_t bytes = b.length;
    track->Finish(b.TakeBuffer(), bytes, ticks);
    CChannel* channel = k == channels_ ? &song->Conductor() : song->GetChannel(k);
    if (channel) channel->stream = track->data;
  }
  if (song) song->songLength = ticks;
}
