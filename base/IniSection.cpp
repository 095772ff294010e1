#include "base/IniSection.h"

#include <cstdio>
#include <cstring>
#include <string>

bool ReadIniSection(const char* path, const char* section,
                    const std::function<bool(const char* line)>& line) {
  FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) return false;
  const std::string header = std::string("[") + section + "]";
  bool inSection = false;
  char text[1024];
  while (std::fgets(text, sizeof text, file)) {
    if (text[0] == ';') continue;
    size_t n = std::strlen(text);
    if (n && text[n - 1] == '\n') text[--n] = 0;
    if (n && text[n - 1] == '\r') text[--n] = 0;  // files written on Windows
    if (text[0] == '[') {
      inSection = std::strncmp(text, header.c_str(), header.size()) == 0;
      continue;
    }
    if (inSection && !line(text)) break;
  }
  std::fclose(file);
  return true;
}
