#pragma once
// The read-only settings store: the INI-style file of the product ("tolv"
// gives tolv.ini in the working directory), read anew at every call and kept
// open by none. Lines of at most 1023 bytes (longer ones are read in pieces
// of 1023, each as a line of its own), LF or CR LF; ';' in the first column
// makes a comment. A line beginning with "[name]" opens that section (exact
// case) and closes any other; sections may repeat. A key line begins at the
// first column with "key="; its value is the rest of the line, unchanged.
// The first matching key line in file order wins. A file that is missing,
// not a regular file or too large reads as empty.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CSettings {
 public:
  static constexpr size_t MaxLine = 1023;

  // The product's settings file: product followed by ".ini", opened
  // relative to the working directory.
  void SetNames(const char* product);
  // A settings file named directly (tools that take one on their command
  // line).
  void SetPath(const char* path);
  const std::string& Product() const { return product_; }
  const std::string& IniPath() const { return iniPath_; }
  // True when the file can be read.
  bool Readable() const;

  // 1 when the key was found, else 0. *out holds the default unless the key
  // was found and its value starts with a number ("%i": decimal, 0x hex,
  // leading 0 octal), which is clamped to 32 bits.
  int32_t GetInt(const char* section, const char* key, int32_t* out, int32_t defaultValue) const;
  // 1 when the key was found, else 0. out (size bytes) holds the value cut
  // to it, or the default (empty for null) when the key is missing.
  int32_t GetString(const char* section, const char* key, char* out, size_t size,
                    const char* defaultValue) const;
  // The n-th name=value pair of the section (from 0): 1 and the pair, or 0
  // when there are fewer pairs or the file is missing. A pair is a line
  // whose '=' (not in the first column) comes before any ';' once leading
  // blanks are skipped; the name is the text before that '=' (blanks
  // included), the value everything after it.
  int32_t GetIniPair(const char* section, int32_t n, char* name, size_t nameSize, char* value,
                     size_t valueSize) const;
  // Every pair of the section in file order, in one read of the file; pair
  // answers false to stop. The number of pairs handed over, -1 when the file
  // cannot be read.
  int32_t ForEachIniPair(const char* section,
                         const std::function<bool(const char* name, const char* value)>& pair) const;

 private:
  std::string product_;
  std::string iniPath_;
};
