#include "ToolSupport.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "platform/DynamicLibrary.h"

std::string DefaultSettingsFile() {
  if (::access("tolv.ini", F_OK) == 0) return "tolv.ini";
  return ProgramDirectory() + "/../run/tolv.ini";
}

bool ParseSecondsValue(const std::string& text, double& seconds) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (*end || !std::isfinite(v) || v <= 0 || v > 86400) return false;
  seconds = v;
  return true;
}
