/*
 * Chooses the window backend: headless when the platform choice says so, with its script path
 * taken from TOLV_SCRIPT ("" when unset), and SDL2 otherwise.
 */
#include "platform/window/WindowSystem.h"

#include <cstdlib>

#include "platform/PlatformChoice.h"
#include "platform/window/HeadlessWindowSystem.h"
#include "platform/window/SdlWindowSystem.h"

std::unique_ptr<IWindowSystem> CreateWindowSystem() {
  if (HeadlessPlatform()) {
    const char* script = std::getenv("TOLV_SCRIPT");
    return std::make_unique<HeadlessWindowSystem>(script ? script : "");
  }
  return std::make_unique<SdlWindowSystem>();
}
