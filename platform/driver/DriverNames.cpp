/*
 * Builds the driver socket folder, socket paths and shared-memory names from the environment. Each
 * carries the same sanitized tag suffix, so players with different tags use disjoint names.
 */
#include "platform/driver/DriverNames.h"

#include <unistd.h>

#include <cstdlib>

std::string DriverTagSuffix() {
  const char* tag = std::getenv("TOLV_DRIVER_TAG");
  if (tag == nullptr || *tag == 0) return "";
  std::string suffix = ".";
  for (const char* p = tag; *p; ++p) {
    const char c = *p;
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    // Each byte outside the allowed set becomes '_', e.g. tag "a/b c" gives ".a_b_c".
    suffix += plain ? c : '_';
  }
  return suffix;
}

std::string DriverSocketFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/')
    return std::string(runtime) + "/tolv-drivers" + DriverTagSuffix();
  const char* temp = std::getenv("TMPDIR");
  std::string base = temp != nullptr && temp[0] == '/' ? temp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base != "/") base += '/';
  return base + "tolv-drivers-" + std::to_string(::geteuid()) + DriverTagSuffix();
}

std::string DriverSocketPath(const char* windowClass) { return DriverSocketFolder() + "/" + windowClass; }

std::string DriverShmName(const char* blockName) { return std::string("/") + blockName + DriverTagSuffix(); }
