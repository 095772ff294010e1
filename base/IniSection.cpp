#include "base/IniSection.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/BoundedFile.h"

bool ReadIniSection(const char* path, const char* section,
                    const std::function<bool(const char* line)>& line) {
  // Through the bounded opener: a device or a FIFO named as the settings
  // file would never end or never answer.
  FILE* file = path ? OpenBoundedStream(path, FileLimit::Text) : nullptr;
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
