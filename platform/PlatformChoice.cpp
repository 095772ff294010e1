#include "platform/PlatformChoice.h"

#include <cstdlib>
#include <cstring>

bool HeadlessPlatform() {
  const char* p = std::getenv("TOLV_PLATFORM");
  return p && std::strcmp(p, "headless") == 0;
}
