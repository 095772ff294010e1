#pragma once
// The engine's envelopes: building the point curve and its segments (from
// an IT envelope block too) and stepping a voice's cursor through it. Both
// classes are their records (include/EnvelopeRecord.h) and add no data.
#include <cstdint>

#include "EnvelopeRecord.h"

class CEnvelopeCursor final : public EnvelopeCursorRecord {
 public:
  // Key off by the last segment kind looked at: passes a sustain hold or
  // loop, turns a backwards ping-pong run forward (CEnvelope::KeyOff looks at
  // the current segment itself).
  void Release();
  // A voice's release: no segment applies any more; runs to the last point.
  void LeaveSegments();
  bool Running() const { return state > 0; }
};

class CEnvelope final : public EnvelopeRecord {
 public:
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

static_assert(sizeof(CEnvelope) == sizeof(EnvelopeRecord) &&
              sizeof(CEnvelopeCursor) == sizeof(EnvelopeCursorRecord));
