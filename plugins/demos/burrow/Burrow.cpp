// burrow ("TUNNEL"): the texture mapped by angle and depth around a centre
// point; the left channel's loudness moves it along the tunnel, the right
// one's turns it.
#include <cmath>
#include <cstring>
#include <new>

#include "DemoClass.h"
#include "DemoPluginApi.h"
#include "plugins/demos/common/TextFit.h"
#include "plugins/demos/texture/TextureDemo.h"

namespace {

TextureClass Class;

struct BurrowState {
  TextureSettings s;
  // 64-bit: long sessions at high DEMO SPEED would overflow 32 bits.
  int64_t phaseDepth = 0, phaseAngle = 0;
  uint8_t overlayOff = 0;
  // Each pixel's texel as angle << 8 | depth, both taken modulo 128: a
  // frame adds its two phases to both bytes at once (neither byte carries
  // into the next) and keeps the low 7 bits of each.
  uint16_t texel[TableHeight][TableWidth];
  // The class's texture with rows of 256 bytes, indexed by such a word.
  uint8_t wide[TextureSize][256];

  intptr_t Proc(int32_t message, intptr_t a, intptr_t b);
};

BurrowState* Create() {
  auto* t = new (std::nothrow) BurrowState;
  if (!t) return nullptr;
  t->s.y = 0;
  for (int32_t r = 0; r < TableHeight; ++r)
    for (int32_t c = 0; c < TableWidth; ++c) {
      const int32_t dr = r - 128, dc = c - 128;
      const int32_t angle = int32_t(std::atan2(double(dr), double(dc)) * 20.37183271576126);
      const double d = std::sqrt(double(dr * dr + dc * dc));
      const int32_t depth = d == 0 ? 0 : int32_t(18100 / d);
      t->texel[r][c] = uint16_t((angle & 127) << 8 | (depth & 127));
    }
  std::memset(t->wide, 0, sizeof t->wide);
  return t;
}

void Draw(BurrowState& t, const DemoSurface* surface) {
  if (!Class.host) return;
  TextureSettings& s = t.s;
  const FrameView view = FrameView::From(surface, Class.host);
  if (!view.pixels) return;
  CaptureTexture(Class, s, view);
  ReadLevels(Class, s);
  t.phaseDepth += ShiftLevel(s.levelL, s.thresholdLevel) - s.threshold;
  t.phaseAngle += (ShiftLevel(s.levelR, s.thresholdLevel) - s.threshold) >> 1;
  const int64_t u = t.phaseDepth * s.demoSpeed / 10, v = t.phaseAngle * s.demoSpeed / 10;
  const AreaSpan a = VisibleArea(s, view);
  if (!a.Empty()) {
    for (int32_t k = 0; k < TextureSize; ++k) std::memcpy(t.wide[k], Class.texture[k], TextureSize);
    const uint16_t phase = uint16_t((v & 127) << 8 | (u & 127));
    const uint8_t* wide = &t.wide[0][0];
    for (int32_t r = a.r0; r < a.r1; ++r) {
      uint8_t* out = view.At(s.x + a.c0, s.y + r);
      const uint16_t* texel = t.texel[r];
      for (int32_t c = a.c0; c < a.c1; ++c) out[c - a.c0] = wide[(texel[c] + phase) & 0x7F7F];
    }
  }
  DrawSettingTexts(Class, s, view);
  if (!t.overlayOff) DrawLevelGraph(s, view, nullptr);
}

intptr_t BurrowState::Proc(int32_t message, intptr_t a, intptr_t b) {
  switch (message) {
    case WM_MOVE:
      s.x = LowWord(b), s.y = HighWord(b);
      return 0;
    case WM_SIZE:
      s.width = LowWord(b), s.height = HighWord(b);
      return 0;
    case WM_KEYDOWN:
      TextureKey(Class, s, int32_t(a));
      return 0;
    case DemoMsgDraw:
      Draw(*this, reinterpret_cast<const DemoSurface*>(a));
      return 0;
    case DemoMsgUser:
      overlayOff = uint8_t(a & 0xFF);
      return 0;
    default:
      return 0;
  }
}

struct BurrowClass {
  using Instance = BurrowState;
  static constexpr const char* ClassName = "TUNNEL";
  static BurrowState* New() { return Create(); }
  static intptr_t ClassMessage(int32_t message, intptr_t a, intptr_t) {
    return Class.ClassMessage(message, a, "tunnel.bmp", 0);
  }
};

constexpr DemoMessageProc BurrowProc = TDemoClass<BurrowClass>::Proc;

const DemoInfo BurrowInfo = {
    .size = DemoInfoSize,
    .recordSizes = {},
    .flags = 0,
    .kind = 1538,
    .title = "Tunnel Demo",
    .author = "ORB_Hollow",
    .description = "\x83\x67\x83\x93\x83\x6c\x83\x8b\x83\x66\x83\x82",
    .width = 640,
    .height = 464,
    .params = {},
    .messageProc = BurrowProc,
    .next = nullptr,
    .reserved = {},
};

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &BurrowInfo; }
