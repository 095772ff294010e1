// exemplar ("Trip?"): a 16 x 16 tile pattern repeated over the area,
// rotated, zoomed and bent every frame; a rise in loudness spins it faster,
// a beat zooms in and throws the bending coefficients around.
#include <cmath>
#include <cstring>
#include <new>

#include "DemoClass.h"
#include "DemoPluginApi.h"
#include "plugins/demos/common/FrameView.h"

namespace {

CallBackTable* Host = nullptr;

// Angles are uint16 with 65536 steps a turn; 81920 = 65536 + 16384, so angle + QuarterTurn, at
// most 81919, stays in the table and reads the cosine.
constexpr int32_t SineEntries = 81920, QuarterTurn = 16384;

struct TripState {
  uint8_t tile[16][16];
  int16_t sineTable[SineEntries];
  // Used only after the draw clamps it to 0 ... 128, so the sine divisor zoom + 16 is 16 ... 144.
  int32_t zoom = 128;
  uint16_t angle = 0;
  uint16_t spin = 0;
  int32_t peak = 0;
  int32_t lastA = 0, lastB = 0;
  int32_t tileKind = 0;
  int32_t warpU = 0, warpV = 0;
  // Added to the row's base step after each row; rowTurnStep and warpStep change these and the
  // warps row by row.
  int32_t rowTurnV = 0, rowTurnU = 0;
  int32_t rowTurnStep = 0, warpStep = 0;
  int32_t x = 0, y = 0, width = 640, height = 344;

  intptr_t Proc(int32_t message, intptr_t a, intptr_t b);
};

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

// Every kind gives values 16 ... 31 (kind 4 runs from 31 at the centre to 19 at a corner); kinds
// outside 1 ... 4 get the diagonal default.
int32_t MakeTilePattern(TripState& t, int32_t kind) {
  for (int32_t r = 0; r < 16; ++r)
    for (int32_t c = 0; c < 16; ++c) {
      int32_t v;
      switch (kind) {
        case 1:
          v = 16 + Min(r, 15 - r) + Min(c, 15 - c);
          break;
        case 2:
          v = 16 + 2 * Min(c, 15 - c);
          break;
        case 3:
          v = 16 + ((r * c) & 15);
          break;
        case 4:
          v = int32_t(31 - std::sqrt(double((8 - r) * (8 - r) + (8 - c) * (8 - c))));
          break;
        default:
          v = 16 + (((r + c) / 2) & 15);
          break;
      }
      t.tile[r][c] = uint8_t(v);
    }
  // The kind for the next call: 1 ... 4 give the next one, anything else gives 1, so repeated
  // calls cycle through all five patterns.
  return kind >= 1 && kind <= 4 ? kind + 1 : 1;
}

TripState* Create() {
  auto* t = new (std::nothrow) TripState;
  if (!t) return nullptr;
  // The step is 2 pi / 65536, so entry i is the sine of angle i and the table runs a quarter turn
  // past one turn.
  for (int32_t i = 0; i < SineEntries; ++i)
    t->sineTable[i] = int16_t(32767 * std::sin(i * 9.587379924285889e-05));
  t->tileKind = MakeTilePattern(*t, int32_t(GetTickCount() % 5));
  return t;
}

// Wrapping arithmetic for the 16.16 accumulators and their per-pixel and
// per-row changes: the texels are taken from the low bits, as designed.
int32_t Wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
// Truncates toward zero, so a decaying value reaches 0: 5 gives 4, 1 gives 0.
int32_t Relax(int32_t v, double f) { return int32_t(v * f); }

void Levels(const int16_t* block, int32_t frames, int32_t& levelA, int32_t& levelB) {
  levelA = levelB = 0;
  if (!block || frames < 2) return;
  const int32_t pairs = frames / 2;
  int64_t sumA = 0, sumB = 0;  // up to 2^23 a word over thousands of pairs
  for (int32_t p = 0; p < pairs; ++p) {
    for (int32_t k = 0; k < 2; ++k) {
      const size_t f = size_t(2 * p + k);
      // Each frame is two int16 words, low first, read as one 32-bit sample; the shift keeps its
      // signed top 24 bits, and even frames feed A, odd ones B.
      const uint32_t word = uint32_t(uint16_t(block[2 * f])) | uint32_t(uint16_t(block[2 * f + 1])) << 16;
      const int32_t shifted = int32_t(word) >> 8;
      (k == 0 ? sumA : sumB) += shifted < 0 ? -int64_t(shifted) : shifted;
    }
  }
  // Mean magnitude per pair; a trailing odd frame is left out.
  levelA = int32_t(sumA / pairs);
  levelB = int32_t(sumB / pairs);
}

void Beat(TripState& t, int32_t levelA, int32_t levelB, int32_t diff, int32_t g) {
  t.zoom += 3;
  // The rise over nine tenths of last frame's level, in units of 2^15; a fall gives a negative k.
  const int32_t nA = int32_t(levelA - t.lastA * 0.9), nB = int32_t(levelB - t.lastB * 0.9);
  const int32_t kA = nA >> 15, kB = nB >> 15;
  // Adding k when positive and -k otherwise pushes each value further from zero on a rise; warpU's
  // test reads warpV, and warpV's reads the warpU just updated.
  t.rowTurnV = t.rowTurnV > 0 ? Add(t.rowTurnV, kA) : Add(t.rowTurnV, -kA);
  t.rowTurnU = t.rowTurnU > 0 ? Add(t.rowTurnU, kB) : Add(t.rowTurnU, -kB);
  t.warpU = t.warpV > 0 ? Add(t.warpU, kB) : Add(t.warpU, -kB);
  t.warpV = t.warpU > 0 ? Add(t.warpV, kA) : Add(t.warpV, -kA);
  if (diff < 2867.2) {
    const int32_t v = t.warpV;
    t.warpV = t.rowTurnV;
    t.rowTurnV = v;
    return;
  }
  // Old values copied first, since each new coefficient comes from another's old one, some
  // negated.
  const int32_t warpU = t.warpU, warpV = t.warpV, rowTurnU = t.rowTurnU, rowTurnStep = t.rowTurnStep,
                warpStep = t.warpStep;
  t.warpV = warpU;
  t.rowTurnV = warpV;
  t.rowTurnU = Wrap(-int64_t(warpV));
  t.warpU = rowTurnU;
  t.warpStep = Wrap(-int64_t(rowTurnStep));
  t.rowTurnStep = warpStep;
  // Large jumps also nudge the steps: +2 and -3 when A is louder, otherwise only rowTurnStep -1.
  if (diff > 4096) {
    t.rowTurnStep = Add(t.rowTurnStep, levelA > levelB ? 2 : -1);
    if (levelA > levelB) t.warpStep = Add(t.warpStep, -3);
  }
  (void)g;
}

void DrawTrip(TripState& t, const DemoSurface* surface, const int16_t* block, int32_t frames) {
  int32_t levelA, levelB;
  Levels(block, frames, levelA, levelB);

  // Relaxed, then clamped, so this frame turns by 64 ... 4096; the spin added below counts from
  // next frame.
  int32_t spin = Relax(t.spin, 0.9);
  t.spin = uint16_t(spin > 4096 ? 4096 : spin < 64 ? 64 : spin);
  if (t.zoom > 0) --t.zoom;
  if (t.zoom < 0) t.zoom = 0;
  if (t.zoom > 128) t.zoom = 128;
  t.warpU = Relax(t.warpU, 0.9);
  t.warpV = Relax(t.warpV, 0.9);
  t.rowTurnV = Relax(t.rowTurnV, 0.9);
  t.rowTurnU = Relax(t.rowTurnU, 0.9);
  t.rowTurnStep = Relax(t.rowTurnStep, 0.8);
  t.warpStep = Relax(t.warpStep, 0.8);

  const int32_t s = t.sineTable[t.angle] / (t.zoom + 16),
                c = t.sineTable[t.angle + QuarterTurn] / (t.zoom + 16);
  // At zoom 0, 32767 / 16 = 2047 and times 8 about 0.25 texel a pixel in 16.16, so a 16-texel tile
  // spans about 64 pixels.
  int32_t du = c * 8, dv = -s * 8;
  const int64_t w = t.width, h = t.height;
  // Half a width of column steps and half a height of row steps back, so without warp the area's
  // centre lands on u = v = 0 and the pattern turns about it.
  int32_t uStart = Wrap((dv * h - du * w) / 2), vStart = Wrap(-((du * h + dv * w) / 2));

  t.angle = uint16_t(t.angle + t.spin);

  const int32_t g = int32_t((int64_t(levelA) + levelB) >> 8);
  // Quiet frames (g under 256) or ones below the peak add g / 16 to the spin; others set a new
  // peak, and a jump of 2048 or more is a beat.
  if (g < 256 || g < t.peak) {
    t.spin = uint16_t(t.spin + (g >> 4));
  } else {
    const int32_t diff = g - t.peak;
    t.peak = g;
    t.spin = uint16_t(t.spin + 16);
    if (diff < 2048)
      t.zoom += g >> 15;
    else
      Beat(t, levelA, levelB, diff, g);
  }
  // The peak decays 2% a frame, so a steady level soon tops it again.
  t.peak = int32_t(t.peak * 0.98);
  t.lastA = levelA;
  t.lastB = levelB;

  const FrameView view = FrameView::From(surface, Host);
  // Without a frame the levels and coefficients have still moved; only drawing is skipped.
  if (!view.pixels || t.width <= 0) return;
  // Rows below the frame change nothing above them; columns right of it are
  // stepped over in closed form (n steps of a step growing by warp each).
  const int32_t rows = int32_t(Min(t.height, view.lines - Min(t.y, view.lines)));
  const int32_t visible = Min(t.width, view.width - Min(t.x, view.width));  // columns j < visible show
  const int64_t skipped = t.width - visible;
  // With 640 columns, x = 500 and width 320: visible 140, skipped 180, skipSum 180 * 179 / 2 =
  // 16110.
  const uint64_t skipSum = uint64_t(skipped) * uint64_t(skipped > 0 ? skipped - 1 : 0) / 2;
  for (int32_t i = 0; i < rows; ++i) {
    uint32_t u = uint32_t(uStart), v = uint32_t(vStart);
    uint32_t rdu = uint32_t(du), rdv = uint32_t(dv);
    const uint32_t wu = uint32_t(t.warpU), wv = uint32_t(t.warpV);
    if (skipped > 0) {
      // After n steps u has gained n * rdu plus wu * (0 + 1 + ... + n - 1), e.g. 3 rdu + 3 wu for
      // n = 3; uint32 products wrap like the single adds.
      u += uint32_t(skipped) * rdu + uint32_t(skipSum) * wu;
      v += uint32_t(skipped) * rdv + uint32_t(skipSum) * wv;
      rdu += uint32_t(skipped) * wu;
      rdv += uint32_t(skipped) * wv;
    }
    uint8_t* row = view.At(t.x, t.y + i);
    // Columns fill right to left, so the skipped ones right of the frame are the first steps.
    for (int32_t j = visible - 1; j >= 0; --j) {
      row[j] = t.tile[(v >> 16) & 15][(u >> 16) & 15];
      u += rdu;
      v += rdv;
      rdu += wu;
      rdv += wv;
    }
    // The next row starts one step across the grown step: u takes -rdv, v takes rdu.
    vStart = int32_t(uint32_t(vStart) + rdu);
    uStart = int32_t(uint32_t(uStart) - rdv);
    const int32_t startDv = dv, startDu = du;
    dv = Add(startDv, t.rowTurnV);
    du = Add(startDu, -t.rowTurnU);
    // These accumulate over the drawn rows and carry into the next frame, where they are relaxed
    // again.
    t.rowTurnV = Add(t.rowTurnV, t.rowTurnStep);
    t.rowTurnU = Add(t.rowTurnU, -t.rowTurnStep);
    t.warpV = Add(t.warpV, t.warpStep);
    t.warpU = Add(t.warpU, t.warpStep);
  }
}

intptr_t OnKey(TripState& t, int32_t key) {
  switch (key) {
    case '1':
      --t.zoom;
      return 1;
    case '2':
      ++t.zoom;
      return 1;
    case 'O':
      t.tileKind = MakeTilePattern(t, t.tileKind);
      return 1;
    default:
      return 0;
  }
}

intptr_t TripState::Proc(int32_t message, intptr_t a, intptr_t b) {
  switch (message) {
    case WM_MOVE:
      x = LowWord(b), y = HighWord(b);
      return 0;
    case WM_SIZE:
      width = LowWord(b), height = HighWord(b);
      return 0;
    case WM_KEYDOWN:
      return OnKey(*this, int32_t(a));
    case DemoMsgDraw:
      // Drawn only once Host is set; missing block entries give a null block and length 0, which
      // Levels reads as silence.
      if (Host)
        DrawTrip(*this, reinterpret_cast<const DemoSurface*>(a),
                 Host->GetPlayingBlock ? Host->GetPlayingBlock() : nullptr,
                 Host->GetBlockLength ? Host->GetBlockLength() : 0);
      return 0;
    default:
      return 0;
  }
}

// The class gives no name and keeps nothing but the services table.
struct TripClass {
  using Instance = TripState;
  static TripState* New() { return Create(); }
  static intptr_t ClassMessage(int32_t message, intptr_t a, intptr_t) {
    if (message == DemoMsgSetCallBack) Host = reinterpret_cast<CallBackTable*>(a);
    // Every start is accepted with 1; other messages get 0.
    return message == DemoMsgStaticCreate ? 1 : 0;
  }
};

constexpr DemoMessageProc ExemplarProc = TDemoClass<TripClass>::Proc;

const DemoInfo TripInfo = {
    .size = DemoInfoSize,
    .recordSizes = {},
    .flags = 0,
    .kind = 256,
    .title = "Trip?",
    .author = "qrt",
    .description = "",
    .width = 320,
    .height = 480,
    .params = {},
    .messageProc = ExemplarProc,
    .next = nullptr,
    .reserved = {},
};

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &TripInfo; }
