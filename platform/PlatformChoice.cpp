/*
 * Reads TOLV_PLATFORM afresh on every call, treats an unset variable as empty, and compares it
 * with "sdl" and "headless".
 */
#include "platform/PlatformChoice.h"

#include <cstdlib>
#include <cstring>

namespace {
const char* Chosen() {
  const char* p = std::getenv("TOLV_PLATFORM");
  return p ? p : "";
}
}  // namespace

bool HeadlessPlatform() { return std::strcmp(Chosen(), "headless") == 0; }

std::string UnknownPlatform() {
  const char* p = Chosen();
  if (!*p || std::strcmp(p, "sdl") == 0 || std::strcmp(p, "headless") == 0) return "";
  return "TOLV_PLATFORM=" + std::string(p) + " names no backend (sdl or headless)";
}
