#include "platform/screen/SdlScreenOutput.h"

#include "platform/sdl/SdlLibrary.h"

#include <algorithm>
#include <cstring>
#include <thread>

SdlScreenOutput::SdlScreenOutput(SDL_Window* w, bool pacedShows)
    : window(w), paced(pacedShows), vsyncWanted(pacedShows) {
  // The window's surface is the display's own image (X11: shared memory),
  // not a texture of a renderer SDL would make for it: on a software GL
  // that upload and draw costs several times the whole frame. Read when
  // the first window surface is made; the environment still overrides it.
  Sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

SdlScreenOutput::~SdlScreenOutput() {
  LeaveSurface();
  CloseTexture();
}

bool SdlScreenOutput::OpenTexture(int32_t w, int32_t h) {
  LeaveSurface();
  CloseTexture();
  if (!window || w <= 0 || h <= 0) return false;
  renderer = Sdl().GetRenderer(window);
  ownsRenderer = false;
  if (!renderer) {
    renderer = Sdl().CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return false;
    ownsRenderer = true;
    if (vsyncWanted) Sdl().RenderSetVSync(renderer, 1);
  }
  // A renderer the full screen used before keeps its scaling otherwise.
  Sdl().RenderSetLogicalSize(renderer, 0, 0);
  Sdl().RenderSetIntegerScale(renderer, SDL_FALSE);
  texture = Sdl().CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (!texture || Sdl().SetTextureScaleMode(texture, SDL_ScaleModeNearest) != 0) {
    CloseTexture();
    return false;
  }
  width = w;
  height = h;
  converter.Reset(w, h);
  ApplyPalette(nullptr);
  nextPresent = std::chrono::steady_clock::now();
  return true;
}

void SdlScreenOutput::CloseTexture() {
  if (texture) Sdl().DestroyTexture(texture);
  texture = nullptr;
  if (renderer && ownsRenderer) Sdl().DestroyRenderer(renderer);
  renderer = nullptr;
  ownsRenderer = false;
}

bool SdlScreenOutput::Open(int32_t w, int32_t h) {
  LeaveSurface();
  CloseTexture();
  if (!window || w <= 0 || h <= 0) return false;
  // A window that has a renderer already is drawn through it.
  if (!Sdl().GetRenderer(window) && OpenSurface(w, h)) return true;
  return OpenTexture(w, h);
}

bool SdlScreenOutput::OpenSurface(int32_t w, int32_t h) {
  width = w;
  height = h;
  windowId = Sdl().GetWindowID(window);
  Sdl().AddEventWatch(WatchWindow, this);
  onSurface = true;
  bool whole = false;
  if (CurrentSurface(&whole)) {
    nextPresent = std::chrono::steady_clock::now();
    return true;
  }
  LeaveSurface();
  return false;
}

SdlScreenOutput::Placement SdlScreenOutput::Place(int32_t sw, int32_t sh) const {
  return {0, 0, 1, std::min(width, sw), std::min(height, sh)};
}

void SdlScreenOutput::WindowToPicture(int32_t* x, int32_t* y) const {
  if (!onSurface || !surface) return;
  // Rounded down, so that the band's pixels next to the picture lie
  // outside it too.
  const auto down = [k = converter.Scale()](int32_t v) { return v >= 0 ? v / k : -((k - 1 - v) / k); };
  *x = down(*x - placeX);
  *y = down(*y - placeY);
}

void SdlScreenOutput::Close() {
  LeaveSurface();
  CloseTexture();
}

void SdlScreenOutput::LeaveSurface() {
  if (onSurface) Sdl().DelEventWatch(WatchWindow, this);
  onSurface = false;
  surface = nullptr;
  surfacePixels = nullptr;
  surfaceW = surfaceH = 0;
}

SDL_Surface* SdlScreenOutput::CurrentSurface(bool* whole) {
  SDL_Surface* s = Sdl().GetWindowSurface(window);
  if (!s || s->format->BytesPerPixel != 4) return nullptr;
  const bool fresh = s != surface || s->pixels != surfacePixels || s->w != surfaceW || s->h != surfaceH;
  *whole = repaint.exchange(false) || fresh;
  if (fresh) {
    surface = s;
    surfacePixels = s->pixels;
    surfaceW = s->w;
    surfaceH = s->h;
    Sdl().FillRect(s, nullptr, Sdl().MapRGB(s->format, 0, 0, 0));
    const Placement place = Place(s->w, s->h);
    placeX = place.x;
    placeY = place.y;
    converter.Reset(place.width, place.height, place.scale);
    ApplyPalette(s->format);
  } else if (paletteGiven) {
    ApplyPalette(s->format);
  }
  if (*whole) converter.Invalidate();
  return s;
}

int SdlScreenOutput::WatchWindow(void* self, SDL_Event* e) {
  auto* output = static_cast<SdlScreenOutput*>(self);
  if (e->type != SDL_WINDOWEVENT || e->window.windowID != output->windowId) return 0;
  switch (e->window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
      output->repaint.store(true);
      break;
    default:
      break;
  }
  return 0;
}

void SdlScreenOutput::SetPalette(const uint8_t* p) {
  if (p) {
    std::memcpy(palette, p, sizeof palette);
  } else {
    std::memset(palette, 0, sizeof palette);
  }
  paletteGiven = true;
  if (texture) ApplyPalette(nullptr);
}

void SdlScreenOutput::ApplyPalette(const SDL_PixelFormat* format) {
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    const uint8_t r = palette[i * 4 + 2], g = palette[i * 4 + 1], b = palette[i * 4];
    colours[i] =
        format ? Sdl().MapRGB(format, r, g, b) : 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
  }
  converter.SetColours(colours);
  paletteGiven = false;
}

void SdlScreenOutput::SetVsync(bool on) {
  if (on == vsyncWanted) return;
  vsyncWanted = on;
  if (renderer) Sdl().RenderSetVSync(renderer, on ? 1 : 0);
}

void SdlScreenOutput::Show(const uint8_t* pixels, const int32_t* rows) {
  if (!pixels || !rows) return;
  if (onSurface) {
    ShowOnSurface(pixels, rows);
  } else if (texture) {
    ShowOnTexture(pixels, rows);
  }
}

void SdlScreenOutput::ShowOnSurface(const uint8_t* pixels, const int32_t* rows) {
  bool whole = false;
  SDL_Surface* s = CurrentSurface(&whole);
  if (!s || (SDL_MUSTLOCK(s) && Sdl().LockSurface(s) != 0)) {
    Pace();
    return;
  }
  uint8_t* corner = static_cast<uint8_t*>(s->pixels) + std::ptrdiff_t(placeY) * s->pitch + placeX * 4;
  const auto& bands = converter.Convert(pixels, rows, corner, s->pitch);
  if (SDL_MUSTLOCK(s)) Sdl().UnlockSurface(s);
  Pace();
  if (whole) {
    Sdl().UpdateWindowSurface(window);
    return;
  }
  SDL_Rect rects[RowConverter::MaxBands];
  int n = 0;
  const int32_t k = converter.Scale();
  for (const RowConverter::Band& b : bands)
    rects[n++] = {placeX, placeY + b.top * k, converter.Width() * k, b.count * k};
  if (n > 0) Sdl().UpdateWindowSurfaceRects(window, rects, n);
}

// The texture keeps the rows not written: every renderer SDL has on Linux
// locks a streaming texture in a copy of its pixels that it keeps.
void SdlScreenOutput::ShowOnTexture(const uint8_t* pixels, const int32_t* rows) {
  void* target = nullptr;
  int targetPitch = 0;
  if (Sdl().LockTexture(texture, nullptr, &target, &targetPitch) != 0) return;
  converter.Convert(pixels, rows, static_cast<uint8_t*>(target), targetPitch);
  Sdl().UnlockTexture(texture);
  Sdl().SetRenderDrawColor(renderer, 0, 0, 0, 255);
  Sdl().RenderClear(renderer);
  const SDL_Rect whole{0, 0, width, height};
  Sdl().RenderCopy(renderer, texture, nullptr, CopyToWholeOutput() ? nullptr : &whole);
  Pace();
  Sdl().RenderPresent(renderer);
}

// Without vertical sync, presents keep to the display's refresh period.
void SdlScreenOutput::Pace() {
  if (!paced) return;
  SDL_RendererInfo info{};
  if (renderer && Sdl().GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) &&
      vsyncWanted) {
    return;
  }
  SDL_DisplayMode mode{};
  int hz = 60;
  const int display = Sdl().GetWindowDisplayIndex(window);
  if (display >= 0 && Sdl().GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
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
  Sdl().GetWindowPosition(window, &savedX, &savedY);
  Sdl().GetWindowSize(window, &savedW, &savedH);
  // The window covers its display first: without a window manager (or with
  // one that ignores the request) the full-screen state alone changes
  // nothing on X11.
  SDL_Rect desktop;
  const int display = Sdl().GetWindowDisplayIndex(window);
  if (display < 0 || Sdl().GetDisplayBounds(display, &desktop) != 0) return false;
  Sdl().SetWindowPosition(window, desktop.x, desktop.y);
  Sdl().SetWindowSize(window, desktop.w, desktop.h);
  if (Sdl().SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    RestoreWindow();
    return false;
  }
  fullScreen = true;
  // The window's own surface where the picture fits the desktop at least
  // once; SDL scales it down otherwise.
  if (desktop.w >= w && desktop.h >= h && !Sdl().GetRenderer(window) && OpenSurface(w, h)) return true;
  if (!OpenTexture(w, h) || Sdl().RenderSetLogicalSize(Renderer(), w, h) != 0) {
    Close();
    return false;
  }
  int outW = 0, outH = 0;
  if (Sdl().GetRendererOutputSize(Renderer(), &outW, &outH) != 0) {
    Close();
    return false;
  }
  // Whole multiples only where the picture fits at least once.
  if (outW >= w && outH >= h && Sdl().RenderSetIntegerScale(Renderer(), SDL_TRUE) != 0) {
    Close();
    return false;
  }
  return true;
}

SdlFullScreenOutput::Placement SdlFullScreenOutput::Place(int32_t sw, int32_t sh) const {
  const int32_t w = std::min(width, sw), h = std::min(height, sh);
  const int32_t scale = std::max(1, std::min(sw / width, sh / height));
  return {(sw - w * scale) / 2, (sh - h * scale) / 2, scale, w, h};
}

void SdlFullScreenOutput::Close() {
  SdlScreenOutput::Close();
  if (fullScreen) RestoreWindow();
}

void SdlFullScreenOutput::RestoreWindow() {
  fullScreen = false;
  if (!window) return;
  Sdl().SetWindowFullscreen(window, 0);
  if (savedW > 0 && savedH > 0) Sdl().SetWindowSize(window, savedW, savedH);
  Sdl().SetWindowPosition(window, savedX, savedY);
}
