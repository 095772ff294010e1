// scp: the two wave views of the sound being played, an oscilloscope
// ("SCP-OSCILLO") of the last 256 output samples per channel and a spectrum
// ("SCP-SPECTRUM") of a 512-point transform per channel, each with a text of
// its zoom and a line describing the song's master effect.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "DemoClass.h"
#include "DemoPluginApi.h"
#include "EffectSlotCalls.h"
#include "SongRecord.h"
#include "plugins/demos/common/FrameView.h"
#include "plugins/demos/common/TextFit.h"
#include "plugins/demos/common/Transform.h"

namespace {

// Stored by the DemoMsgSetCallBack class message.
CallBackTable* Host = nullptr;
// Holds the integer root of every 16-bit value. It is filled by BuildTables at class start and
// indexed by BarHeight.
int16_t SqrtTable[65536];
// Twiddles for the 512-point transform, shared by every spectrum instance.
TwiddleTables Twiddles;

// The screen x of the left and right channel traces, each 256 pixels wide.
constexpr int32_t LeftColumn = 42, RightColumn = 341;
// "EFFECT " and the slot's description with its terminator.
constexpr size_t EffectLineSize = 7 + EffectDescribeTextSize;

// GetKeyState returns a negative value while the key is down.
bool CtrlDown() { return GetKeyState(VK_CONTROL) < 0; }

// The zoom keys add or subtract the double 0.01 and compare the unrounded sum.
float ZoomDown(float zoom) {
  // For example, 0.1 becomes 0.09. From 0.01f the double result falls just below zero, so the zoom
  // stays at 0.01.
  const double z = double(zoom) - 0.01;
  return z > 0 ? float(z) : 0.01f;
}
float ZoomUp(float zoom) {
  // For example, 0.1 becomes 0.11, and 0.995 would reach 1.005 and is held at 1.
  const double z = double(zoom) + 0.01;
  return z > 1.0 ? 1.0f : float(z);
}

class ScopeWave {
 public:
  virtual ~ScopeWave() = default;
  virtual void Draw(const FrameView& view, int32_t x, int32_t y) = 0;
  virtual int32_t OnKeyDown(int32_t key) = 0;
  virtual int32_t OnKeyUp(int32_t) { return 0; }
  // The instance messages of both views.
  intptr_t Proc(int32_t message, intptr_t a, intptr_t b);

  // Set by WM_MOVE and WM_SIZE. Both views draw their texts from x and y.
  int32_t x = 0, y = 0, width = 0, height = 0;
  // The space key toggles frozen, which stops new readings so the last picture stays. DemoMsgShow
  // sets visible, which gates keys and drawing.
  int32_t frozen = 0, visible = 0;

 protected:
  // A new reading is taken only while not frozen and a block is playing.
  bool ReadingDue() const {
    if (frozen || !Host || !Host->GetPlayingBlock) return false;
    const bool playing = Host->GetPlayingBlock() != nullptr;
    if (Host->GetBlockLength) Host->GetBlockLength();
    // A reading needs both a playing block and the ReadScope service.
    return playing && Host->ReadScope;
  }
  // The step passed to ReadScope is 65536 / zoom. For example, this gives 65536 at zoom 1 and
  // about 655360 at 0.1.
  static int32_t Step(float zoom) { return int32_t(65536.0f / zoom); }
  static int32_t Rate(float zoom) {
    // Shown as the HZ figure. For example, an output rate of 44100 at zoom 0.1 gives 4410, and it
    // is 0 without a rate.
    return Host && Host->outputRate ? int32_t(float(*Host->outputRate) * zoom) : 0;
  }

  void DrawEffectLine(const FrameView& view) const {
    if (!Host || !Host->GetSong) return;
    SongRecord* song = Host->GetSong();
    if (!song) return;
    // The description is written right after the 7 characters of "EFFECT ". The last byte is
    // forced to 0 in case the description fills the buffer.
    char text[EffectLineSize] = "EFFECT ";
    EffectSlotCall::DescribeParams(&song->masterSlot, text + 7);
    text[EffectLineSize - 1] = 0;
    PutTextFitted(Host, view, x, y + 12, text, 0);
  }
};

class ScopeWaveOscillo final : public ScopeWave {
 public:
  void Draw(const FrameView& view, int32_t, int32_t) override {
    // When no reading is due, the buffers from the last reading are drawn again.
    if (ReadingDue()) {
      Host->ReadScope(bufferL, 256, Step(zoom), 0);
      Host->ReadScope(bufferR, 256, Step(zoom), 1);
    }
    // The trace centres 47 rows below y and stays within 32 rows of that centre.
    const int32_t yc = y + 47;
    for (int32_t channel = 0; channel < 2; ++channel) {
      const int16_t* samples = channel == 0 ? bufferL : bufferR;
      const int32_t x0 = channel == 0 ? LeftColumn : RightColumn;
      for (int32_t i = 0; i < 256; ++i) {
        view.Put(x0 + i, yc, 22);
        // At the default shift of 10, full scale maps to -32 ... 31 and never clips. At shift 8, a
        // sample of 16384 gives 64 and is drawn on the edge row in colour 24.
        const int32_t v = samples[i] >> levelShift;
        if (v > 32)
          view.Put(x0 + i, yc + 32, 24);
        else if (v < -32)
          view.Put(x0 + i, yc - 32, 24);
        else
          view.Put(x0 + i, yc + v, 29);
      }
    }
    char text[64];
    // LEVEL shows 65536 >> levelShift. That is 64 at the default of 10, and ranges from 1024 at
    // shift 6 to 1 at shift 16.
    std::snprintf(text, sizeof text, "OSCILLO:%dHZ LEVEL X%d", Rate(zoom), 65536 >> levelShift);
    PutTextFitted(Host, view, x, y, text, 0);
    DrawEffectLine(view);
  }

  int32_t OnKeyDown(int32_t key) override {
    switch (key) {
      case VK_SPACE:
        frozen = !frozen;
        return 1;
      case VK_PRIOR:
        if (CtrlDown()) {
          // Ctrl with Page Up or Page Down changes the level shift within 6 ... 16. The plain keys
          // change the zoom instead.
          if (levelShift > 6) --levelShift;
        } else {
          zoom = ZoomDown(zoom);
        }
        return 1;
      case VK_NEXT:
        if (CtrlDown()) {
          if (levelShift < 16) ++levelShift;
        } else {
          zoom = ZoomUp(zoom);
        }
        return 1;
      default:
        return 0;
    }
  }

  // Kept within 0.01 ... 1 by ZoomDown and ZoomUp.
  float zoom = 1.0f;
  int32_t levelShift = 10;
  int16_t bufferL[256] = {};
  int16_t bufferR[256] = {};
};

class ScopeWaveSpectrum final : public ScopeWave {
 public:
  void Draw(const FrameView& view, int32_t, int32_t) override {
    // Checked once per draw and used for both channels.
    const bool reading = ReadingDue();
    for (int32_t channel = 0; channel < 2; ++channel) {
      // If the read fails, that channel keeps its previous bins.
      if (reading && Host->ReadScope(work, 512, Step(zoom), channel)) {
        float re[512], im[512];
        for (int32_t i = 0; i < 512; ++i) {
          re[i] = float(work[i]);
          im[i] = 0;
        }
        // A 512-point transform needs 9 stages, since 2^9 = 512.
        FftTransform(Twiddles, re, im, 512, 9);
        float* bins = channel == 0 ? binsL : binsR;
        // Only the first 256 bins are kept, stored interleaved as re, im.
        for (int32_t i = 0; i < 256; ++i) {
          bins[2 * i] = re[i];
          bins[2 * i + 1] = im[i];
        }
      }
    }
    // Bars grow upward from row y + 79.
    const int32_t yb = y + 79;
    for (int32_t channel = 0; channel < 2; ++channel) {
      const float* bins = channel == 0 ? binsL : binsR;
      const int32_t x0 = channel == 0 ? LeftColumn : RightColumn;
      for (int32_t i = 0; i < 256; ++i) {
        const int32_t h = BarHeight(bins[2 * i], bins[2 * i + 1]);
        // The colour rises by one every 4 rows, from 48 at the base to 63 at row 63.
        for (int32_t j = 0; j < h; ++j) view.Put(x0 + i, yb - j, uint8_t(j / 4 + 48));
      }
    }
    char text[32];
    std::snprintf(text, sizeof text, "SPECTRUM:%dHZ", Rate(zoom));
    PutTextFitted(Host, view, x, y, text, 0);
    DrawEffectLine(view);
  }

  int32_t OnKeyDown(int32_t key) override {
    switch (key) {
      case VK_SPACE:
        frozen = !frozen;
        return 1;
      case VK_PRIOR:
        zoom = ZoomDown(zoom);
        return 1;
      case VK_NEXT:
        zoom = ZoomUp(zoom);
        return 1;
      default:
        return 0;
    }
  }

  // Magnitude from the truncated parts, squared in 32 bits (wrapping as the
  // designed arithmetic does), then the table root, quartered, at most 64.
  static int32_t BarHeight(float re, float im) {
    // For example, re 100 and im 0 give 10000, whose root 100 is quartered to 25. A re of 300
    // gives 90000, which is over 65535, so the height is 256 and is held at 64.
    const uint32_t r = uint32_t(int32_t(re)), i = uint32_t(int32_t(im));
    const int32_t m = int32_t(r * r + i * i);
    int32_t h = m < 0 ? 0 : m > 65535 ? 256 : SqrtTable[m];
    h >>= 2;
    return h > 64 ? 64 : h;
  }

  // The spectrum starts zoomed to 0.1, while the oscilloscope starts at 1.
  float zoom = 0.1f;
  float binsL[512] = {};
  float binsR[512] = {};
  int16_t work[512] = {};
};

void BuildTables() {
  for (int32_t m = 0; m < 65536; ++m) SqrtTable[m] = int16_t(std::sqrt(double(m)));
  MakeTwiddles(Twiddles, 512, 0);
}

intptr_t ScopeWave::Proc(int32_t message, intptr_t a, intptr_t b) {
  switch (message) {
    case WM_MOVE:
      x = LowWord(b), y = HighWord(b);
      return 0;
    case WM_SIZE:
      width = LowWord(b), height = HighWord(b);
      return 0;
    case DemoMsgShow:
      visible = int32_t(a);
      return 0;
    case WM_KEYDOWN:
      // A key answers 1 only when the view is visible and handles it. Every other message answers
      // 0.
      return visible ? OnKeyDown(int32_t(a)) : 0;
    case WM_KEYUP:
      if (visible) OnKeyUp(int32_t(a));
      return 0;
    case DemoMsgDraw:
      if (visible) {
        const FrameView view = FrameView::From(reinterpret_cast<const DemoSurface*>(a), Host);
        if (view.pixels) Draw(view, x, y);
      }
      return 0;
    default:
      return 0;
  }
}

// The class of one view: both share the tables and the services table.
template <typename View>
struct ViewClass {
  using Instance = ScopeWave;
  static const char* const ClassName;
  static constexpr intptr_t DestroyAnswer = 1;
  static ScopeWave* New() { return new (std::nothrow) View; }
  static intptr_t ClassMessage(int32_t message, intptr_t a, intptr_t) {
    // Each view class rebuilds the shared tables at its own start. Every class message answers 1.
    if (message == DemoMsgStaticCreate) BuildTables();
    if (message == DemoMsgSetCallBack) Host = reinterpret_cast<CallBackTable*>(a);
    return 1;
  }
};
template <>
const char* const ViewClass<ScopeWaveSpectrum>::ClassName = "SCP-SPECTRUM";
template <>
const char* const ViewClass<ScopeWaveOscillo>::ClassName = "SCP-OSCILLO";

constexpr DemoMessageProc SpectrumProc = TDemoClass<ViewClass<ScopeWaveSpectrum>>::Proc;
constexpr DemoMessageProc OscilloProc = TDemoClass<ViewClass<ScopeWaveOscillo>>::Proc;

const DemoInfo ScopeOscilloInfo = {
    .size = DemoInfoSize,
    .recordSizes = {},
    .flags = 0,
    .kind = 0,
    .title = "ScopeWave - Oscillo",
    .author = "dorvesta",
    .description = "",
    .width = 0,
    .height = 0,
    .params = {},
    .messageProc = OscilloProc,
    .next = nullptr,
    .reserved = {},
};
// The head of a two-record chain whose next is the oscilloscope, so the single GetInfo exports
// both views.
const DemoInfo ScopeSpectrumInfo = {
    .size = DemoInfoSize,
    .recordSizes = {},
    .flags = 0,
    .kind = 0,
    .title = "ScopeWave - Spectrum",
    .author = "dorvesta",
    .description = "",
    .width = 0,
    .height = 0,
    .params = {},
    .messageProc = SpectrumProc,
    .next = &ScopeOscilloInfo,
    .reserved = {},
};

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &ScopeSpectrumInfo; }
