#include "platform/screen/SdlScreenOutput.h"

#include <SDL.h>

#include <thread>

SdlScreenOutput::SdlScreenOutput(SDL_Window* w, bool pacedShows)
    : window(w), paced(pacedShows), vsyncWanted(pacedShows) {
  for (uint32_t& c : colours) c = 0xFF000000u;
}

SdlScreenOutput::~SdlScreenOutput() { CloseTexture(); }

bool SdlScreenOutput::OpenTexture(int32_t w, int32_t h) {
  CloseTexture();
  if (!window || w <= 0 || h <= 0) return false;
  renderer = SDL_GetRenderer(window);
  ownsRenderer = false;
  if (!renderer) {
    renderer = SDL_CreateRenderer(window, -1, vsyncWanted ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) return false;
    ownsRenderer = true;
  }
  // A renderer the full screen used before keeps its scaling otherwise.
  SDL_RenderSetLogicalSize(renderer, 0, 0);
  SDL_RenderSetIntegerScale(renderer, SDL_FALSE);
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (!texture || SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest) != 0) {
    CloseTexture();
    return false;
  }
  width = w;
  height = h;
  nextPresent = std::chrono::steady_clock::now();
  return true;
}

void SdlScreenOutput::CloseTexture() {
  if (texture) SDL_DestroyTexture(texture);
  texture = nullptr;
  if (renderer && ownsRenderer) SDL_DestroyRenderer(renderer);
  renderer = nullptr;
  ownsRenderer = false;
}

bool SdlScreenOutput::Open(int32_t w, int32_t h) { return OpenTexture(w, h); }

void SdlScreenOutput::Close() { CloseTexture(); }

void SdlScreenOutput::SetPalette(const uint8_t* p) {
  for (int i = 0; i < 256; ++i) {
    colours[i] =
        p ? 0xFF000000u | uint32_t(p[i * 4 + 2]) << 16 | uint32_t(p[i * 4 + 1]) << 8 | p[i * 4] : 0xFF000000u;
  }
}

void SdlScreenOutput::SetVsync(bool on) {
  if (on == vsyncWanted) return;
  vsyncWanted = on;
  if (renderer) SDL_RenderSetVSync(renderer, on ? 1 : 0);
}

void SdlScreenOutput::Show(const uint8_t* pixels, const int32_t* rows) {
  if (!texture || !pixels || !rows) return;
  void* target = nullptr;
  int targetPitch = 0;
  if (SDL_LockTexture(texture, nullptr, &target, &targetPitch) != 0) return;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = pixels + rows[y];
    uint32_t* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target) + size_t(y) * targetPitch);
    for (int32_t x = 0; x < width; ++x) to[x] = colours[from[x]];
  }
  SDL_UnlockTexture(texture);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  const SDL_Rect whole{0, 0, width, height};
  SDL_RenderCopy(renderer, texture, nullptr, CopyToWholeOutput() ? nullptr : &whole);
  Pace();
  SDL_RenderPresent(renderer);
}

// Without vertical sync, presents keep to the display's refresh period.
void SdlScreenOutput::Pace() {
  if (!paced) return;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) && vsyncWanted) {
    return;
  }
  SDL_DisplayMode mode{};
  int hz = 60;
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    hz = mode.refresh_rate;
  }
  const auto period = std::chrono::nanoseconds(1000000000 / hz);
  const auto now = std::chrono::steady_clock::now();
  if (nextPresent > now) std::this_thread::sleep_until(nextPresent);
  // A late frame starts a new period instead of hurrying the next ones.
  nextPresent = (nextPresent + period > now ? nextPresent : now) + period;
}

SdlFullScreenOutput::~SdlFullScreenOutput() { SdlFullScreenOutput::Close(); }

bool SdlFullScreenOutput::Open(int32_t w, int32_t h) {
  Close();
  if (!window || w <= 0 || h <= 0) return false;
  SDL_GetWindowPosition(window, &savedX, &savedY);
  SDL_GetWindowSize(window, &savedW, &savedH);
  // The window covers its display first: without a window manager (or with
  // one that ignores the request) the full-screen state alone changes
  // nothing on X11.
  SDL_Rect desktop;
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetDisplayBounds(display, &desktop) != 0) return false;
  SDL_SetWindowPosition(window, desktop.x, desktop.y);
  SDL_SetWindowSize(window, desktop.w, desktop.h);
  if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    RestoreWindow();
    return false;
  }
  fullScreen = true;
  if (!OpenTexture(w, h) || SDL_RenderSetLogicalSize(Renderer(), w, h) != 0) {
    Close();
    return false;
  }
  int outW = 0, outH = 0;
  if (SDL_GetRendererOutputSize(Renderer(), &outW, &outH) != 0) {
    Close();
    return false;
  }
  // Whole multiples only where the picture fits at least once.
  if (outW >= w && outH >= h && SDL_RenderSetIntegerScale(Renderer(), SDL_TRUE) != 0) {
    Close();
    return false;
  }
  return true;
}

void SdlFullScreenOutput::Close() {
  CloseTexture();
  if (fullScreen) RestoreWindow();
}

void SdlFullScreenOutput::RestoreWindow() {
  fullScreen = false;
  if (!window) return;
  SDL_SetWindowFullscreen(window, 0);
  if (savedW > 0 && savedH > 0) SDL_SetWindowSize(window, savedW, savedH);
  SDL_SetWindowPosition(window, savedX, savedY);
}
