#pragma once
// The SDL backends. Both draw on a window the program made (tests make
// their own), through the window's one renderer: pixels go through a
// 256-entry colour table into an ARGB8888 streaming texture the size given
// to Open. The window form copies the texture 1:1 to the window's top-left;
// the full-screen form makes the window fill the desktop and scales the
// texture to it (whole multiples where it fits, nearest neighbour).
// Presents are paced: by vertical sync where the renderer has it, else one
// per display refresh period (60 Hz when unknown).
#include <chrono>
#include <cstdint>

#include "platform/screen/ScreenOutput.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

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

  bool IsOpen() const { return texture != nullptr; }
  SDL_Renderer* Renderer() const { return renderer; }

 protected:
  // Renderer (the window's own when it has one) and texture; false, with
  // everything released, on any SDL failure.
  bool OpenTexture(int32_t width, int32_t height);
  void CloseTexture();
  // Where the texture goes: null = the renderer's whole (logical) output.
  virtual bool CopyToWholeOutput() const { return false; }

  SDL_Window* window;

 private:
  void Pace();

  bool paced;
  bool vsyncWanted;
  bool ownsRenderer = false;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t colours[256] = {};
  std::chrono::steady_clock::time_point nextPresent{};
};

class SdlFullScreenOutput : public SdlScreenOutput {
 public:
  using SdlScreenOutput::SdlScreenOutput;
  ~SdlFullScreenOutput() override;
  // Makes the window fill the desktop (SDL_WINDOW_FULLSCREEN_DESKTOP) and
  // shows width x height as the renderer's logical size; any SDL failure
  // restores the window and answers false.
  bool Open(int32_t width, int32_t height) override;
  // Restores the window's earlier size, place and windowed state.
  void Close() override;

 protected:
  bool CopyToWholeOutput() const override { return true; }

 private:
  void RestoreWindow();
  bool fullScreen = false;
  int savedX = 0, savedY = 0, savedW = 0, savedH = 0;
};
