#include "ToolSupport.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "platform/library/DynamicLibrary.h"

std::string DefaultSettingsFile() {
  if (::access("tolv.ini", F_OK) == 0) return "tolv.ini";
  return ProgramDirectory() + "/../run/tolv.ini";
}

bool IsDecimalText(const std::string& text, bool fraction) {
  bool digit = false, point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c == '.' && fraction && !point)
      point = true;
    else
      return false;
  }
  return digit;
}

bool ParseSecondsValue(const std::string& text, double& seconds) {
  if (!IsDecimalText(text, true)) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (*end || !std::isfinite(v) || v <= 0 || v > 86400) return false;
  seconds = v;
  return true;
}

bool SplitLongOption(int argc, char** argv, int& i, std::initializer_list<const char*> valued,
                     std::string& name, std::string& value, std::string& error) {
  const std::string arg = argv[i];
  value.clear();
  const size_t eq = arg.find('=');
  if (eq != std::string::npos) {
    name = arg.substr(0, eq);
    value = arg.substr(eq + 1);
    return true;
  }
  name = arg;
  for (const char* v : valued) {
    if (name != v) continue;
    if (i + 1 >= argc) {
      error = name + " needs a value";
      return false;
    }
    value = argv[++i];
    break;
  }
  return true;
}
