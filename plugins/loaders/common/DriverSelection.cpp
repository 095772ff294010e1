/*
 * Finds the driver program named in drvsel.dat, looked for first in the working directory and then
 * beside the program. Backslashes in the chosen line become slashes, and a relative path is made
 * absolute against the folder the file came from.
 */
#include "plugins/loaders/common/DriverSelection.h"

#include <unistd.h>

#include <climits>
#include <vector>

#include "base/BoundedFile.h"
#include "base/Folders.h"
#include "base/TextLines.h"

namespace {

constexpr const char* SelectionFile = "drvsel.dat";

}  // namespace

std::string DefaultDriverProgram(const char* name) { return InFolder(ProgramDirectory(), name); }

// Null gives an empty string; an empty or absolute path comes back unchanged, as does any path
// when the working directory cannot be read.
std::string AbsolutePath(const char* path) {
  if (path == nullptr || *path == 0 || *path == '/') return path ? path : "";
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return path;
  return InFolder(buffer, path);
}

bool ReadDriverSelection(int line, std::string& program) {
  std::string folder;  // the program's when drvsel.dat is read there, else empty
  std::vector<uint8_t> bytes;
  if (!ReadBoundedFile(SelectionFile, FileLimit::Text, bytes)) {
    folder = ProgramDirectory();
    if (!ReadBoundedFile(InFolder(folder, SelectionFile).c_str(), FileLimit::Text, bytes)) return false;
  }
  // The first two lines, whole.
  std::vector<std::string> lines;
  ForEachTextLine(bytes.data(), bytes.size(), bytes.size(), [&lines](char* text) {
    lines.emplace_back(text);
    return lines.size() < 2;
  });
  if (lines.empty()) return false;
  // A request for the second line falls back to the first when the file has only one.
  std::string chosen = line >= 2 && lines.size() >= 2 ? lines[1] : lines[0];
  for (char& c : chosen)
    if (c == '\\') c = '/';
  // An empty line is returned empty and still counts as found.
  if (!chosen.empty() && chosen[0] != '/') {
    // From drvsel.dat's folder: the working directory or the program's.
    chosen = folder.empty() ? AbsolutePath(chosen.c_str()) : InFolder(folder, chosen);
  }
  program = chosen;
  return true;
}
