#pragma once
// Finding a regular file by name in one directory the way files written on
// Windows expect: as written first, then by a name equal without regard to
// ASCII case. The directory's names are read once and kept until the
// directory changes, so the probe's document lookups stay cheap in large
// directories.
#include <string>
#include <unordered_map>

// True when path names a regular file (symlinks followed).
bool IsRegularFile(const std::string& path);

class DirectoryNames {
 public:
  // dir ends in '/'. The path of the regular file found, or "".
  std::string FindRegular(const std::string& dir, const std::string& name);
  void Forget();

 private:
  void Read(const std::string& dir);
  std::string dir_;
  bool read_ = false;
  std::unordered_map<std::string, std::string> names_;  // folded name -> name
};

// The name with ASCII letters in lower case.
std::string FoldCase(const std::string& name);
