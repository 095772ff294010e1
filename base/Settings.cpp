/*
 * Reads the settings file whole at every call and walks its lines through ForEachSectionLine,
 * which hands on only the lines of the asked section. FindValue stops at the first line starting
 * with the key and '='; the pair calls cut each section line in place at the '=' PairEquals finds.
 * Only the path from SetNames or SetPath is kept between calls.
 */
#include "base/Settings.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/BoundedFile.h"
#include "base/TextCopy.h"
#include "base/TextLines.h"

namespace {

// Walks the lines of path that lie inside [section]; inside answers false
// to stop. headerToo also hands over the header line that opens the
// section (the pair enumeration examines it). False when the file cannot
// be read.
bool ForEachSectionLine(const std::string& path, const char* section, bool headerToo,
                        const std::function<bool(char* line)>& inside) {
  std::vector<uint8_t> bytes;
  if (path.empty() || !ReadBoundedFile(path.c_str(), FileLimit::Text, bytes)) return false;
  const std::string header = std::string("[") + (section ? section : "") + "]";
  bool open = false;
  ForEachTextLine(bytes.data(), bytes.size(), CSettings::MaxLine, [&](char* line) {
    // A comment line neither opens nor closes a section.
    if (line[0] == ';') return true;
    if (line[0] == '[') {
      // A prefix test that includes the ']': "[name] x" opens section name, "[names]" does not,
      // and any other header line closes the section.
      open = std::strncmp(line, header.c_str(), header.size()) == 0;
      return !(open && headerToo) || inside(line);
    }
    return !open || inside(line);
  });
  // True even when inside stopped the walk early.
  return true;
}

// The value of key in section's first line for it; false when missing.
bool FindValue(const std::string& path, const char* section, const char* key, std::string& value) {
  const std::string prefix = std::string(key ? key : "") + "=";
  bool found = false;
  ForEachSectionLine(path, section, false, [&](char* line) {
    // The key must start in the first column with '=' right after it, so "key =" or "Key=" does
    // not match.
    if (std::strncmp(line, prefix.c_str(), prefix.size()) != 0) return true;
    value = line + prefix.size();
    found = true;
    return false;
  });
  return found;
}

// The '=' that makes line a pair, or null.
const char* PairEquals(const char* line) {
  const char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  for (; *p && *p != ';'; ++p)
    if (*p == '=') return p != line ? p : nullptr;
  return nullptr;
}

}  // namespace

void CSettings::SetNames(const char* product) {
  product_ = product ? product : "";
  iniPath_ = product_ + ".ini";
}

void CSettings::SetPath(const char* path) { iniPath_ = path ? path : ""; }

bool CSettings::Readable() const {
  CBoundedFile file;
  return !iniPath_.empty() && file.Open(iniPath_.c_str(), FileLimit::Text);
}

int32_t CSettings::GetInt(const char* section, const char* key, int32_t* out, int32_t defaultValue) const {
  int32_t value = defaultValue;
  std::string text;
  const bool found = FindValue(iniPath_, section, key, text);
  if (found) {
    const char* start = text.c_str();
    char* end = nullptr;
    // Base 0 reads 0x1F as 31 and 017 as 15. A value that does not start with a number keeps the
    // default yet the call still answers 1. "5000000000" clamps to INT32_MAX.
    const long long read = std::strtoll(start, &end, 0);
    if (end != start) value = read > INT32_MAX ? INT32_MAX : read < INT32_MIN ? INT32_MIN : int32_t(read);
  }
  if (out) *out = value;
  return found ? 1 : 0;
}

int32_t CSettings::GetString(const char* section, const char* key, char* out, size_t size,
                             const char* defaultValue) const {
  std::string text;
  const bool found = FindValue(iniPath_, section, key, text);
  const char* value = found ? text.c_str() : defaultValue ? defaultValue : "";
  CopyWholeChars(out, size, value);
  return found ? 1 : 0;
}

int32_t CSettings::ForEachIniPair(
    const char* section, const std::function<bool(const char* name, const char* value)>& pair) const {
  int32_t count = 0;
  const bool read = ForEachSectionLine(iniPath_, section, true, [&](char* line) {
    // The const_cast lets the '=' be overwritten in ForEachTextLine's own buffer, which makes line
    // the name and eq + 1 the value.
    char* eq = const_cast<char*>(PairEquals(line));
    if (!eq) return true;
    *eq = 0;
    // The pair for which pair answers false is counted too.
    ++count;
    return pair(line, eq + 1);
  });
  return read ? count : -1;
}

int32_t CSettings::GetIniPair(const char* section, int32_t n, char* name, size_t nameSize, char* value,
                              size_t valueSize) const {
  if (n < 0) return 0;
  int32_t seen = 0;
  bool found = false;
  // Each call reads the file again. For n = 2 the first two pairs are skipped and the third is
  // copied.
  ForEachIniPair(section, [&](const char* key, const char* text) {
    if (seen++ != n) return true;
    CopyWholeChars(name, nameSize, key);
    CopyWholeChars(value, valueSize, text);
    found = true;
    return false;
  });
  return found ? 1 : 0;
}
