#pragma once
// SDL2 as the backends call it: loaded with the dynamic loader when a
// backend first asks for it, not linked into the program. A program or a
// test that runs headless never maps SDL nor the fifty libraries SDL needs
// in turn (their loading was most of a short test's start).
//
// The backends call Sdl().Name(...) for SDL_Name(...).
#include <SDL.h>
#include <SDL_syswm.h>

// clang-format off
#define TOLV_SDL_FUNCTIONS(X)                                                           \
  X(AddEventWatch) X(AddTimer) X(CloseAudioDevice) X(CreateRGBSurfaceWithFormatFrom)    \
  X(CreateRenderer) X(CreateTexture) X(CreateWindow) X(DelEventWatch)                   \
  X(DestroyRenderer) X(DestroyTexture) X(DestroyWindow) X(EventState) X(FillRect)       \
  X(FreeSurface) X(GetAudioDeviceName) X(GetCurrentDisplayMode)                         \
  X(GetCurrentAudioDriver) X(GetNumAudioDevices)                                        \
  X(GetCurrentVideoDriver) X(GetDisplayBounds) X(GetError) X(GetGlobalMouseState)       \
  X(GetModState) X(GetMouseState) X(GetRenderer) X(GetRendererInfo)                     \
  X(GetRendererOutputSize) X(GetWindowDisplayIndex) X(GetWindowID) X(GetWindowPosition) \
  X(GetWindowSize) X(GetWindowSurface) X(GetWindowWMInfo) X(HideWindow)                 \
  X(InitSubSystem) X(LockSurface) X(LockTexture) X(MapRGB) X(OpenAudioDevice)           \
  X(PauseAudioDevice) X(PollEvent) X(PushEvent) X(QuitSubSystem) X(RaiseWindow)         \
  X(RegisterEvents) X(RemoveTimer) X(RenderClear) X(RenderCopy) X(RenderPresent)        \
  X(RenderSetIntegerScale) X(RenderSetLogicalSize) X(RenderSetVSync) X(SetHint)         \
  X(SetRenderDrawColor) X(SetTextureScaleMode) X(SetWindowFullscreen) X(SetWindowIcon)  \
  X(SetWindowInputFocus) X(SetWindowPosition) X(SetWindowSize) X(ShowCursor)            \
  X(ShowMessageBox) X(ShowSimpleMessageBox) X(ShowWindow) X(UnlockSurface)              \
  X(UnlockTexture) X(UpdateWindowSurface) X(UpdateWindowSurfaceRects) X(WaitEvent)      \
  X(free)
// clang-format on

struct SdlLibrary {
#define TOLV_SDL_POINTER(name) decltype(&::SDL_##name) name;
  TOLV_SDL_FUNCTIONS(TOLV_SDL_POINTER)
#undef TOLV_SDL_POINTER
};

// The functions of libSDL2-2.0.so.0, loaded at the first call (from any
// thread) and never unloaded, with SDL's own SIGINT and SIGTERM handlers
// turned off (SDL_HINT_NO_SIGNAL_HANDLERS). Where it cannot be loaded,
// stand-ins: every InitSubSystem fails, GetError says why, and the others
// return zero (no backend calls them unless its InitSubSystem worked).
const SdlLibrary& Sdl();

// Loads the named SDL library (Sdl() loads libSDL2-2.0.so.0 once); for tests.
SdlLibrary LoadSdlLibrary(const char* soname);
