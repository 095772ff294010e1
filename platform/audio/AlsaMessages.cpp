/*
 * Silences libasound's own error output by loading the library at runtime and installing a handler
 * that discards every message.
 */
#include "platform/audio/AlsaMessages.h"

#include <dlfcn.h>

namespace {
// snd_lib_error_handler_t and snd_lib_error_set_handler.
using ErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format,
                              ...);
using SetErrorHandler = int (*)(ErrorHandler);

// Swallows every message libasound reports.
void Drop(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

void QuietAlsaMessages() {
  // The lambda runs once per process; the library is never closed, so the handler stays mapped.
  static const bool done = [] {
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    auto set = reinterpret_cast<SetErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
    if (set != nullptr) set(Drop);
    return set != nullptr;
  }();
  (void)done;
}
