// The tempo and envelope clocks and the block renderer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/BusyHold.h"
#include "engine/mix/MixerKernel.h"
#include "engine/song/Song.h"

int32_t CSong::TickLength(int32_t speedValue, int32_t base, int32_t tempoValue) {
  double v = double(speedValue) * double(base);
  v *= double(OutputRate);
  v /= double(tempoValue);
  v *= 1.0 / 255000.0;
  // A tick of 0 frames would stop time; out-of-range values are clamped
  // before the conversion.
  if (!(v >= 1.0)) return 1;
  if (v >= double(INT32_MAX)) return INT32_MAX;
  return int32_t(v);
}

void CSong::RecomputeTick() {
  int32_t old = samplesPerTick;
  samplesPerTick = TickLength(speed, tempoBase, tempo);
  if (old == 0 || old == samplesPerTick) return;
  // The waits now running keep their length in ticks. Render has every
  // channel play up to the conductor's tempo change first, so what is
  // rescaled is only what is left after it.
  auto rescale = [&](int32_t frames) {
    int64_t v = int64_t(frames) * samplesPerTick / old;
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  for (int i = 0; i < channelCount; ++i) {
    CChannel& channel = Channels()[i];
    channel.wait = rescale(channel.wait);
    channel.lastWait = rescale(channel.lastWait);
  }
}

void CSong::RecomputeEnvelopeTick() {
  samplesPerEnvelopeTick = TickLength(speed, envelopeBase, envelopeTempo);
}

void CSong::SetSpeed(int value) {
  speed = std::max(value, 1);
  RecomputeTick();
}

void CSong::SetTempo(int value) {
  tempo = std::max(value, 1);
  RecomputeTick();
}

void CSong::SetTempoBase(int value) {
  tempoBase = value;
  RecomputeTick();
}

void CSong::SetEnvelopeTempo(int value) {
  envelopeTempo = std::max(value, 1);
  RecomputeEnvelopeTick();
}

void CSong::SetEnvelopeBase(int value) {
  envelopeBase = value;
  RecomputeEnvelopeTick();
}

void CSong::Render(int32_t* out, int frames) {
  CBusyHold hold(busy, "a render step waits for the song's busy word");
  if (frames <= 0 || !out) return;
  std::memset(out, 0, size_t(frames) * BytesPerFrame);

  bool loader = HasStreamingLoader();
  passFrames = frames;
  auto conductorState = [this] { return conductor.stream ? conductor.loopPasses + 1 : 0; };
  const int32_t stateBefore = conductorState();
  // The first change of the conductor's play state in this block marks
  // where the pass ended.
  auto notePassEnd = [&](int at) {
    if (passFrames == frames && conductorState() != stateBefore) passFrames = at;
  };
  int left = frames;
  int32_t* pos = out;
  while (left > 0) {
    // A fade cuts the pieces at its fade points.
    int ask = left;
    if (fadeOn) {
      if (fadeCountdown < 1) fadeCountdown = 1;
      ask = std::min(left, fadeCountdown);
    }
    const int done = frames - left;
    int piece;
    if (loader) {
      piece = LoaderRender(ask);
      if (piece <= 0) break;  // 0 would never end the block
      piece = std::min(piece, ask);
    } else {
      // The piece runs up to the conductor's next event; an ended conductor
      // covers the rest of the ask. What it read first was due at the
      // piece's start.
      piece = std::clamp(Conductor().ConductorPiece(pos, ask), 1, ask);
      notePassEnd(done);
    }
    SetMasterVolume(conductor.volume);
    SetMasterExpression(conductor.expression);

    if (!channelsSuspended) CChannel::RenderInStep(Channels(), channelCount, pos, piece);

    if (!loader) {
      // The conductor reads the events at the end of its piece only now, so
      // that a tempo change there rescales what the channels have left after
      // the piece, and the piece itself keeps the old tempo.
      Conductor().ConductorPieceEnd();
      notePassEnd(done + piece);
    }

    if (fadeOn) {
      fadeCountdown -= piece;
      if (fadeCountdown <= 0) {
        fadeCountdown = std::max(fadeStep, 1);
        FadeStep();
      }
    }
    left -= piece;
    pos += size_t(piece) * 2;
  }

  AuxChannel().Render(out, frames);

  // Wave-in capture: 16-bit stereo added at the mix's scale.
  if (ISongCapture* capture = services->capture) {
    int wanted = frames * 2;
    int added = 0;
    while (added < wanted) {
      const int16_t* data = nullptr;
      int bytes = capture->ReadCapture(&data, (wanted - added) * 2);
      if (bytes <= 0 || !data) break;
      int count = std::min(bytes / 2, wanted - added);
      if (count <= 0) break;
      for (int i = 0; i < count; ++i) out[added + i] += int32_t(data[i]) * (1 << 14);
      added += count;
    }
  }

  for (int i = 0; i < conductor.effectSlotCount; ++i) Conductor().EffectSlot(i).Process(out, out, frames);

  if (loader)
    playState = LoaderPlayState();
  else
    playState = conductorState();

  MasterSlot().Process(out, out, frames);

  samplesRendered += frames;
}

int CSong::RenderClipped(int32_t* mix, int16_t* pcm, int frames, bool toPassEnd) {
  Render(mix, frames);
  // The pass ends where the song does, not at the end of its block.
  const int n = !toPassEnd || playState == 1 ? frames : std::min(frames, int(passFrames));
  const MixerKernel* kernel = CurrentMixerKernel.load();
  if (kernel->bits == 32) ClipMixTo16(pcm, mix, kernel->channels * n);
  return n;
}
