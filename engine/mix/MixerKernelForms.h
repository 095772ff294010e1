#pragma once
// What the forms of the mixing routines share: the per-call constants (the
// plain kernel's two table rows, the interpolating kernel's two gains) and
// the driver that hands the frames a vector form cannot take to the scalar
// routine. A vector form computes lanes of consecutive frames with the
// scalar routine's own integer arithmetic, so every form gives the same
// output, frame for frame.
#include <cstdint>

#include "engine/mix/MixerKernel.h"
#include "engine/mix/MixerKernelPosition.h"

namespace mixform {

struct Rows {
  const int32_t* left;
  const int32_t* right;
};
struct Gains {
  int32_t left, right;
};

// The plain kernel's rows for a call. With mono8 set, MixMono8's shortcuts:
// pan 0 takes the half-volume row on both sides, pan -128 and 127 on one
// side only (the other side's row is row 0, which holds zeros).
Rows PlainRows(int volume, int pan, bool mono8);
// The plain kernel's rows for a call as factors (MixVolumeTable): set only
// when both rows are computable. same: both sides use one row.
struct RowFactors {
  MixRowFactors left, right;
  bool computable, same;
};
RowFactors PlainRowFactors(int volume, int pan, bool mono8);
// The interpolating kernel's factors, scaled down by shift (9 for 8-bit
// data, 17 for 16-bit data).
Gains InterpGains(int volume, int pan, int shift);

// A routine's frames split for a vector form: [0, head) and the frames
// after head + blocks x lanes go to the scalar routine.
struct Span {
  int head, blocks;
};
// A vector load never reads after the last byte the scalar routine reads
// for the call. margin: the lowest source frame a lane may stand on (a load
// may start that many frames before the frame it needs). minTop: the call's
// highest source frame must reach this (a load may read up to it).
// laneOffsets: the form computes fraction + i x step and byte offsets
// (frameBytes per frame) in 32-bit lanes, which bounds the step and the
// position.
Span PlanSpan(int frames, int64_t pos, int64_t step, int lanes, int margin, int minTop, bool laneOffsets,
              int frameBytes);

// Renders `blocks` blocks of lanes frames from pos (48.16) into out.
template <typename K>
using BlockFn = void (*)(int32_t* out, const uint8_t* data, int64_t pos, int64_t step, int blocks,
                         const K& k);

template <int Lanes, int Margin, int MinTop, bool High, bool LaneOffsets, int FrameBytes, typename K>
inline void Run(int frames, int32_t* out, const uint8_t* data, VoiceRecord* voice, int volume, int pan,
                MixRoutine scalar, const K& k, BlockFn<K> body) {
  if (frames <= 0) return;
  const int64_t step = voice->step;
  int64_t pos = High ? mixpos::LoadHigh(voice) : mixpos::LoadLow(voice);
  const Span s = PlanSpan(frames, pos, step, Lanes, Margin, MinTop, LaneOffsets, FrameBytes);
  if (s.blocks == 0) return scalar(frames, out, data, voice, volume, pan);
  if (s.head > 0) {
    scalar(s.head, out, data, voice, volume, pan);
    out += 2 * s.head;
    pos = High ? mixpos::LoadHigh(voice) : mixpos::LoadLow(voice);
  }
  body(out, data, pos, step, s.blocks, k);
  const int done = s.blocks * Lanes;
  pos += step * done;
  if (High)
    mixpos::StoreHigh(voice, pos);
  else
    mixpos::StoreLow(voice, pos);
  scalar(frames - s.head - done, out + 2 * done, data, voice, volume, pan);
}

// The routine table of one form; the scalar form is the reference.
struct FormTable {
  MixRoutine plain[MixRoutineCount];
  MixRoutine interp[MixRoutineCount];
  void (*clip)(int16_t* dst, const int32_t* src, int count);
};

// Null when the build has no such form (not x86-64).
const FormTable* Sse2Table();
const FormTable* Avx2Table();

}  // namespace mixform
