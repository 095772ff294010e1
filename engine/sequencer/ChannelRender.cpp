// Rendering a channel over one piece of a block: its voices render up to
// each due event, the stream is stepped, the level meter is probed, and
// bound effect slots process the channel's own block.
#include <algorithm>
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

int CChannel::Render(int32_t* out, int frames) {
  peak = 0;
  if (frames <= 0) return 0;
  int32_t* target = out;
  bool effects = HasEffects();
  if (effects) {
    if (scratchFrames < frames) {
      delete[] scratch;
      scratch = new int32_t[size_t(frames) * 2];
      scratchFrames = frames;
    }
    std::memset(scratch, 0, size_t(frames) * CSong::BytesPerFrame);
    target = scratch;
  }

  constexpr int kProbes = 32;
  int stride = frames / kProbes;
  int32_t probes[kProbes];
  for (int k = 0; k < kProbes; ++k) probes[k] = target[k * stride];

  int left = frames;
  int32_t* pos = target;
  while (left > 0) {
    if (wait < 0) wait = 0;  // only the live device sets a negative wait
    int piece;
    if (IsStreamPosition(stream) && wait <= left) {
      piece = wait;
      left -= wait;
    } else {
      piece = left;
      left = 0;
    }
    RenderVoices(pos, piece);
    pos += size_t(piece) * 2;
    wait = std::max(0, wait - piece);
    if (stream) samplesPlayed += piece;
    stream = Step(stream);
  }

  int64_t level = 0;
  for (int k = 0; k < kProbes; ++k)
    level = std::max<int64_t>(level, std::llabs(int64_t(target[k * stride]) - probes[k]));
  peak = int32_t(std::min<int64_t>(level, INT32_MAX));

  if (effects) ApplyEffects(out, scratch, frames);
  return 0;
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
