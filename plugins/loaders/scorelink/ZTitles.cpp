/*
 * Finds song titles for the ZMS and ZMD loaders and probes their paths. ReadHead loads a bounded
 * prefix of the file into a string. The ZMS reader looks for a comment line in it, and the ZMD
 * reader checks a fixed header signature.
 */
#include "plugins/loaders/scorelink/ZTitles.h"

#include <cstring>
#include <string>

#include "LoaderInfo.h"
#include "base/BoundedFile.h"
#include "base/TextCopy.h"
#include "base/TextHelpers.h"
#include "base/TextLines.h"

namespace {

// The file's first n bytes at most, NUL-terminated; false when unreadable.
bool ReadHead(const char* path, size_t n, std::string& head) {
  CBoundedFile file;
  if (path == nullptr || !file.Open(path, FileLimit::Song)) return false;
  // A shorter file gives a shorter head.
  if (file.Size() < n) n = size_t(file.Size());
  // The string's own terminator follows the n bytes, so c_str is terminated.
  head.assign(n, 0);
  return file.Read(head.data(), n);
}

bool EndsWith(const LoaderFileInfo* info, const char* extension) {
  const size_t n = strnlen(info->path, sizeof info->path);
  // Paths shorter than 4 characters never match.
  return n >= 4 && MatchNoCase(std::string(info->path + n - 4, 4).c_str(), extension) != 0;
}

constexpr size_t CommentTitleAt = 9;  // ".comment" and one separator

}  // namespace

int ReadCommentTitle(const char* path, char* destination, size_t size) {
  std::string head;
  // Only the first 256 bytes are searched.
  if (destination == nullptr || size == 0 || !ReadHead(path, 256, head)) return 0;
  char line[257];
  for (const char* p = head.c_str(); p != nullptr;) {
    p = SplitLine(p, line, true);
    // A null from SplitLine ends the scan before that line is checked.
    if (p == nullptr) break;
    // The match is case-sensitive and a prefix match: ".comment My Song" gives "My Song", and a
    // bare ".comment" gives an empty title but still returns 1.
    if (std::strncmp(line, ".comment", 8) != 0) continue;
    CopyWholeChars(destination, size, std::strlen(line) > CommentTitleAt ? line + CommentTitleAt : "",
                   HalfChar::Drop);
    return 1;
  }
  return 0;
}

int ReadZmdHeader(const char* path, char* destination, size_t size) {
  std::string head;
  if (destination == nullptr || size == 0 || !ReadHead(path, LoaderFileHeaderBytes, head)) return 0;
  // Byte 0 may be anything; bytes 1 to 6 must be "ZmuSiC".
  if (head.size() < 7 || head.compare(1, 6, "ZmuSiC") != 0) return 0;
  // The title starts at byte 9 and ends at the first NUL; a head of 9 bytes or fewer gives an
  // empty title.
  CopyWholeChars(destination, size, head.size() > 9 ? head.c_str() + 9 : "", HalfChar::Drop);
  return 1;
}

int ProbeZmsFile(LoaderFileInfo* info) {
  if (info == nullptr || !EndsWith(info, ".zms")) return 0;
  info->formatId = FormatZms;
  info->channels = 16;
  const std::string path(info->path, strnlen(info->path, sizeof info->path));
  // A file without a comment line still probes as ZMS, with the title untouched.
  ReadCommentTitle(path.c_str(), info->title, sizeof info->title);
  return 1;
}

int ProbeZmdFile(LoaderFileInfo* info) {
  if (info == nullptr || !EndsWith(info, ".zmd")) return 0;
  const std::string path(info->path, strnlen(info->path, sizeof info->path));
  char title[sizeof info->title];
  // Reading into a local buffer leaves info untouched when the header check fails.
  if (!ReadZmdHeader(path.c_str(), title, sizeof title)) return 0;
  info->formatId = FormatZmd;
  info->channels = 16;
  std::memcpy(info->title, title, sizeof title);
  return 1;
}
