// ripple ("WATER"): a water surface over the area; rings of a wave table
// spread from a centre point and displace the texture, the more the louder
// the left channel plays.
#include <cmath>
#include <new>

#include "DemoClass.h"
#include "DemoPluginApi.h"
#include "plugins/demos/common/TextFit.h"
#include "plugins/demos/texture/TextureDemo.h"

namespace {

// Shared by every instance of this demo: the services table, the captured texture that Draw
// samples, and the class start and end state.
TextureClass Class;

struct RippleState {
  TextureSettings s;
  // Grows by demoSpeed on every draw. It is unsigned, so a negative speed wraps around, and Draw
  // uses only its low 7 bits through the & 127.
  uint32_t phase = 0;  // wraps
  // Six wave shapes for waveMode to choose from. Each instance fills its own copy in BuildTables.
  int8_t waveTables[6][TextureSize];
  // Each cell holds twice its distance from cell (128, 128), kept to 8 bits so it can index the
  // 256-entry displacement array. For example, cell (0, 0) is about 181.02 away, which gives 362 &
  // 0xFF = 106.
  uint8_t distance[TableHeight][TableWidth];

  intptr_t Proc(int32_t message, intptr_t a, intptr_t b);
};

void BuildTables(RippleState& w) {
  for (int32_t i = 0; i < TextureSize; ++i) {
    // Each entry is 127 times the sine of i times a fixed step, truncated toward zero.
    const double a = i * 0.04908738521234375, s = 127 * std::sin(a);
    w.waveTables[0][i] = int8_t(int32_t(s));
    // Table 1 is the absolute sine lowered by 64, giving a range of -64 ... 63.
    w.waveTables[1][i] = int8_t(std::abs(int32_t(w.waveTables[0][i])) - 64);
    // Table 2 keeps only the positive half of the sine, lowered by 64. The negative half is flat
    // at 0.
    w.waveTables[2][i] = int8_t(s < 0 ? 0 : int32_t(s - 64));
    w.waveTables[3][i] = int8_t(s < 0 ? 0 : int32_t(-127 * std::cos(a)));
    // Table 4 is zero for the first 64 entries and then ramps up by 2. For example, i = 100 gives
    // 72.
    w.waveTables[4][i] = int8_t(i < 64 ? 0 : (i - 64) * 2);
    // Table 5 takes the low byte of -2i and reads it back as signed. For example, i = 100 gives
    // -200, which becomes 56.
    w.waveTables[5][i] = int8_t(i < 64 ? 0 : uint8_t(-2 * i));
  }
  for (int32_t r = 0; r < TableHeight; ++r)
    for (int32_t c = 0; c < TableWidth; ++c) {
      const double d = std::sqrt(double((r - 128) * (r - 128) + (c - 128) * (c - 128)));
      w.distance[r][c] = uint8_t(int32_t(2 * d) & 0xFF);
    }
}

RippleState* Create() {
  auto* w = new (std::nothrow) RippleState;
  if (!w) return nullptr;
  w->s.y = 16;
  BuildTables(*w);
  CallBackTable* host = Class.host;
  // Sends DemoMsgUser with a = 1 to the first "TUNNEL" instance the host finds. This is skipped
  // when either call is missing or no such demo exists.
  if (host && host->FindDemo && host->SendDemoMessage)
    if (CDemoInstance* tunnel = host->FindDemo("TUNNEL", 0)) host->SendDemoMessage(tunnel, DemoMsgUser, 1, 0);
  return w;
}

void Draw(RippleState& w, const DemoSurface* surface) {
  if (!Class.host) return;
  TextureSettings& s = w.s;
  const FrameView view = FrameView::From(surface, Class.host);
  if (!view.pixels) return;
  // Capture must run before ReadLevels and the texture lookup below. ReadLevels fills levelL,
  // which the shift is computed from.
  CaptureTexture(Class, s, view);
  ReadLevels(Class, s);
  // The shift is clamped to 0 ... 31 so the >> below stays defined. A smaller shift keeps more of
  // the wave and so displaces the texture further.
  int32_t shift = s.threshold - ShiftLevel(s.levelL, s.thresholdLevel);
  if (shift < 0) shift = 0;
  if (shift > 31) shift = 31;
  w.phase += uint32_t(int32_t(s.demoSpeed));
  // A waveMode out of range falls back to table 0.
  const int8_t* wave = w.waveTables[s.waveMode < 6 ? s.waveMode : 0];
  const AreaSpan a = VisibleArea(s, view);
  if (!a.Empty()) {
    // The displacement of every distance value this frame.
    int8_t displacement[256];
    // A pixel at distance d shows the wave value at (d - phase) & 127. With phase 10, d = 10 reads
    // entry 0, so with a positive speed the rings move outward.
    for (uint32_t d = 0; d < 256; ++d) displacement[d] = int8_t(wave[(d - w.phase) & 127] >> shift);
    for (int32_t r = a.r0; r < a.r1; ++r) {
      // VisibleArea keeps both the screen column s.x + c and the row s.y + r inside the view.
      uint8_t* out = view.At(s.x + a.c0, s.y + r);
      const uint8_t* dist = w.distance[r];
      for (int32_t c = a.c0; c < a.c1; ++c) {
        const int32_t d = displacement[dist[c]];
        *out++ = Class.texture[(r + d) & 127][(c + d) & 127];
      }
    }
  }
  DrawSettingTexts(Class, s, view);
  DrawLevelGraph(s, view, wave);
}

intptr_t RippleState::Proc(int32_t message, intptr_t a, intptr_t b) {
  switch (message) {
    case WM_MOVE:
      // b packs x (or width) in its low word and y (or height) in its high word.
      s.x = LowWord(b), s.y = HighWord(b);
      return 1;
    case WM_SIZE:
      s.width = LowWord(b), s.height = HighWord(b);
      return 1;
    case WM_KEYDOWN:
      TextureKey(Class, s, int32_t(a));
      return 0;
    case DemoMsgDraw:
      Draw(*this, reinterpret_cast<const DemoSurface*>(a));
      return 1;
    default:
      return 0;
  }
}

struct RippleClass {
  using Instance = RippleState;
  static constexpr const char* ClassName = "WATER";
  static constexpr intptr_t DestroyAnswer = 1;
  static RippleState* New() { return Create(); }
  static intptr_t ClassMessage(int32_t message, intptr_t a, intptr_t) {
    // Every class message goes to the shared texture class with water.bmp, and the default answer
    // is 1.
    return Class.ClassMessage(message, a, "water.bmp", 1);
  }
};

constexpr DemoMessageProc RippleProc = TDemoClass<RippleClass>::Proc;

const DemoInfo RippleInfo = {
    .size = DemoInfoSize,
    .recordSizes = {},
    .flags = 0,
    .kind = 257,
    .title = "Water Demo",
    .author = "ORB_Hollow",
    .description = "\x90\x85\x96\xca\x83\x66\x83\x82",
    .width = 640,
    .height = 464,
    .params = {},
    .messageProc = RippleProc,
    .next = nullptr,
    .reserved = {},
};

}  // namespace

// The argument is ignored, and the single info record is returned.
TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &RippleInfo; }
