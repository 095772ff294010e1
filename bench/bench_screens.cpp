// Frame, sprite and text speed: presenting a 640 x 480 frame (memory
// output, and the SDL window output unpaced on its window surface, a frame
// that does not change), drawing a full-frame sprite, and 6 x 12 text from
// the built pack.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/screen/MemoryScreenOutput.h"
#include "platform/screen/SdlScreenOutput.h"
#include "player/fonts/Fonts.h"
#include "player/graphics/CSprite.h"
#include "player/resources/ResourcePack.h"
#include "player/screen/CWindowScreen.h"
#include "player/screen/FrameHook.h"

namespace {

// A frame hook that draws nothing, so Present times only the screen's own work on a frame that
// never changes.
struct NoDrawing : IFrameHook {
  void OnFrame(uint8_t*) override {}
} noDrawing;

void PresentMemory(benchmark::State& state) {
  MemoryScreenOutput output;
  CWindowScreen screen(output);
  screen.Open(640, 480, 8);
  screen.SetPalette(Frame.palette);
  screen.SetFrameHook(&noDrawing);
  for (auto _ : state) screen.Present();
  // Items are pixels: 640 x 480 = 307,200 for each Present.
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(PresentMemory)->Unit(benchmark::kMicrosecond);

// The SDL window output on the display there is, else SDL's dummy driver.
void PresentSdlWindow(benchmark::State& state) {
  // With overwrite 0, a value already in the environment wins; the dummy driver is chosen only
  // when no DISPLAY is set.
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_RENDER_DRIVER", "software", 0);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 640, 480, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  {
    // Output and screen live in this block so they are gone before the window is destroyed and SDL
    // quits below; they are built even for a null window, which the check after them catches.
    SdlScreenOutput output(window, false);
    CWindowScreen screen(output);
    if (!window || !screen.Open(640, 480, 8)) {
      state.SkipWithError("no SDL window");
    } else {
      screen.SetPalette(Frame.palette);
      screen.SetFrameHook(&noDrawing);
      for (auto _ : state) screen.Present();
      state.SetItemsProcessed(state.iterations() * 640 * 480);
      SDL_RendererInfo info{};
      // The label names the path taken: the window surface when the output has no renderer, else
      // the renderer's name when SDL reports one.
      const std::string form = !output.Renderer() ? "window surface"
                               : SDL_GetRendererInfo(output.Renderer(), &info) == 0 && info.name
                                   ? std::string(info.name) + " renderer"
                                   : "renderer";
      state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + ", " + form);
    }
  }
  if (window) SDL_DestroyWindow(window);
  SDL_Quit();
}
BENCHMARK(PresentSdlWindow)->Unit(benchmark::kMicrosecond);

// Builds an 8-bit BMP in memory and encodes it; pixels other than the holes have bit 0 set, so
// only holes are 0.
CSprite Sheet(int32_t w, int32_t h, bool holes) {
  std::vector<uint8_t> file = {'B', 'M'};
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(uint8_t(v >> (8 * i)));
  };
  // File header: size and reserved fields 0, pixels at 54 + 1024 = 1078, after both headers and
  // the 256-entry palette.
  put32(0), put32(0), put32(54 + 1024);
  // Info header: size 40, width, height, 1 plane and 8 bits packed into one word, no compression,
  // 256 colours used.
  put32(40), put32(uint32_t(w)), put32(uint32_t(h)), put32(1 | 8 << 16), put32(0), put32(0), put32(0),
      put32(0), put32(256), put32(0);
  // Zero-fills the palette up to offset 1078; rows follow unpadded, which BMP allows only for
  // widths that are multiples of 4, as 640 is.
  file.resize(54 + 1024, 0);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) file.push_back(holes && (x / 16 + y / 16) % 2 ? 0 : uint8_t(x + y) | 1);
  }
  CSprite raw, sprite;
  raw.ReadBmpData(file.data(), file.size(), nullptr, 0, 0);
  sprite.Encode(raw, nullptr, 0);
  return sprite;
}

void DrawSprite(benchmark::State& state) {
  MemoryScreenOutput output;
  CWindowScreen screen(output);
  screen.Open(640, 480, 8);
  // Draw writes through Frame.pixels, so it must point at this screen's frame first.
  Frame.pixels = screen.FramePixels();
  const bool holes = state.range(0) != 0;
  const CSprite sprite = Sheet(640, 480, holes);
  for (auto _ : state) {
    sprite.Draw(0, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
  state.SetLabel(holes ? "16 x 16 checker of holes" : "opaque");
}
BENCHMARK(DrawSprite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void Text6x12(benchmark::State& state) {
  CResourcePack pack;
  if (!pack.Open((std::string(TOLV_RUN_DIR) + "/tolv.tpk").c_str()) ||
      !Kanji6x12.LoadPlane(pack, 6, 6, 12, 7, 0, 0, 256)) {
    state.SkipWithError("no built tolv.tpk");
    return;
  }
  MemoryScreenOutput output;
  CWindowScreen screen(output);
  screen.Open(640, 480, 8);
  Frame.pixels = screen.FramePixels();
  // 100 characters: half-width text and Shift-JIS kanji.
  std::string line;
  while (line.size() < 80) line += "Song title 0123456789 ";
  line.resize(80);
  for (int i = 0; i < 10; ++i) line += "\x93\xfa";
  for (auto _ : state) {
    Kanji6x12.PutText(0, 100, line.c_str(), 26);
    benchmark::ClobberMemory();
  }
  // 90 characters a pass: 80 single-byte ones and 10 two-byte pairs.
  state.SetItemsProcessed(state.iterations() * 90);
  state.SetLabel("characters");
  // Frees the plane loaded above once timing is done.
  ReleaseFonts();
}
BENCHMARK(Text6x12)->Unit(benchmark::kMicrosecond);

}  // namespace
