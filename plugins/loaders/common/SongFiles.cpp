/*
 * Reads song files whole through ReadBoundedFile and finds the files a song names. A name is tried
 * against the song's folder, then the working directory. Resolve walks the name one part at a time
 * and falls back to a case-insensitive directory scan (MatchEntry) wherever the exact part is
 * missing. SampleFileToLoad builds on FindSongFile.
 */
#include "plugins/loaders/common/SongFiles.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>

#include "base/BoundedFile.h"
#include "base/TextHelpers.h"

namespace {

bool IsRegular(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of folder whose name equals part without regard to case, the
// exact name first; empty when there is none.
std::string MatchEntry(const std::string& folder, const std::string& part, bool wantFolder) {
  // The exact name is checked first, so the folder is scanned only when it fails; where several
  // entries differ only in case, the first one readdir returns that has the wanted kind wins.
  const std::string exact = folder + part;
  if (wantFolder ? IsFolder(exact) : IsRegular(exact)) return exact;
  std::string found;
  if (DIR* d = ::opendir(folder.empty() ? "." : folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (::strcasecmp(e->d_name, part.c_str()) != 0) continue;
      const std::string candidate = folder + e->d_name;
      if (wantFolder ? IsFolder(candidate) : IsRegular(candidate)) {
        found = candidate;
        break;
      }
    }
    ::closedir(d);
  }
  return found;
}

// base (empty or ending in '/') joined with the relative name, each part
// matched without regard to case where the exact one is missing.
std::string Resolve(const std::string& base, const std::string& name) {
  if (IsRegular(base + name)) return base + name;
  std::string at = base;
  size_t start = 0;
  // start <= name.size() lets a trailing slash give a last empty part, which ends in an empty
  // result. For example, "Wave/a.wav" matches a folder "Wave" in any case, then a regular file
  // "a.wav" inside it.
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    const bool last = slash == std::string::npos;
    const std::string part = name.substr(start, last ? std::string::npos : slash - start);
    if (part.empty() || part == ".") {
      if (last) return "";
    } else {
      std::string next = MatchEntry(at, part, !last);
      if (next.empty()) return "";
      at = last ? next : next + "/";
    }
    if (last) return at;
    start = slash + 1;
  }
  return "";
}

// A name written in a song, with '\\' as '/'.
std::string SlashedName(const char* written) {
  std::string name = written;
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

// The folder of the song's file, empty or ending in '/'.
std::string SongFolder(const char* songPath) {
  if (songPath == nullptr) return "";
  const char* file = GetFileName(songPath);
  return SlashedName(std::string(songPath, size_t(file - songPath)).c_str());
}

}  // namespace

bool ReadSongBytes(const char* path, uint64_t limit, std::vector<uint8_t>& out) {
  return ReadBoundedFile(path, limit, out);
}

void FoldLineEnds(std::string& text) {
  size_t w = 0;
  for (size_t r = 0; r < text.size(); ++r) {
    // A CR is dropped only when an LF follows it; a lone CR stays. w never passes r, so the copy
    // runs in place.
    if (text[r] == '\r' && r + 1 < text.size() && text[r + 1] == '\n') continue;
    text[w++] = text[r];
  }
  text.resize(w);
}

bool ReadSongText(const char* path, uint64_t limit, std::string& text) {
  std::vector<uint8_t> bytes;
  text.clear();
  if (!ReadBoundedFile(path, limit, bytes)) return false;
  text.assign(bytes.begin(), bytes.end());
  FoldLineEnds(text);
  return true;
}

std::string FindSongFile(const char* songPath, const char* written) {
  if (written == nullptr || *written == 0) return "";
  const std::string name = SlashedName(written);
  // An absolute name resolves from the root, with its leading slash removed so that the first part
  // is not empty.
  if (name[0] == '/') return Resolve("/", name.substr(1));
  const std::string folder = SongFolder(songPath);
  std::string found = Resolve(folder, name);
  // With an empty folder the first lookup already was relative to the working directory, so it is
  // not repeated.
  if (found.empty() && !folder.empty()) found = Resolve("", name);
  return found;
}

std::string SampleFileToLoad(const char* songPath, const char* written) {
  std::string found = FindSongFile(songPath, written);
  if (!found.empty() || written == nullptr || *written == 0) return found;
  const std::string name = SlashedName(written);
  return name[0] == '/' ? name : SongFolder(songPath) + name;
}

bool IsBareLibraryName(const char* name, const char* ext) {
  if (name == nullptr || ext == nullptr) return false;
  const size_t n = std::strlen(name), e = std::strlen(ext);
  // n <= e rejects a name that is only the extension; '/', '\' or ':' mark a folder or drive part.
  if (n <= e || std::strpbrk(name, "/\\:") != nullptr) return false;
  return ::strcasecmp(name + n - e, ext) == 0;
}
