#include "IniValues.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The value of key in section, or false when the file or the key is missing.
bool Lookup(const std::string& path, const char* section, const char* key, std::string& value) {
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return false;
  std::string header = std::string("[") + section + "]";
  std::string prefix = std::string(key) + "=";
  char line[1024];
  bool inSection = false, found = false;
  while (fgets(line, sizeof line, f)) {
    size_t n = strlen(line);
    if (n && line[n - 1] == '\n') line[--n] = 0;
    if (n && line[n - 1] == '\r') line[--n] = 0;  // files written on Windows
    if (line[0] == ';') continue;
    if (line[0] == '[') {
      inSection = strncmp(line, header.c_str(), header.size()) == 0;
      continue;
    }
    if (inSection && strncmp(line, prefix.c_str(), prefix.size()) == 0) {
      value = line + prefix.size();
      found = true;
      break;
    }
  }
  fclose(f);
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
