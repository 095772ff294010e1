/*
 * Reads an MDX file's title line and probes paths by extension, with the reads bounded by the song
 * file limit.
 */
#include "plugins/loaders/opmbridge/MdxFile.h"

#include <cstring>
#include <string>

#include "LoaderInfo.h"
#include "base/BoundedFile.h"
#include "base/TextCopy.h"
#include "base/TextHelpers.h"

int ReadFirstLine(const char* path, char* destination, size_t size) {
  CBoundedFile file;
  if (path == nullptr || destination == nullptr || size == 0 || !file.Open(path, FileLimit::Song)) return 0;
  char head[LoaderFileHeaderBytes + 1] = {};
  // head is one byte longer than the largest read, so the terminator fits even without a CR LF.
  const size_t n = file.Size() < LoaderFileHeaderBytes ? size_t(file.Size()) : LoaderFileHeaderBytes;
  if (!file.Read(head, n)) return 0;
  size_t line = 0;
  while (line < n && !(head[line] == '\r' && line + 1 < n && head[line + 1] == '\n')) ++line;
  // Only CR followed by LF ends the line: "Title\r\nx" gives "Title", and a lone CR stays in the
  // title.
  head[line] = 0;
  CopyWholeChars(destination, size, head, HalfChar::Drop);
  return 1;
}

int ProbeMdxFile(LoaderFileInfo* info) {
  if (info == nullptr) return 0;
  const size_t n = strnlen(info->path, sizeof info->path);
  if (n < 4 || MatchNoCase(std::string(info->path + n - 4, 4).c_str(), ".mdx") == 0) return 0;
  info->formatId = FormatMdx;
  info->channels = 16;
  // The return value is ignored: the probe succeeds on the extension alone.
  ReadFirstLine(std::string(info->path, n).c_str(), info->title, sizeof info->title);
  return 1;
}
