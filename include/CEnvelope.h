#pragma once
// Envelopes: a point curve over envelope ticks with loop, ping-pong, sustain
// and stop-marker segments, and the per-voice cursor that steps it.
// Both records are embedded in CSample and CVoice, so their layouts are fixed.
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
struct CEnvelopeCursor {
  int32_t state;        // > 0 running, -1 ended, 0 never started
  int32_t position;     // 16.16; the high half is the signed tick
  int32_t step;         // 16.16
  int32_t segment;      // current segment index, -1 = none
  int32_t segmentKind;  // kind of the segment last looked at
  int32_t value;        // last interpolated value
  int32_t released;

  // Key off by the last segment kind looked at: passes a sustain hold or
  // loop, turns a backwards ping-pong run forward (CEnvelope::KeyOff looks at
  // the current segment itself).
  void Release();
  // A voice's release: no segment applies any more; runs to the last point.
  void LeaveSegments();
  bool Running() const { return state > 0; }
};

class CEnvelope {
 public:
  int32_t enabled = 0;
  int32_t allocated = 0;
  int32_t pointCount = 0;
  int32_t reserved12 = 0;
  int32_t reserved16 = 0;
  int32_t step = 0x10000;
  EnvelopePoint* points = nullptr;
  int32_t segmentCount = 0;
  EnvelopeSegment* segments = nullptr;
  int32_t reserved36 = -1;

  CEnvelope() = default;
  ~CEnvelope();
  CEnvelope(const CEnvelope&) = delete;
  CEnvelope& operator=(const CEnvelope&) = delete;
  CEnvelope(CEnvelope&& other) noexcept;
  CEnvelope& operator=(CEnvelope&& other) noexcept;

  // Frees both arrays; n > 0 makes n empty points (and m free segments) and
  // turns the envelope on.
  void Allocate(int n, int m);
  // Inserts a point in position order; index, or -1 when no point lies beyond.
  int AddPoint(int32_t position, int32_t value);
  // Inserts a segment (a loop with start == end becomes a sustain).
  void AddSegment(int32_t kind, int32_t start, int32_t end);
  // Builds the envelope from an IT envelope block (82 bytes: flags, node
  // count, loop and sustain nodes, 25 nodes of value + uint16 tick).
  // signedValues: pan and pitch envelopes keep signed node values.
  // Ticks above 999 are clamped, also in the block. The sustain loop comes
  // first and holds until key off, the loop after it runs on. 1 built, 0 off.
  int LoadItEnvelope(uint8_t* block, int signedValues = 0);
  void CopyFrom(const CEnvelope& other);
  void StartCursor(CEnvelopeCursor& cursor) const;
  // Advances the cursor n ticks and returns the curve's value there.
  int32_t Step(int n, CEnvelopeCursor& cursor) const;
  // The curve's value at tick 0, where a cursor starts (0 without points).
  int32_t StartValue() const;
  // Key off: as CEnvelopeCursor::Release, for the segment the cursor is in.
  void KeyOff(CEnvelopeCursor& cursor) const;
  // The segment the cursor is in, or null.
  const EnvelopeSegment* CurrentSegment(const CEnvelopeCursor& cursor) const;
  // The cursor waits before a hold (a sustain of one point) it has not reached.
  bool BeforeHold(const CEnvelopeCursor& cursor) const;
  // The cursor is in a loop or ping-pong segment: it never ends by itself.
  bool Loops(const CEnvelopeCursor& cursor) const;
  void Free();

 private:
  // The value at tick p by the curve's points; ended: p lies beyond the
  // last point (the value is then the last point's).
  int32_t ValueAt(int32_t p, bool& ended) const;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(CEnvelope) == 40);
#else
static_assert(sizeof(CEnvelope) == 56);
static_assert(offsetof(CEnvelope, points) == 24 && offsetof(CEnvelope, segmentCount) == 32 &&
              offsetof(CEnvelope, segments) == 40 && offsetof(CEnvelope, reserved36) == 48);
#endif
static_assert(sizeof(CEnvelopeCursor) == 28 && sizeof(EnvelopePoint) == 8 && sizeof(EnvelopeSegment) == 16);
