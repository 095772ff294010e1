#pragma once
// Envelopes as plug-ins read them: a point curve over envelope ticks with
// loop, ping-pong, sustain and stop-marker segments, and the per-voice cursor
// that steps it. Both records are embedded in the sample and voice records,
// so their layouts are fixed.
#include <cstddef>
#include <cstdint>

struct EnvelopePoint {
  int32_t position;  // ticks; 0x7FFF0000 marks an empty point
  int32_t value;
};

struct EnvelopeSegment {
  int32_t start;     // ticks
  int32_t end;       // ticks
  int32_t kind;      // EnvSeg*, -1 = free slot
  int32_t reserved;  // 0
};

enum : int32_t {
  EnvSegFree = -1,
  EnvSegEnd = 0,  // stop marker
  EnvSegLoop = 1,
  EnvSegPingPong = 2,
  // Holds at its start until key off; with end > start it loops between
  // start and end until key off (a sustain loop).
  EnvSegSustain = 8,
};

constexpr int32_t EnvEmptyPosition = 0x7FFF0000;
constexpr int EnvItMaxNodes = 25;  // an IT envelope block holds 25 nodes

// Per-voice position in an envelope.
struct EnvelopeCursorRecord {
  int32_t state;        // > 0 running, -1 ended, 0 never started
  int32_t position;     // 16.16; the high half is the signed tick
  int32_t step;         // 16.16
  int32_t segment;      // current segment index, -1 = none
  int32_t segmentKind;  // kind of the segment last looked at
  int32_t value;        // last interpolated value
  int32_t released;
};

struct EnvelopeRecord {
  int32_t enabled = 0;
  int32_t allocated = 0;
  int32_t pointCount = 0;
  int32_t reserved12 = 0;
  int32_t reserved16 = 0;
  int32_t step = 0x10000;
  EnvelopePoint* points = nullptr;  // allocated entries, in position order
  int32_t segmentCount = 0;
  EnvelopeSegment* segments = nullptr;
  int32_t reserved36 = -1;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(EnvelopeRecord) == 40);
#else
static_assert(sizeof(EnvelopeRecord) == 56);
static_assert(offsetof(EnvelopeRecord, points) == 24 && offsetof(EnvelopeRecord, segmentCount) == 32 &&
              offsetof(EnvelopeRecord, segments) == 40 && offsetof(EnvelopeRecord, reserved36) == 48);
#endif
static_assert(sizeof(EnvelopeCursorRecord) == 28 && sizeof(EnvelopePoint) == 8 &&
              sizeof(EnvelopeSegment) == 16);
