// specbars: a two-channel spectrum analyser over most of a 640 x 480 frame.
// Each frame a sliding 512-sample window per channel takes new samples of
// the playing block, is transformed, and draws 512 columns of bars up to
// 128 cells high in one of three styles, with falling peak marks, coloured
// by two palette ramps the user cycles.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "DemoClass.h"
#include "DemoPluginApi.h"
#include "plugins/demos/common/ClassStarts.h"
#include "plugins/demos/common/FrameView.h"
#include "plugins/demos/common/TextFit.h"
#include "plugins/demos/common/Transform.h"

namespace {

// A 512-point transform takes 9 stages, since 2^9 = 512. Bars are up to 128 cells high.
constexpr int32_t Points = 512, Stages = 9, Cells = 128;
// Marks an unused cell. The first Empty cell ends a column, both when aging and when drawing.
constexpr uint8_t Empty = 207;
// The first palette index of each 16-entry ramp: COLOR1 covers 192 ... 207 and COLOR2 covers 175
// ... 190.
constexpr int32_t Color1First = 192, Color2First = 175;
// Bar columns start at x = 64. The left channel's base row is 202 and the right's is 424.
constexpr int32_t FirstColumn = 64, LeftBase = 202, RightBase = 424;
constexpr uint8_t PeakColour = 15;
constexpr size_t PaletteBytes = 256 * 4;

CallBackTable* Host = nullptr;
TwiddleTables Twiddles;
uint8_t SavedPalette[PaletteBytes];
bool PaletteSaved = false;  // set by class start: class end restores only then
// A second slot of this library keeps the palette the first one saved.
ClassStarts Starts;

struct SpecbarsState {
  // Holds the transform's input, and its real output in place. Each history array keeps one
  // channel's last window so the next frame can slide it.
  float window[Points] = {};
  float imag[Points] = {};
  float zoom = 0.1f;
  float historyR[Points] = {};
  float historyL[Points] = {};
  // In the colour flags, 1 is red, 2 is green and 4 is blue. In demoFlag, the low 2 bits pick the
  // style and bit 4 turns peaks on. The default 7 means style 3 with peaks.
  uint8_t color1Flag = 3, color2Flag = 5, demoFlag = 7;
  int32_t mode = 0;
  // Holds half the root, so the largest entry is 127 and fits within the 128 cells.
  int16_t sqrtHalfTable[65536];
  // One palette index per cell per column, with row 0 at the base row.
  uint8_t cellsL[Cells][Points];
  uint8_t cellsR[Cells][Points];
  int16_t peaksL[Points];
  int16_t peaksR[Points];

  intptr_t Proc(int32_t message, intptr_t a, intptr_t b);
};

void ApplyPalette() {
  if (Host && Host->palette && Host->SetScreenPalette) Host->SetScreenPalette(Host->palette);
}

void RestoreSavedPalette() {
  if (!PaletteSaved || !Host || !Host->palette) return;
  std::memcpy(Host->palette, SavedPalette, PaletteBytes);
  ApplyPalette();
}

void WriteRamp(uint8_t flag, int32_t first) {
  if (!Host || !Host->palette) return;
  const bool red = flag & 1, green = flag & 2, blue = flag & 4;
  for (int32_t i = 0; i < 16; ++i) {
    // The ramp fades from 255 at entry 0 through 224 at entry 2 down to 16 at entry 15. Each entry
    // is written as blue, green, red, then 0.
    const uint8_t level = i == 0 ? 255 : uint8_t(256 - 16 * i);
    uint8_t* entry = Host->palette + size_t(first + i) * 4;
    entry[0] = blue ? level : 0;
    entry[1] = green ? level : 0;
    entry[2] = red ? level : 0;
    entry[3] = 0;
  }
  ApplyPalette();
}

void StepColor1(SpecbarsState& s) {
  // Cycles through 0 ... 7, and 7 wraps to 0.
  s.color1Flag = uint8_t((s.color1Flag + 1) & 7);
  WriteRamp(s.color1Flag, Color1First);
}

void StepColor2(SpecbarsState& s) {
  s.color2Flag = uint8_t((s.color2Flag + 1) & 7);
  WriteRamp(s.color2Flag, Color2First);
  if (s.color2Flag == 0) {
    // COLOR2 0 is the palette's own colours; COLOR1 is written again over them.
    RestoreSavedPalette();
    // Decrementing first makes StepColor1 write the same flag again. For example, 3 goes to 2 and
    // back to 3, and 0 goes to 255 and back to 0.
    s.color1Flag = uint8_t(s.color1Flag - 1);
    StepColor1(s);
  }
}

SpecbarsState* Create() {
  auto* s = new (std::nothrow) SpecbarsState;
  if (!s) return nullptr;
  MakeTwiddles(Twiddles, Points, 0);
  for (int32_t m = 0; m < 65536; ++m) s->sqrtHalfTable[m] = int16_t(std::sqrt(double(m)) * 0.5);
  std::memset(s->cellsL, Empty, sizeof s->cellsL);
  std::memset(s->cellsR, Empty, sizeof s->cellsR);
  for (int32_t i = 0; i < Points; ++i) s->peaksL[i] = s->peaksR[i] = 1;
  // With the defaults 3 and 5, the first frame shows COLOR1 4 and COLOR2 6.
  StepColor2(*s);
  StepColor1(*s);
  return s;
}

void FillWindow(SpecbarsState& s, int32_t channel, const int16_t* block, int32_t frames) {
  float* history = channel == 0 ? s.historyL : s.historyR;
  const int32_t count = frames < Points ? frames : Points;
  // Without a block, the window repeats the last history unchanged.
  if (!block || count <= 0) {
    std::memcpy(s.window, history, sizeof s.window);
    return;
  }
  // For example, 512 frames at zoom 0.1 give k = 51 new samples. The other 461 samples shift left
  // from the history.
  int32_t k = int32_t(float(count) * s.zoom);
  if (k >= Points)
    k = Points;
  else
    std::memmove(s.window, history + k, sizeof(float) * size_t(Points - k));
  // The step is in 16.16 fixed point and covers 1 / (4 · zoom) frames. With k near 512 · zoom, the
  // new samples span about 128 frames whatever the zoom.
  const int32_t step = int32_t(double(65536.0f / s.zoom) * 0.25);
  int64_t d = 0;
  for (int32_t j = Points - k; j < Points; ++j) {
    // New samples come from the first quarter of the block; never past it.
    int64_t frame = d >> 16;
    if (frame >= frames) frame = frames - 1;
    // The block is interleaved stereo, so a frame's channel sample sits at 2 · frame + channel.
    s.window[j] = float(block[2 * frame + channel]);
    d += step;
  }
  // The history is saved before Transform overwrites the window.
  std::memcpy(history, s.window, sizeof s.window);
}

void DrawBars(SpecbarsState& s, const FrameView& view, uint8_t (*cells)[Points], int16_t* peaks,
              int32_t baseRow) {
  const int32_t style = s.demoFlag & 3;
  const bool peaksOn = s.demoFlag & 4;
  for (int32_t col = 0; col < Points; ++col) {
    const uint32_t re = uint32_t(int32_t(s.window[col])), im = uint32_t(int32_t(s.imag[col]));
    const int32_t m = int32_t(re * re + im * im);
    // The table gives at most 127. A sum over 65535 gives the full 128, and a sum that wrapped
    // negative gives 0.
    const int32_t h = m < 0 ? 0 : m > 65535 ? Cells : s.sqrtHalfTable[m];
    if (style != 0) {
      // Style 0 draws no bars. Style 2 fills in colour 193, and the other styles use 176 plus row
      // / 8.
      for (int32_t i = 0; i < h; ++i) cells[i][col] = style == 2 ? 193 : uint8_t(176 + (i >> 3));
      // Above the bar, style 1 clears the old cells, while styles 2 and 3 raise each old cell's
      // colour by one per draw. A style 2 cell at 193 becomes Empty after 14 draws.
      for (int32_t i = h; i < Cells; ++i) {
        uint8_t& c = cells[i][col];
        if (c == Empty) break;
        if (style == 1) {
          c = Empty;
        } else {
          if (style == 3 && c >= 128 && c <= 191) c = 192;
          ++c;
        }
      }
    }
    if (peaksOn) {
      // A peak falls one row per draw and is pushed back up to the bar height.
      peaks[col] = int16_t(peaks[col] - 1);
      if (peaks[col] < h) peaks[col] = int16_t(h);
    }
  }
  for (int32_t col = 0; col < Points; ++col) {
    const int32_t x = FirstColumn + col;
    if (style != 0)
      for (int32_t i = 0; i < Cells && cells[i][col] != Empty; ++i) view.Put(x, baseRow - i, cells[i][col]);
    if (peaksOn) view.Put(x, baseRow - peaks[col], PeakColour);
  }
}

void Transform(SpecbarsState& s) {
  // The transform writes imag, so it must be zeroed before each channel.
  std::memset(s.imag, 0, sizeof s.imag);
  FftTransform(Twiddles, s.window, s.imag, Points, Stages);
}

void Draw(SpecbarsState& s, const DemoSurface* surface) {
  if (!Host) return;
  const FrameView view = FrameView::From(surface, Host);
  // In mode 1 the history is cleared on every draw, so the window holds only the new samples, with
  // zeros before them.
  if (s.mode & 1) {
    std::memset(s.historyL, 0, sizeof s.historyL);
    std::memset(s.historyR, 0, sizeof s.historyR);
  }
  char text[96];
  // The zoom is shown as zoom · 44100 Hz.
  std::snprintf(text, sizeof text, "SPECTRUM:%6dHZ  MODE:%d", int32_t(double(s.zoom) * 44100.0), s.mode & 1);
  PutTextFitted(Host, view, 256, 6, text, 0);
  std::snprintf(text, sizeof text, "DEMO_FLAG:%d  COLOR1_FLAG:%d  COLOR2_FLAG:%d", s.demoFlag, s.color1Flag,
                s.color2Flag);
  PutTextFitted(Host, view, 256, 12, text, 0);
  const int16_t* block = Host->GetPlayingBlock ? Host->GetPlayingBlock() : nullptr;
  const int32_t frames = Host->GetBlockLength ? Host->GetBlockLength() : 0;
  if (Host->GetSong) Host->GetSong();
  // Window and imag are shared by both channels, so the left channel must be filled, transformed
  // and drawn before the right one is filled.
  FillWindow(s, 0, block, frames);
  Transform(s);
  DrawBars(s, view, s.cellsL, s.peaksL, LeftBase);
  FillWindow(s, 1, block, frames);
  Transform(s);
  DrawBars(s, view, s.cellsR, s.peaksR, RightBase);
}

int32_t OnKey(SpecbarsState& s, int32_t key) {
  switch (key) {
    case VK_PRIOR:
      // The zoom steps by 0.01, down only while above 0.01 and up only while below 0.99.
      if (s.zoom > 0.01f) s.zoom = float(double(s.zoom) - 0.01);
      return 1;
    case VK_NEXT:
      if (s.zoom < 0.99f) s.zoom = float(double(s.zoom) + 0.01);
      return 1;
    case 'I':
      s.demoFlag = uint8_t((s.demoFlag + 1) & 7);
      // Clearing the cells removes the old style's trails.
      std::memset(s.cellsL, Empty, sizeof s.cellsL);
      std::memset(s.cellsR, Empty, sizeof s.cellsR);
      return 1;
    case 'M':
      s.mode |= 1;
      return 1;
    case 'N':
      s.mode &= ~1;
      return 1;
    case 'O':
      // Ctrl+O steps COLOR2, and a plain O steps COLOR1.
      if (GetKeyState(VK_CONTROL) < 0)
        StepColor2(s);
      else
        StepColor1(s);
      return 1;
    default:
      return 0;
  }
}

intptr_t SpecbarsState::Proc(int32_t message, intptr_t a, intptr_t) {
  switch (message) {
    case WM_KEYDOWN:
      return OnKey(*this, int32_t(a));
    case DemoMsgDraw:
      Draw(*this, reinterpret_cast<const DemoSurface*>(a));
      return 0;
    default:
      return 0;
  }
}

// The class gives no name; its start saves the palette its end restores.
struct SpecbarsClass {
  using Instance = SpecbarsState;
  static SpecbarsState* New() { return Create(); }
  static intptr_t ClassMessage(int32_t message, intptr_t a, intptr_t) {
    switch (message) {
      case DemoMsgStaticCreate:
        // The lambda answers true even without a palette; in that case PaletteSaved stays false
        // and the class end restores nothing.
        return Starts.Start([] {
          if (Host && Host->palette) {
            std::memcpy(SavedPalette, Host->palette, PaletteBytes);
            PaletteSaved = true;
          }
          return true;
        });
      case DemoMsgStaticDestroy:
        Starts.End([] {
          RestoreSavedPalette();
          PaletteSaved = false;
        });
        return 0;
      default:
        Host = reinterpret_cast<CallBackTable*>(a);
        return 0;
    }
  }
};

constexpr DemoMessageProc SpecbarsProc = TDemoClass<SpecbarsClass>::Proc;

const DemoInfo SpecbarsInfo = {
    .size = DemoInfoSize,
    .recordSizes = {},
    .flags = 0,
    .kind = 1539,
    .title = "Specbars Demo",
    .author = "ORB_Hollow",
    .description = "\x83\x41\x83\x69\x83\x89\x83\x43\x83\x55\x83\x66\x83\x82",
    .width = 320,
    .height = 200,
    .params = {},
    .messageProc = SpecbarsProc,
    .next = nullptr,
    .reserved = {},
};

}  // namespace

TOLV_PLUGIN_EXPORT const void* GetInfo(int32_t) { return &SpecbarsInfo; }
