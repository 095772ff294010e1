/*
 * Computes the constants each mixing call needs and plans which frames a vector form may take.
 * PlainRowIndexes clamps volume and pan and picks two volume-table rows, which PlainRows returns
 * as pointers and PlainRowFactors as factors. InterpGains scales the global gain by the pan
 * tables. PlanSpan checks the 48.16 position range and returns the leading scalar frames and the
 * number of whole lane blocks.
 */
#include "engine/mix/MixerKernelForms.h"

#include <algorithm>
#include <climits>

using namespace mixpos;

namespace mixform {

namespace {

struct RowIndexes {
  int left, right;
};
RowIndexes PlainRowIndexes(int volume, int pan, bool mono8) {
  volume = ClampVolume(volume);
  pan = ClampPan(pan);
  if (mono8 && (pan == 0 || pan == -128 || pan == 127))
    return {pan == 127 ? 0 : volume >> 1, pan == -128 ? 0 : volume >> 1};
  return {(volume * MixPanLeft.v[pan + 128]) >> 16, (volume * MixPanRight.v[pan + 128]) >> 16};
}

}  // namespace

Rows PlainRows(int volume, int pan, bool mono8) {
  const RowIndexes r = PlainRowIndexes(volume, pan, mono8);
  const MixVolumeTable* t = ActiveMixVolumeTable();
  return {MixVolumeRow(t, r.left), MixVolumeRow(t, r.right)};
}

RowFactors PlainRowFactors(int volume, int pan, bool mono8) {
  const RowIndexes r = PlainRowIndexes(volume, pan, mono8);
  const MixVolumeTable* t = ActiveMixVolumeTable();
  MixVolumeRow(t, r.left);  // filled with their factors
  MixVolumeRow(t, r.right);
  RowFactors f{};
  f.computable = t->computable[r.left] && t->computable[r.right];
  if (f.computable) f.left = t->factors[r.left], f.right = t->factors[r.right];
  // Set whether or not the rows are computable.
  f.same = r.left == r.right;
  return f;
}

Gains InterpGains(int volume, int pan, int shift) {
  volume = ClampVolume(volume);
  pan = ClampPan(pan);
  const int64_t gain = MixGain.load(std::memory_order_relaxed);
  return {static_cast<int32_t>((gain * MixPanLeftInterp.v[pan + 128] * volume) >> shift),
          static_cast<int32_t>((gain * MixPanRightInterp.v[pan + 128] * volume) >> shift)};
}

Span PlanSpan(int frames, int64_t pos, int64_t step, int lanes, int margin, int minTop, bool laneOffsets,
              int frameBytes) {
  // Lane offsets fraction + i x step, i < 8, stay within 32 bits.
  constexpr int64_t kMaxLaneStep = int64_t(1) << 27;
  if (frames < lanes || (laneOffsets && (step >= kMaxLaneStep || step <= -kMaxLaneStep))) return {frames, 0};
  // Every byte offset of a frame (and of the one after it) fits a 32-bit lane.
  const int64_t kTop = int64_t((INT32_MAX - 64) / frameBytes) << 16;
  const int64_t last = pos + (frames - 1) * step;
  if (pos >= kTop || last >= kTop || std::max(pos, last) >> 16 < minTop) return {frames, 0};
  // Frames [first, end) stand at or above frame `margin`.
  const int64_t low = int64_t(margin) << 16;
  int64_t first = 0, end = frames;
  if (step > 0) {
    // Rounds up, so frame `first` is the first at or above low: pos 0, margin 2 and step 1.5
    // frames give first = 2.
    if (pos < low) first = (low - pos + step - 1) / step;
  } else if (pos < low) {
    end = 0;
  } else if (step < 0) {
    end = (pos - low) / -step + 1;
  }
  if (end > frames) end = frames;
  if (first > end) first = end;
  // Leftover frames after the whole blocks go back to the scalar routine.
  return {static_cast<int>(first), static_cast<int>((end - first) / lanes)};
}

}  // namespace mixform
