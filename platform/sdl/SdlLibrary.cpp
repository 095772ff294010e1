#include "platform/sdl/SdlLibrary.h"

#include <dlfcn.h>

#include <string>

namespace {

std::string& LoadError() {
  static std::string error;
  return error;
}

// The stand-in of a function that could not be found: returns zero of its
// type (nothing, a null pointer, 0, SDL_FALSE).
template <typename F>
struct Refuse;
template <typename R, typename... A>
struct Refuse<R (*)(A...)> {
  static R Call(A...) { return R(); }
};

int RefuseInit(Uint32) { return -1; }
const char* LoadErrorText() { return LoadError().c_str(); }

}  // namespace

SdlLibrary LoadSdlLibrary(const char* soname) {
  SdlLibrary sdl;
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  std::string missing;
#define TOLV_SDL_RESOLVE(name)                                                                         \
  sdl.name =                                                                                           \
      handle != nullptr ? reinterpret_cast<decltype(sdl.name)>(dlsym(handle, "SDL_" #name)) : nullptr; \
  if (sdl.name == nullptr) {                                                                           \
    sdl.name = &Refuse<decltype(sdl.name)>::Call;                                                      \
    if (handle != nullptr) missing += missing.empty() ? "SDL_" #name : ", SDL_" #name;                 \
  }
  TOLV_SDL_FUNCTIONS(TOLV_SDL_RESOLVE)
#undef TOLV_SDL_RESOLVE
  // The programs watch SIGINT and SIGTERM themselves; SDL's own handlers
  // would turn them into a quit event (the player then ends with 0).
  if (handle != nullptr) sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (handle == nullptr || !missing.empty()) {
    const char* why = handle == nullptr ? dlerror() : nullptr;
    LoadError() = "SDL2 cannot be used: " + (handle == nullptr ? std::string(why != nullptr ? why : soname)
                                                               : std::string(soname) + " lacks " + missing);
    sdl.InitSubSystem = &RefuseInit;
    sdl.GetError = &LoadErrorText;
  }
  return sdl;
}

const SdlLibrary& Sdl() {
  static const SdlLibrary sdl = LoadSdlLibrary("libSDL2-2.0.so.0");
  return sdl;
}
