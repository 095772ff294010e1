#pragma once
// The SDL backends. Both draw on a window the program made (tests make
// their own), converting the frame through a 256-entry colour table
// straight into the window's own surface (SDL's window framebuffer: on X11
// a shared-memory image of the display's format), the rest black, and send
// the X server only the rows that changed since the last frame (all of
// them again after an exposure, a resize or a new palette). The window
// form puts the frame at the surface's top-left. The full-screen form makes
// the window fill the desktop and shows the picture the size given to Open
// centred on it, scaled by the largest whole multiple that fits.
// Where the window has no 32-bit surface, or the full-screen picture is
// larger than the desktop, they draw through an ARGB8888 streaming texture
// of SDL's software renderer (the full screen scales it to the desktop).
// Neither takes GL: what SDL and the GL library open for a GL renderer (the
// library, its threads, their memory) stays to the end of the process,
// long after the screen that asked for it closed. SDL_RENDER_DRIVER still
// chooses another renderer for the texture.
// Presents are paced: by vertical sync where the renderer has it, else one
// per display refresh period (60 Hz when unknown).
#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/screen/RowConverter.h"
#include "platform/screen/ScreenOutput.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_PixelFormat;
union SDL_Event;

class SdlScreenOutput : public IScreenOutput {
 public:
  // paced = false shows at once, without vertical sync (benchmarks).
  explicit SdlScreenOutput(SDL_Window* window, bool paced = true);
  ~SdlScreenOutput() override;
  SdlScreenOutput(const SdlScreenOutput&) = delete;
  SdlScreenOutput& operator=(const SdlScreenOutput&) = delete;

  bool Open(int32_t width, int32_t height) override;
  void SetPalette(const uint8_t* palette) override;
  void Show(const uint8_t* pixels, const int32_t* rows) override;
  void Close() override;
  void SetVsync(bool on) override;
  // On the window's surface: through the place and scale the picture was
  // last drawn with. Through a renderer SDL has mapped the window's mouse
  // events into the renderer's logical size (the full screen's picture)
  // before they are read, so points are left as they are.
  void WindowToPicture(int32_t* x, int32_t* y) const override;

  bool IsOpen() const { return texture != nullptr || onSurface; }
  // Null while drawing on the window's surface.
  SDL_Renderer* Renderer() const { return renderer; }

 protected:
  // Where the picture goes on a window surface: its top-left, its scale and
  // how much of it (in frame pixels) shows.
  struct Placement {
    int32_t x = 0, y = 0, scale = 1, width = 0, height = 0;
  };
  // The window form: at the top-left, 1:1, cut at the surface's edges.
  virtual Placement Place(int32_t surfaceWidth, int32_t surfaceHeight) const;
  // Draws on the window's surface from now on; false, with nothing kept,
  // where it has no 32-bit one.
  bool OpenSurface(int32_t width, int32_t height);
  // Renderer (the window's own when it has one) and texture; false, with
  // everything released, on any SDL failure.
  bool OpenTexture(int32_t width, int32_t height);
  void CloseTexture();
  // Where the texture goes: null = the renderer's whole (logical) output.
  virtual bool CopyToWholeOutput() const { return false; }

  SDL_Window* window;
  int32_t width = 0;  // the picture's, as given to Open
  int32_t height = 0;

 private:
  void ShowOnSurface(const uint8_t* pixels, const int32_t* rows);
  void ShowOnTexture(const uint8_t* pixels, const int32_t* rows);
  // The window's surface when it is 32-bit, else null; a new one (or an
  // exposed window) is cleared to black and drawn whole.
  SDL_Surface* CurrentSurface(bool* whole);
  void LeaveSurface();
  // The palette as the converter's colours in the target's format (null:
  // the texture's ARGB8888).
  void ApplyPalette(const SDL_PixelFormat* format);
  static int WatchWindow(void* self, SDL_Event* event);
  void Pace();

  bool paced;
  bool vsyncWanted;
  bool ownsRenderer = false;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  uint8_t palette[256 * 4] = {};  // as given; all 0 (black) when released
  bool paletteGiven = false;      // not yet in the converter's colours
  RowConverter converter;
  // On the window's surface: which surface the converter drew on last (SDL
  // makes a new one when the window's size changes), and where on it.
  bool onSurface = false;
  int32_t placeX = 0, placeY = 0;
  SDL_Surface* surface = nullptr;
  void* surfacePixels = nullptr;
  int surfaceW = 0, surfaceH = 0;
  uint32_t windowId = 0;
  // Set by SDL's event watch (on whichever thread posts the event): the
  // server lost the window's picture or its size changed.
  std::atomic<bool> repaint{false};
  std::chrono::steady_clock::time_point nextPresent{};
};

class SdlFullScreenOutput : public SdlScreenOutput {
 public:
  using SdlScreenOutput::SdlScreenOutput;
  ~SdlFullScreenOutput() override;
  // Makes the window fill the desktop (SDL_WINDOW_FULLSCREEN_DESKTOP) and
  // shows width x height on it; any SDL failure restores the window and
  // answers false.
  bool Open(int32_t width, int32_t height) override;
  // Restores the window's earlier size, place and windowed state.
  void Close() override;

 protected:
  bool CopyToWholeOutput() const override { return true; }
  // Centred, by the largest whole multiple that fits (at least 1).
  Placement Place(int32_t surfaceWidth, int32_t surfaceHeight) const override;

 private:
  void RestoreWindow();
  bool fullScreen = false;
  int savedX = 0, savedY = 0, savedW = 0, savedH = 0;
};
