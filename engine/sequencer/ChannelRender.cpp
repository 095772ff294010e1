// Rendering channels over one piece of a block, alone or all of a song's
// in step: the voices render up to each due event, the stream is stepped,
// the level meter is probed, and bound effect slots process the channel's
// own block.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "SharedWords.h"
#include "engine/sequencer/Channel.h"
#include "engine/song/Song.h"

int CChannel::RenderVoices(int32_t* out, int frames) {
  int i = 0;
  while (i < voiceCount) {
    CVoice* v = Listed(i);
    if (VoiceRender(v, out, frames) != 0) {
      StoreShared(v->state, VoiceStateFree);
      std::memmove(voiceList + i, voiceList + i + 1, sizeof(VoiceRecord*) * size_t(voiceCount - i - 1));
      voiceList[--voiceCount] = nullptr;
    } else {
      ++i;
    }
  }
  return 0;
}

namespace {
// Level probes per piece: 32-bit words at indexes 0, stride, 2 * stride, ...
constexpr int kProbes = 32;
}  // namespace

int CChannel::Render(int32_t* out, int frames) {
  RenderInStep(this, 1, out, frames);
  return 0;
}

void CChannel::RenderInStep(CChannel* channels, int count, int32_t* out, int frames) {
  if (frames <= 0) {
    for (int i = 0; i < count; ++i) channels[i].peak = 0;
    return;
  }
  for (int i = 0; i < count; ++i) channels[i].BeginPiece(frames);
  int done = 0;
  do {
    int span = frames - done;
    for (int i = 0; i < count; ++i) span = std::min(span, channels[i].FramesToEvent());
    for (int i = 0; i < count; ++i) channels[i].RenderSpan(out, frames, done, span);
    done += span;
    for (int i = 0; i < count; ++i) channels[i].StepSpan(done == frames);
  } while (done < frames);
  for (int i = 0; i < count; ++i) channels[i].EndPiece(out, frames);
}

void CChannel::BeginPiece(int frames) {
  peak = 0;
  // Settled for the whole piece: a slot unbound by an event inside it
  // passes the block on as it is.
  pieceThroughSlots = HasEffects();
  if (!pieceThroughSlots) return;
  if (scratchFrames < frames) {
    delete[] scratch;
    scratch = new int32_t[size_t(frames) * 2];
    scratchFrames = frames;
  }
  std::memset(scratch, 0, size_t(frames) * CSong::BytesPerFrame);
}

int CChannel::FramesToEvent() const {
  // Only the live device sets a negative wait: the events are due now.
  return IsStreamPosition(stream) ? std::max(wait, 0) : INT32_MAX;
}

void CChannel::RenderSpan(int32_t* out, int frames, int from, int span) {
  int32_t* target = pieceThroughSlots ? scratch : out;
  // The piece's probes that lie in this span; no other channel writes
  // there while this one renders it, so each difference is this channel's.
  const int stride = frames / kProbes;
  const int64_t firstWord = 2 * int64_t(from), endWord = 2 * (int64_t(from) + span);
  int first = 0, end = 0;
  if (stride == 0) {
    end = firstWord == 0 && span > 0 ? 1 : 0;  // every probe is word 0
  } else {
    first = int(std::min<int64_t>((firstWord + stride - 1) / stride, kProbes));
    end = int(std::min<int64_t>((endWord + stride - 1) / stride, kProbes));
  }
  int32_t probes[kProbes];
  for (int k = first; k < end; ++k) probes[k] = target[size_t(k) * size_t(stride)];

  RenderVoices(target + size_t(from) * 2, span);

  int64_t level = peak;
  for (int k = first; k < end; ++k)
    level = std::max<int64_t>(level, std::llabs(int64_t(target[size_t(k) * size_t(stride)]) - probes[k]));
  peak = int32_t(std::min<int64_t>(level, INT32_MAX));
  wait = std::max(0, wait - span);
  if (stream) samplesPlayed += span;
}

void CChannel::StepSpan(bool pieceEnd) {
  if (pieceEnd || (IsStreamPosition(stream) && wait == 0)) stream = Step(stream);
}

void CChannel::EndPiece(int32_t* out, int frames) {
  if (pieceThroughSlots) ApplyEffects(out, scratch, frames);
  pieceThroughSlots = 0;
}

int CChannel::StepConductor(int32_t* out, int frames) {
  const int piece = ConductorPiece(out, frames);
  if (LoadShared(flags) == 0 || stream == ParkedStream()) return piece;
  const int32_t waitBefore = piece + wait;
  if (!ConductorPieceEnd()) return piece;
  return waitBefore > frames ? 0 : frames - waitBefore;
}

int CChannel::ConductorPiece(int32_t* out, int frames) {
  if (LoadShared(flags) == 0) return frames;
  if (wait < 0) wait = 0;
  // The events due now: only at the first piece after a rewind, or after
  // the live device set the wait; otherwise the last piece's end read them.
  if (wait == 0 && stream != ParkedStream()) {
    stream = Step(stream);
    if (!stream) {
      EndConductor();
      return frames;
    }
  }
  if (stream == ParkedStream()) {
    // A parked conductor reads no events: its voices cover the piece.
    RenderVoices(out, frames);
    AgeVoices();
    wait = 0;
    samplesPlayed += frames;
    return frames;
  }
  const int piece = std::min(frames, wait);
  RenderVoices(out, piece);
  wait -= piece;
  samplesPlayed += piece;
  return piece;
}

bool CChannel::ConductorPieceEnd() {
  if (LoadShared(flags) == 0 || stream == ParkedStream()) return false;
  stream = Step(stream);
  if (stream) return false;
  EndConductor();
  return true;
}

void CChannel::EndConductor() {
  StoreShared(flags, 0);
  NoteCut(-1);
}
