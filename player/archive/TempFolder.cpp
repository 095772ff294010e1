/*
 * Makes, hands out and removes the program's private temporary folder, keeping its path in one
 * fixed buffer guarded by a mutex. CreateTempFolder tries the caller's parent, then TMPDIR, then
 * P_tmpdir, and registers removal at exit only on its first success. RemoveExtractedFile deletes
 * only regular files whose path starts with the folder and has no ".." component.
 */
#include "player/archive/TempFolder.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex gate;
char folder[MaxTempFolderBytes + 1] = "";
bool removalRegistered = false;

// With FTW_DEPTH a directory arrives as FTW_DP after its contents, so rmdir finds it empty; every
// other entry, links included, is unlinked; returning 0 keeps the walk going when a removal fails.
int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_DP)
    ::rmdir(path);
  else
    ::unlink(path);
  return 0;
}

// Removes the tree; symbolic links are never followed.
void RemoveTree(const char* path) {
  if (*path == 0) return;
  std::string root(path);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  ::nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

void RemoveAtExit() { RemoveTempFolder(); }

// Tries <parent>/tolv-XXXXXX; the new folder with its '/', or "".
std::string MakeIn(const char* parent) {
  if (parent == nullptr || *parent == 0) return "";
  std::string base(parent);
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // For parent "/tmp//" the trailing slashes go, giving "/tmp/tolv-XXXXXX"; a root parent gives
  // "/tolv-XXXXXX" rather than a doubled slash.
  std::string pattern = (base == "/" ? std::string("/") : base + "/") + "tolv-XXXXXX";
  // The +1 leaves room for the '/' appended below, so the returned path plus its terminator fits
  // the 513-byte folder buffer.
  if (pattern.size() + 1 > MaxTempFolderBytes) return "";
  if (::mkdtemp(pattern.data()) == nullptr) return "";
  return pattern + "/";
}

}  // namespace

const char* CreateTempFolder(const char* parent) {
  std::lock_guard<std::mutex> lock(gate);
  std::string made = MakeIn(parent);
  if (made.empty()) made = MakeIn(std::getenv("TMPDIR"));
  if (made.empty()) made = MakeIn(P_tmpdir);
  if (made.empty()) return nullptr;
  // The old tree is removed only now that a new folder exists.
  RemoveTree(folder);
  std::memcpy(folder, made.c_str(), made.size() + 1);
  if (!removalRegistered) {
    std::atexit(RemoveAtExit);
    removalRegistered = true;
  }
  return folder;
}

const char* TempFolder() { return folder; }

void RemoveTempFolder() {
  std::lock_guard<std::mutex> lock(gate);
  RemoveTree(folder);
  folder[0] = 0;
}

int RemoveExtractedFile(const char* path) {
  std::lock_guard<std::mutex> lock(gate);
  const size_t n = std::strlen(folder);
  // The path must begin with the folder's text, which ends in '/', and must name something below
  // it, not the folder itself.
  if (path == nullptr || n == 0 || std::strncmp(path, folder, n) != 0 || path[n] == 0) return 0;
  // Only names made below the folder: no way out through "..".
  std::string rest(path + n);
  if (rest == ".." || rest.rfind("../", 0) == 0 || rest.find("/../") != std::string::npos ||
      (rest.size() >= 3 && rest.compare(rest.size() - 3, 3, "/..") == 0))
    return 0;
  struct stat st;
  // lstat does not follow links, so a symbolic link or a directory is left in place.
  if (::lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return ::unlink(path) == 0 ? 1 : 0;
}
