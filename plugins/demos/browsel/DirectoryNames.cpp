/*
 * Finds a regular file in one directory by its exact name first and, failing that, by a
 * case-folded lookup in a cached map of that directory's names. The map is rebuilt only when a
 * different directory is asked for, or after Forget clears it.
 */
#include "DirectoryNames.h"

#include <dirent.h>
#include <sys/stat.h>

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FoldCase(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return out;
}

void DirectoryNames::Forget() {
  read_ = false;
  dir_.clear();
  names_.clear();
}

void DirectoryNames::Read(const std::string& dir) {
  Forget();
  dir_ = dir;
  read_ = true;
  // A directory that cannot be opened still counts as read, so it is not retried until another
  // directory is asked for. Of names that fold alike, emplace keeps the first one readdir
  // returned.
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) names_.emplace(FoldCase(e->d_name), e->d_name);
  closedir(d);
}

std::string DirectoryNames::FindRegular(const std::string& dir, const std::string& name) {
  std::string path = dir + name;
  if (IsRegularFile(path)) return path;
  if (!read_ || dir != dir_) Read(dir);
  const auto found = names_.find(FoldCase(name));
  if (found == names_.end()) return "";
  path = dir + found->second;
  return IsRegularFile(path) ? path : "";
}
