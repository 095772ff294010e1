/*
 * Builds envelope curves and steps a voice's cursor along them. Allocate, AddPoint and AddSegment,
 * or LoadItEnvelope, fill a point array kept in position order (empty points sort last) and a
 * segment array. StartCursor resets a cursor; Step then moves its position by the cursor's step
 * once per tick, applies the current segment's end, loop, ping-pong or sustain rule, and reads the
 * value from ValueAt. A position holds the tick in its upper 16 bits and a fraction in its lower
 * 16. The envelope stays const while stepping; all moving state lives in the cursor, which KeyOff
 * or Release moves past a hold.
 */
#include "engine/sequencer/Envelope.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/ByteView.h"

namespace {

// The upper half is read as signed, so 0x00030000 gives tick 3 and 0xFFFF0000 gives -1.
int32_t TickOf(int32_t position) { return static_cast<int16_t>(static_cast<uint32_t>(position) >> 16); }

int32_t WithTick(int32_t position, int32_t tick) {
  return static_cast<int32_t>((static_cast<uint32_t>(tick) << 16) |
                              (static_cast<uint32_t>(position) & 0xFFFF));
}

// A loop's jump back from its end (the fraction kept).
int32_t LoopBack(int32_t position, const EnvelopeSegment& s) {
  int32_t t = TickOf(position);
  if (t < s.end) return position;
  // The tick jumps back by the loop length. Example: start 10, end 20, tick 23 gives 13; an
  // overshoot of more than one length falls back to start.
  t = static_cast<int16_t>(t + s.start - s.end);
  if (t >= s.end) t = s.start;
  return WithTick(position, t);
}

}  // namespace

void CEnvelopeCursor::Release() {
  released = 1;
  if (segment >= 0 && segmentKind == EnvSegSustain) {
    ++segment;  // the hold is passed
  } else if (step < 0) {
    step = -step;
  }
}

void CEnvelopeCursor::LeaveSegments() {
  released = 1;
  segment = -1;
  // Without segments a backwards run would sit at tick 0 for ever.
  if (step < 0) step = -step;
}

CEnvelope::~CEnvelope() { Free(); }

CEnvelope::CEnvelope(CEnvelope&& other) noexcept { *this = std::move(other); }

// The arrays change owner, and other keeps null arrays and zero counts, so its destructor frees
// nothing twice.
CEnvelope& CEnvelope::operator=(CEnvelope&& other) noexcept {
  if (this == &other) return *this;
  Free();
  enabled = other.enabled;
  allocated = other.allocated;
  pointCount = other.pointCount;
  reserved12 = other.reserved12;
  reserved16 = other.reserved16;
  step = other.step;
  points = std::exchange(other.points, nullptr);
  segmentCount = other.segmentCount;
  segments = std::exchange(other.segments, nullptr);
  reserved36 = other.reserved36;
  other.enabled = 0;
  other.pointCount = 0;
  other.segmentCount = 0;
  return *this;
}

void CEnvelope::Free() {
  delete[] points;
  delete[] segments;
  points = nullptr;
  segments = nullptr;
}

// With n <= 0 the envelope is left off with no arrays; LoadItEnvelope uses (-1, -1) this way to
// clear itself first.
void CEnvelope::Allocate(int n, int m) {
  Free();
  enabled = 0;
  pointCount = n;
  segmentCount = m;
  if (n <= 0) return;
  enabled = 1;
  allocated = 1;
  points = new EnvelopePoint[n];
  for (int i = 0; i < n; ++i) points[i] = EnvelopePoint{EnvEmptyPosition, 0};
  if (m > 0) {
    segments = new EnvelopeSegment[m];
    for (int i = 0; i < m; ++i) segments[i] = EnvelopeSegment{-1, -1, EnvSegFree, 0};
  } else {
    segmentCount = 0;
  }
}

// When the last slot is taken, the array grows by one empty point. The new point goes after every
// point at or before its position, so equal positions keep their order. Example: [0, 10, empty]
// plus 5 gives [0, 5, 10]. The result is -1 only when no slot compares greater.
int CEnvelope::AddPoint(int32_t position, int32_t value) {
  if (!points || pointCount <= 0) Allocate(4, 1);
  if (points[pointCount - 1].position != EnvEmptyPosition) {
    auto* grown = new EnvelopePoint[pointCount + 1];
    std::copy(points, points + pointCount, grown);
    grown[pointCount] = EnvelopePoint{EnvEmptyPosition, 0};
    delete[] points;
    points = grown;
    ++pointCount;
  }
  int j = 0;
  while (j < pointCount && points[j].position <= position) ++j;
  if (j >= pointCount) return -1;
  std::memmove(points + j + 1, points + j, sizeof(EnvelopePoint) * (pointCount - 1 - j));
  points[j] = EnvelopePoint{position, value};
  return j;
}

// Segments stay in start order. A new segment goes before the first used one that starts later,
// unless that one is in the last slot. With no free slot left, nothing is added.
void CEnvelope::AddSegment(int32_t kind, int32_t start, int32_t end) {
  if (!segments) return;
  if (kind == EnvSegLoop && start == end) kind = EnvSegSustain;
  for (int i = 0; i < segmentCount; ++i) {
    EnvelopeSegment& s = segments[i];
    if (s.kind >= 1 && s.start > start) {
      if (i == segmentCount - 1) return;
      std::memmove(segments + i + 1, segments + i, sizeof(EnvelopeSegment) * (segmentCount - 1 - i));
      s = EnvelopeSegment{-1, -1, EnvSegFree, 0};
    }
    if (s.kind == EnvSegFree) {
      s = EnvelopeSegment{start, end, kind, 0};
      return;
    }
  }
}

// A block without bit 0 leaves the envelope off. Bit 2 adds a sustain segment, bit 1 a loop. Nodes
// are 3 bytes each from offset 6, and each segment takes the ticks of its start and end nodes.
int CEnvelope::LoadItEnvelope(uint8_t* block, int signedValues) {
  Allocate(-1, -1);
  if (!block || !(block[0] & 1)) return 0;
  const uint8_t flags = block[0];
  const int nodes = std::min<int>(block[1], EnvItMaxNodes);
  Allocate(nodes, ((flags & 4) ? 1 : 0) + ((flags & 2) ? 1 : 0));
  auto tickOf = [&](int node) { return int(ReadLe16(block + 6 + node * 3 + 1)); };
  for (int i = 0; i < nodes; ++i) {
    uint8_t* p = block + 6 + i * 3;
    int tick = tickOf(i);
    // The clamped tick is written back so that tickOf, read again below for the segments, agrees
    // with the point.
    if (tick > 999) {
      tick = 999;
      p[1] = 999 & 0xFF;
      p[2] = 999 >> 8;
    }
    const int value = signedValues ? static_cast<int8_t>(p[0]) : p[0];
    AddPoint(tick, value);
  }
  // In file order, not by position: the cursor stays in the sustain loop
  // until key off moves it on to the loop. A one-node loop is a hold.
  int slot = 0;
  // A node index at or past the node count leaves that segment free.
  if ((flags & 4) && block[4] < nodes && block[5] < nodes)
    segments[slot++] = EnvelopeSegment{tickOf(block[4]), tickOf(block[5]), EnvSegSustain, 0};
  if ((flags & 2) && block[2] < nodes && block[3] < nodes) {
    const int start = tickOf(block[2]), end = tickOf(block[3]);
    segments[slot] = EnvelopeSegment{start, end, start == end ? EnvSegSustain : EnvSegLoop, 0};
  }
  return 1;
}

// The copy is deep. A disabled source only clears enabled, so this envelope's own arrays and
// counts stay as they are.
void CEnvelope::CopyFrom(const CEnvelope& other) {
  if (this == &other) return;
  enabled = other.enabled;
  if (!enabled) return;
  Free();
  pointCount = other.pointCount;
  segmentCount = other.segmentCount;
  if (pointCount > 0 && other.points) {
    points = new EnvelopePoint[pointCount];
    std::copy(other.points, other.points + pointCount, points);
  }
  if (segmentCount > 0 && other.segments) {
    segments = new EnvelopeSegment[segmentCount];
    std::copy(other.segments, other.segments + segmentCount, segments);
  }
  if (!points) pointCount = 0;
  if (!segments) segmentCount = 0;
  step = other.step;
  reserved12 = other.reserved12;
  reserved16 = other.reserved16;
  allocated = other.allocated;
}

// Segment 0 is where Step begins. segmentKind stays free until a Step or KeyOff looks at a
// segment.
void CEnvelope::StartCursor(CEnvelopeCursor& cursor) const {
  cursor.state = enabled;
  cursor.position = 0;
  cursor.step = step;
  cursor.released = 0;
  cursor.segment = 0;
  cursor.segmentKind = EnvSegFree;  // no segment looked at yet
  cursor.value = 0;
}

// Returns 0 while the envelope is off or the cursor has ended. A segment index past the array
// marks no segment (-1) for the rest of the run.
int32_t CEnvelope::Step(int n, CEnvelopeCursor& c) const {
  if (!enabled || c.state <= 0) return 0;
  if (c.segment >= segmentCount || !segments) c.segment = c.segmentKind = -1;
  for (int k = 0; k < n; ++k) {
    // The sum wraps as unsigned; the check on a negative tick below catches the wrap.
    c.position = static_cast<int32_t>(static_cast<uint32_t>(c.position) + static_cast<uint32_t>(c.step));
    if (c.segment >= 0) {
      const EnvelopeSegment& s = segments[c.segment];
      c.segmentKind = s.kind;
      int32_t t = TickOf(c.position);
      switch (s.kind) {
        case EnvSegEnd:
          // Reaching an end segment's tick moves on to the next segment. Past the last segment the
          // cursor ends with value 0.
          if (t >= s.end && ++c.segment >= segmentCount) {
            c.state = -1;
            c.value = 0;
            return 0;
          }
          break;
        case EnvSegLoop:
          c.position = LoopBack(c.position, s);
          break;
        case EnvSegPingPong:
          // The tick is mirrored at the bound and the step turns. Example: end 20, tick 23, step >
          // 0 gives tick 17 with the step negative.
          if (c.step > 0 && t >= s.end) {
            t = 2 * s.end - t;
            c.step = -c.step;
          } else if (c.step < 0 && t < s.start) {
            t = 2 * s.start - t;
            c.step = -c.step;
          }
          if (t < 0) t = 0;
          c.position = WithTick(c.position, t);
          break;
        case EnvSegSustain:
          // A sustain with end > start loops like a loop segment. A one-point hold pins the tick
          // at start once it passes, and the fraction is dropped.
          if (s.end > s.start)
            c.position = LoopBack(c.position, s);
          else if (t > s.start)
            c.position = WithTick(0, s.start);
          break;
        default:
          break;
      }
    }
    if (TickOf(c.position) < 0) c.position = 0;
  }

  bool ended = false;
  const int32_t v = ValueAt(TickOf(c.position), ended);
  // Past the last point the cursor ends, but this tick still returns the last point's value.
  if (ended) {
    c.state = -1;
    return v;
  }
  c.value = v;
  return v;
}

// Interpolates linearly with 10 fraction bits. Example: a (0, 0), b (10, 64), p 5 gives 64 * 5 *
// 1024 / 10 = 32768, then >> 10 = 32. At p equal to the last position the curve has not ended. A
// single point ends at once with its value.
int32_t CEnvelope::ValueAt(int32_t p, bool& ended) const {
  // Empty points (sorting last) are not part of the curve.
  int used = 0;
  while (used < pointCount && points && points[used].position != EnvEmptyPosition) ++used;
  ended = true;
  if (used == 0) return 0;
  const EnvelopePoint& last = points[used - 1];
  if (used <= 1 || p > last.position) return last.value;
  ended = false;
  int k = 1;
  while (k < used - 1 && points[k].position < p) ++k;
  const EnvelopePoint& a = points[k - 1];
  const EnvelopePoint& b = points[k];
  int32_t v = a.value;
  if (b.position != a.position) {
    const int64_t d =
        (static_cast<int64_t>(b.value) - a.value) * (p - a.position) * 1024 / (b.position - a.position);
    v = static_cast<int32_t>(a.value + (d >> 10));
  }
  return v;
}

int32_t CEnvelope::StartValue() const {
  if (!enabled) return 0;
  bool ended = false;
  return ValueAt(0, ended);
}

const EnvelopeSegment* CEnvelope::CurrentSegment(const CEnvelopeCursor& c) const {
  if (!segments || c.segment < 0 || c.segment >= segmentCount) return nullptr;
  return &segments[c.segment];
}

// The kind is refreshed here so that Release can see a sustain even before the first Step.
void CEnvelope::KeyOff(CEnvelopeCursor& c) const {
  // Before the first step the cursor has looked at no segment yet.
  if (const EnvelopeSegment* s = CurrentSegment(c)) c.segmentKind = s->kind;
  c.Release();
}

// Only a one-point sustain counts as a hold; a sustain with end > start is reported by Loops.
bool CEnvelope::BeforeHold(const CEnvelopeCursor& c) const {
  const EnvelopeSegment* s = CurrentSegment(c);
  return s && s->kind == EnvSegSustain && s->end <= s->start && TickOf(c.position) < s->start;
}

bool CEnvelope::Loops(const CEnvelopeCursor& c) const {
  const EnvelopeSegment* s = CurrentSegment(c);
  return s && (s->kind == EnvSegLoop || s->kind == EnvSegPingPong ||
               (s->kind == EnvSegSustain && s->end > s->start));
}
