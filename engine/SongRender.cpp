// The tempo and envelope clocks and the block renderer.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "CSong.h"

CSong::CaptureFn CSong::captureSource = nullptr;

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
  // The waits now running keep their length in ticks.
  auto rescale = [&](int32_t frames) {
    int64_t v = int64_t(frames) * samplesPerTick / old;
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  for (int i = 0; i < channelCount; ++i) {
    channels[i].wait = rescale(channels[i].wait);
    channels[i].lastWait = rescale(channels[i].lastWait);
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
  int32_t expected = 0;
  while (!busy.compare_exchange_weak(expected, 1)) {
    expected = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (frames <= 0 || !out) {
    busy.store(0);
    return;
  }
  std::memset(out, 0, size_t(frames) * BytesPerFrame);

  bool loader = HasStreamingLoader();
  passFrames = frames;
  auto conductorState = [this] { return conductor.stream ? conductor.loopPasses + 1 : 0; };
  const int32_t stateBefore = conductorState();
  bool passFound = false;  // passFrames holds where the pass ended in this block
  int left = frames;
  int32_t* pos = out;
  int emptyPieces = 0;
  while (left > 0) {
    // A fade cuts the pieces at its fade points.
    int ask = left;
    if (fadeOn) {
      if (fadeCountdown < 1) fadeCountdown = 1;
      ask = std::min(left, fadeCountdown);
    }
    int piece;
    if (loader) {
      piece = LoaderRender(ask);
      if (piece <= 0) break;  // 0 would never end the block
      piece = std::min(piece, ask);
    } else {
      piece = conductor.StepConductor(pos, ask);
      if (!passFound && conductorState() != stateBefore) {
        // The first change of pass in the block puts its end (a piece that
        // follows an ended stream changes nothing). The conductor reads a
        // loop end where its wait runs out, at the end of its piece; an ended
        // stream reports the rest of the ask after its end instead. (Its wait
        // before the step is no measure: the last wait may be read in this
        // very step, as in the first block of a short song.)
        passFound = true;
        const int done = frames - left;
        passFrames = done + (conductor.stream ? std::max(piece, 0) : ask - std::clamp(piece, 0, ask));
      }
      piece = std::min(piece, ask);
      if (piece <= 0) {
        // The conductor's stream ended beyond this piece; it covers the rest
        // at its next call. Never more than once in a row.
        if (++emptyPieces < 2) continue;
        piece = ask;
      }
    }
    emptyPieces = 0;
    SetMasterVolume(conductor.volume);
    SetMasterExpression(conductor.expression);

    if (!channelsSuspended)
      for (int i = 0; i < channelCount; ++i) channels[i].Render(pos, piece);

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

  auxChannel.Render(out, frames);

  // Wave-in capture: 16-bit stereo added at the mix's scale.
  if (captureSource) {
    int wanted = frames * 2;
    int added = 0;
    while (added < wanted) {
      const int16_t* data = nullptr;
      int bytes = captureSource(&data, (wanted - added) * 2);
      if (bytes <= 0 || !data) break;
      int count = std::min(bytes / 2, wanted - added);
      if (count <= 0) break;
      for (int i = 0; i < count; ++i) out[added + i] += int32_t(data[i]) * (1 << 14);
      added += count;
    }
  }

  for (int i = 0; i < conductor.effectSlotCount; ++i) conductor.effectSlots[i].Process(out, out, frames);

  if (loader)
    playState = LoaderPlayState();
  else
    playState = conductorState();

  masterSlot.Process(out, out, frames);

  samplesRendered += frames;
  busy.store(0);
}
