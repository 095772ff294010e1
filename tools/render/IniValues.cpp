#include "IniValues.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/IniSection.h"

namespace {

// The value of key in section, or false when the file or the key is missing.
bool Lookup(const std::string& path, const char* section, const char* key, std::string& value) {
  const std::string prefix = std::string(key) + "=";
  bool found = false;
  ReadIniSection(path.c_str(), section, [&](const char* line) {
    if (std::strncmp(line, prefix.c_str(), prefix.size()) != 0) return true;
    value = line + prefix.size();
    found = true;
    return false;
  });
  return found;
}

}  // namespace

RenderSettings ReadRenderSettings(const std::string& iniPath) {
  RenderSettings s;
  std::string v;
  if (Lookup(iniPath, "tolv", "wavemix", v)) {
    int i = 0;
    if (sscanf(v.c_str(), "%i", &i) == 1) s.wavemix = i;
  }
  v = "1.00";
  Lookup(iniPath, "tolv", "mixingamp", v);
  s.mixingAmp = strtod(v.c_str(), nullptr);
  return s;
}
